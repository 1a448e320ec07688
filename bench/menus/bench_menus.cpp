// Two waits of a teacher at the title bar, with the window shown and paired
// with the simulated Teacher Unit over the veth link of zo-netns-run --unit:
//
//   BM_SliderToUnit   a volume slider's change until the unit has taken the
//                     new volume: its answer, with a new sequence number, is
//                     back in the program (so the figure also holds the
//                     unit's way back; goal under 5 ms);
//   BM_SwitcherClick  a click on the class switcher, between two classes of
//                     32 split stations, until the room is rebuilt and the
//                     record for the new class is written to the socket
//                     (goal under 50 ms).
//
// Run it with run-bench-menus (beside this file); it needs the namespaces.
#include "benchenvironment.h"
#include "benchfigures.h"
#include "console/mainwindow.h"
#include "console/teacherchangeform.h"
#include "console/volumemenu.h"
#include "database/tavikdatabaseinterface.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_teacherchangeform.h"
#include "ui_volumemenu.h"
#include "unitsimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int STATIONS = 32;
constexpr int ANSWER_TIMEOUT_MS = 2000;
constexpr int PAIRING_WAIT_MS = 10000;

MainWindow* window = nullptr;

void BM_SliderToUnit(benchmark::State& state)
{
    QSlider* slider = window->volumeMenu->ui->headsetSlider;
    std::vector<double> ms;
    std::vector<double> sendMs;
    int value = 40;
    for (auto _ : state) {
        value = value == 40 ? 60 : 40;
        const quint32 before = window->lastTuSequence;
        QElapsedTimer timer;
        timer.start();
        slider->setValue(value);
        const double sent = double(timer.nsecsElapsed()) / 1e6;
        while (window->lastTuSequence == before) {
            if (timer.elapsed() > ANSWER_TIMEOUT_MS) {
                state.SkipWithError("the unit did not answer");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1e3);
        sendMs.push_back(sent);
        if (window->tavikState.headsetVolume.get() != quint32(value)) {
            state.SkipWithError("the unit answered another volume");
            return;
        }
    }
    bench::reportMedian(state, ms, 5);
    state.counters["send_median_ms"] = bench::median(sendMs);
}

void BM_SwitcherClick(benchmark::State& state)
{
    TeacherChangeForm* switcher = window->teacherChangeForm;
    std::vector<double> ms;
    int row = 0;
    for (auto _ : state) {
        row = 1 - row;
        window->ui->teacherChangeButton->click();
        QCoreApplication::processEvents();
        QPushButton* button =
            row == 0 ? switcher->ui->classLoginButton_00 : switcher->ui->classLoginButton_01;
        const quint32 sends = window->tavikState.sequence.get();
        QElapsedTimer timer;
        timer.start();
        button->click();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (window->tavikState.sequence.get() == sends || switcher->isVisible()) {
            state.SkipWithError("the click sent nothing");
            return;
        }
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1e3);
        // The unit's answers are read between clicks, as between a
        // teacher's clicks.
        QCoreApplication::processEvents();
    }
    bench::reportMedian(state, ms, 50);
}

int addSplitClass(int teacher, const QString& name)
{
    return room::addClassWithStations(*window->db, teacher, name, 1, room::firstPorts(STATIONS));
}

} // namespace

int main(int argc, char** argv)
{
    if (!BenchEnvironment::inUnitNamespaces(QStringLiteral("bench_menus"))) {
        return 2;
    }
    BenchEnvironment environment(argc, argv, QStringLiteral("bench_menus"));

    MainWindow mainWindow;
    window = &mainWindow;
    mainWindow.show();
    const int teacher = room::addTeacher(*mainWindow.db, QStringLiteral("Ms Alba"));
    const int first = addSplitClass(teacher, QStringLiteral("Choir"));
    addSplitClass(teacher, QStringLiteral("Band"));
    // Logged in from the class page, as a teacher does: no import starts.
    LoginSplashForm* login = mainWindow.loginSplashForm;
    login->ui->stackedWidget->setCurrentWidget(login->ui->classPage);
    mainWindow.loginAsTeacher(teacher, first, false);
    login->hide();

    UnitSimulator simulator;
    // The unit keeps the controller however long the benchmark waits.
    if (!simulator.start({QStringLiteral("--controller-timeout"), QStringLiteral("0")})) {
        std::fprintf(stderr, "bench_menus: %s\n", qPrintable(simulator.lastError()));
        return 1;
    }
    const quint32 unit = QHostAddress(simulator.address()).toIPv4Address();
    if (!bench::waitUntil([&] { return mainWindow.tavikState.unitAddressValue() == unit; },
                          PAIRING_WAIT_MS)) {
        std::fprintf(stderr, "bench_menus: the unit did not pair\n");
        return 1;
    }
    // Only the benchmarks' own records from here on.
    mainWindow.pairingTimer->stop();
    mainWindow.ui->volumeButton->click();

    benchmark::RegisterBenchmark("BM_SliderToUnit", BM_SliderToUnit)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(500);
    benchmark::RegisterBenchmark("BM_SwitcherClick", BM_SwitcherClick)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(100);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    simulator.stop();
    return 0;
}
