#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

// Waits and figures shared by the benchmark programs.
namespace bench {

// Runs the event loop until `done` holds; false when `timeoutMs` passed
// first.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// The middle value; `values` must not be empty.
double median(std::vector<double> values);

// The counters median_ms, worst_ms and goal_met (the median under `goalMs`)
// of the times in `ms`; nothing when there are none.
void reportMedian(benchmark::State& state, const std::vector<double>& ms, double goalMs);

} // namespace bench
