/*
 * Waits and figures shared by the benchmark programs.
 */
#include "benchfigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>

namespace bench {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // `done` is tested before the clock, so a condition that already holds returns true even with
    // a zero timeout.
    while (!done()) {
        // The deadline is checked only between event rounds, so false can come a little after
        // `timeoutMs`.
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper of the two middle values: {1,2,3,4} gives 3.
    return values[values.size() / 2];
}

void reportMedian(benchmark::State& state, const std::vector<double>& ms, double goalMs)
{
    if (ms.empty()) {
        return;
    }
    const double middle = median(ms);
    state.counters["median_ms"] = middle;
    state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["goal_met"] = middle < goalMs ? 1 : 0;
}

} // namespace bench
