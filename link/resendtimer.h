#pragma once

#include <QtGlobal>

// How long a file transfer waits for the Teacher Unit's answer before it
// sends its packet again: estimated from the answer times measured on the
// link, as TCP estimates its retransmission timeout (RFC 6298, which RFC 1123
// asks of TFTP too). A smoothed answer time and its variation follow every
// measurement; the wait is the first plus four times the second, between a
// floor and a ceiling. A packet that had to be sent again gives no
// measurement, since it is not known which of its copies was answered
// (Karn's rule), and each resend doubles the wait, which stays doubled until
// an answer to a packet sent only once has been measured. Pure arithmetic on
// milliseconds; the caller keeps the clock.
class ResendTimer {
public:
    // The wait before anything has been measured, as in RFC 6298.
    static constexpr int INITIAL_MS = 1000;
    // Never less: a unit writing flash may pause its answers for an erase,
    // and a few hundred milliseconds cover the usual sector erase and a busy
    // card. A resend within such a pause costs only a repeated packet, which
    // the unit answers again and this side does not answer at all.
    static constexpr int FLOOR_MS = 250;
    // Never more, however often the wait has doubled: a unit that answers
    // again is heard from within 3 s (the longest wait of earlier versions),
    // and one packet every 3 s is nothing to a unit that is busy.
    static constexpr int CEILING_MS = 3000;
    // The clock's tick; the least variation counted.
    static constexpr int GRANULARITY_MS = 1;

    // The wait for the packet going out now, at most `ceilingMs` (and never
    // more than CEILING_MS).
    int timeoutMs(int ceilingMs = CEILING_MS) const;

    // The answer to a packet that went only once came after `ms`.
    void measured(qint64 ms);
    // The packet is sent again: the wait doubles, up to the ceiling.
    void backOff();
    // A new transfer begins: the estimate stays, the doubling goes.
    void clearBackOff() { backOffs = 0; }

    bool hasEstimate() const { return estimated; }
    double smoothedMs() const { return smoothed; }
    double variationMs() const { return variation; }
    int backOffCount() const { return backOffs; }
    // The answers measured so far.
    int measurementCount() const { return measurements; }

private:
    bool estimated = false;
    double smoothed = 0;  // SRTT
    double variation = 0; // RTTVAR
    int measurements = 0;
    // Doublings since the last measurement; counted only as far as they can
    // still lengthen the wait.
    int backOffs = 0;
};
