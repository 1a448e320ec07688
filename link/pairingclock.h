#pragma once

#include <QtGlobal>
#include <functional>

// The clock of the pairing timeout: how long ago the Teacher Unit last named
// this computer as its controller. It counts on the monotonic clock, never on
// the wall clock, so that a time sync after start-up or someone setting the
// computer's clock neither logs a running class out nor keeps a unit that has
// fallen silent paired.
//
// Its times are milliseconds counted from 1 at the clock's creation, so that
// 0 stays free for "never confirmed".
class PairingClock {
public:
    // Milliseconds on a monotonic clock, from any fixed origin.
    using Source = std::function<qint64()>;

    // On the system's monotonic clock.
    PairingClock();
    // On `source` (a test's hand-driven clock).
    explicit PairingClock(Source source);

    // The current time on this clock; 1 or more.
    qint64 now() const;
    // Milliseconds from `confirmed` (a time of now(), or 0 for never, which
    // counts from the clock's creation) to now.
    qint64 since(qint64 confirmed) const;
    // True once more than `limitMs` have passed since `confirmed`, and always
    // when there has been no confirmation (0): a unit that pairs but never
    // names this computer is dropped at the next tick, however soon after
    // start-up.
    bool timedOut(qint64 confirmed, qint64 limitMs) const;

private:
    Source source;
    qint64 origin = 0;
};
