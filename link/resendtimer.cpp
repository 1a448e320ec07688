#include "link/resendtimer.h"

#include <algorithm>
#include <cmath>

namespace {

// RFC 6298's gains: the smoothed time follows by an eighth of each new
// difference, the variation by a quarter, and the wait allows four times
// the variation.
constexpr double SMOOTHING_GAIN = 1.0 / 8;
constexpr double VARIATION_GAIN = 1.0 / 4;
constexpr double VARIATION_FACTOR = 4;
// Enough doublings to reach the ceiling from the floor; more change nothing.
constexpr int MAX_BACK_OFFS = 8;

} // namespace

int ResendTimer::timeoutMs(int ceilingMs) const
{
    const int ceiling = std::min(ceilingMs, CEILING_MS);
    double wait = INITIAL_MS;
    if (estimated) {
        wait = smoothed + std::max(double(GRANULARITY_MS), VARIATION_FACTOR * variation);
        wait = std::max(wait, double(FLOOR_MS));
    }
    for (int i = 0; i < backOffs && wait < ceiling; ++i) {
        wait *= 2;
    }
    return int(std::ceil(std::min(wait, double(ceiling))));
}

void ResendTimer::measured(qint64 ms)
{
    const double sample = double(std::max<qint64>(ms, 0));
    if (!estimated) {
        smoothed = sample;
        variation = sample / 2;
        estimated = true;
    } else {
        variation = (1 - VARIATION_GAIN) * variation + VARIATION_GAIN * std::abs(smoothed - sample);
        smoothed = (1 - SMOOTHING_GAIN) * smoothed + SMOOTHING_GAIN * sample;
    }
    backOffs = 0;
    ++measurements;
}

void ResendTimer::backOff()
{
    backOffs = std::min(backOffs + 1, MAX_BACK_OFFS);
}
