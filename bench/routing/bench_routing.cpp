#include "link/mixmaster.h"
#include "link/tavikstate.h"

#include <QLoggingCategory>
#include <QString>
#include <benchmark/benchmark.h>
#include <list>

// One routing update as the console runs it on a teacher's click: recompute the
// model for a full room and copy it into the control record. A full room is 32
// split stations, 64 seats.

namespace {

constexpr int STATIONS = 32;

template <typename StateOf, typename GroupOf>
std::list<STUDENT_STATE> splitRoom(StateOf stateOf, GroupOf groupOf)
{
    std::list<STUDENT_STATE> seats;
    for (int station = 1; station <= STATIONS; ++station) {
        const int stateA = stateOf(station, 1);
        const int stateB = stateOf(station, 2);
        seats.push_back({station, stateA, 1, groupOf(station, 1), stateA, stateB});
        seats.push_back({station, stateB, 2, groupOf(station, 2), stateA, stateB});
    }
    return seats;
}

void runRouting(benchmark::State& state, const std::list<STUDENT_STATE>& seats, AUDIO_MODE mode,
                bool studentInstruments)
{
    MIX_MASTER model;
    tavik_state record;
    record.clear();
    for (auto _ : state) {
        model.mixerStateChanged(LOGIN_STATE_LOGGED_IN, seats, mode, studentInstruments, false);
        model.updateTavikState(&record);
        benchmark::DoNotOptimize(record);
        benchmark::ClobberMemory();
    }
}

// Four groups of sixteen seats; the teacher listens to one seat and talks to
// another.
void BM_GroupModeFourGroups(benchmark::State& state)
{
    const auto seats = splitRoom(
        [](int station, int seat) {
            if (station == 3 && seat == 1) {
                return int(HeadphoneTalk);
            }
            if (station == 20 && seat == 2) {
                return int(HeadphoneMonitor);
            }
            return int(HeadphoneNone);
        },
        [](int station, int) { return (station - 1) % 4; });
    runRouting(state, seats, AUDIO_MODE_GROUP, false);
}
BENCHMARK(BM_GroupModeFourGroups)->Unit(benchmark::kMicrosecond);

// One talker, two omitted seats, the instruments on.
void BM_LectureOneTalker(benchmark::State& state)
{
    const auto seats = splitRoom(
        [](int station, int seat) {
            if (station == 1 && seat == 1) {
                return int(HeadphoneTalk);
            }
            if (station == 7 || (station == 12 && seat == 2)) {
                return int(HeadphoneOmit);
            }
            return int(HeadphoneNone);
        },
        [](int, int) { return -1; });
    runRouting(state, seats, AUDIO_MODE_LECTURE, true);
}
BENCHMARK(BM_LectureOneTalker)->Unit(benchmark::kMicrosecond);

// Every seat listens or talks at once.
void BM_PerformanceMode(benchmark::State& state)
{
    const auto seats = splitRoom(
        [](int station, int seat) {
            return (station + seat) % 2 == 0 ? int(HeadphoneTalk) : int(HeadphoneMonitor);
        },
        [](int, int) { return -1; });
    runRouting(state, seats, AUDIO_MODE_PERFORMANCE, false);
}
BENCHMARK(BM_PerformanceMode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // As in a classroom: the per-seat debug lines are filtered out.
    QLoggingCategory::setFilterRules(QStringLiteral("zelvor.routing.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
