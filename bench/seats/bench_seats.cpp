// A double click on a seat among 32 split stations, from the second release
// until the record has been sent to the simulated Teacher Unit: in practice
// mode, and in group mode with all 64 seats in one group (the click's state
// goes to every member). The unit sits on the other side of the veth link of
// zo-netns-run --unit.
//
// Run it with run-bench-seats (beside this file); it needs the namespaces.
#include "benchenvironment.h"
#include "benchfigures.h"
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "mouseevents.h"
#include "room.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int STATIONS = 32;
constexpr int CLICKED_SEAT = 33; // the first seat of the 17th station
constexpr double GOAL_MS = 5.0;

MainWindow* window = nullptr;
UnitSimulator* unit = nullptr;
ulong clock = 10000;

void setMode(bool group)
{
    Ui_MainWindow* ui = window->ui.get();
    ui->lectureModeButton->setChecked(false);
    ui->practiceModeButton->setChecked(!group);
    ui->groupModeButton->setChecked(group);
    ui->performanceButton->setChecked(false);
    const QVector<StudentFrame*> frames = window->visibleStudentFrames();
    for (StudentFrame* frame : frames) {
        frame->setGroup(group ? 0 : -1);
        frame->setHeadphoneState(HeadphoneNone);
    }
}

void BM_DoubleClickRelease(benchmark::State& state)
{
    const bool group = state.range(0) != 0;
    setMode(group);
    StudentFrame* seat = window->visibleStudentFrames().at(CLICKED_SEAT);
    const int receivedBefore = unit->status(QStringLiteral("received")).toInt();
    int sent = 0;
    std::vector<double> times;
    for (auto _ : state) {
        // The first click, then the second press, untimed.
        clock += 2000;
        mouse::click(seat, clock);
        mouse::press(seat, clock + 150);
        const quint32 before = room::records(*window);

        QElapsedTimer timer;
        timer.start();
        mouse::release(seat, clock + 200);
        const double ms = double(timer.nsecsElapsed()) / 1e6;

        if (room::records(*window) != before + 1) {
            state.SkipWithError("the double click sent no record");
            return;
        }
        ++sent;
        state.SetIterationTime(ms / 1e3);
        times.push_back(ms);
        // The unit's answers are handled between clicks, untimed.
        QCoreApplication::processEvents();
    }
    bench::reportMedian(state, times, GOAL_MS);
    // Every record reached the unit.
    QElapsedTimer wait;
    wait.start();
    int received = 0;
    while (wait.elapsed() < 5000) {
        received = unit->status(QStringLiteral("received")).toInt() - receivedBefore;
        if (received >= sent) {
            break;
        }
    }
    state.counters["records_received"] = received;
}

} // namespace

int main(int argc, char** argv)
{
    if (!BenchEnvironment::inUnitNamespaces(QStringLiteral("bench_seats"))) {
        return 2;
    }
    BenchEnvironment environment(argc, argv, QStringLiteral("bench_seats"));

    MainWindow mainWindow;
    window = &mainWindow;
    mainWindow.show();
    room::show(mainWindow, STATIONS, true);
    if (mainWindow.visibleStudentFrames().size() != 2 * STATIONS) {
        std::fprintf(stderr, "bench_seats: the room has no 64 seats\n");
        return 1;
    }

    UnitSimulator simulator;
    unit = &simulator;
    if (!simulator.start({QStringLiteral("--presence"), QStringLiteral("0xffffffff")})) {
        std::fprintf(stderr, "bench_seats: %s\n", qPrintable(simulator.lastError()));
        return 1;
    }
    const quint32 unitAddress = QHostAddress(simulator.address()).toIPv4Address();
    if (!bench::waitUntil(
            [&] {
                return mainWindow.tavikState.unitAddressValue() == unitAddress &&
                       mainWindow.lastPairingMs != 0;
            },
            10000)) {
        std::fprintf(stderr, "bench_seats: the unit did not pair\n");
        return 1;
    }
    // Only the clicks send from now on.
    mainWindow.pairingTimer->stop();

    benchmark::RegisterBenchmark("BM_DoubleClickRelease/practice", BM_DoubleClickRelease)
        ->Arg(0)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200);
    benchmark::RegisterBenchmark("BM_DoubleClickRelease/group_of_64", BM_DoubleClickRelease)
        ->Arg(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    simulator.stop();
    return 0;
}
