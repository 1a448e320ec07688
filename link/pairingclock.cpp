#include "link/pairingclock.h"

#include <chrono>
#include <utility>

namespace {

qint64 monotonicMs()
{
    // steady_clock never goes back and no change of the date or time moves it.
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

PairingClock::PairingClock() : PairingClock(monotonicMs) {}

PairingClock::PairingClock(Source source) : source(std::move(source)), origin(this->source()) {}

qint64 PairingClock::now() const
{
    return source() - origin + 1;
}

qint64 PairingClock::since(qint64 confirmed) const
{
    return now() - confirmed;
}

bool PairingClock::timedOut(qint64 confirmed, qint64 limitMs) const
{
    return confirmed == 0 || since(confirmed) > limitMs;
}
