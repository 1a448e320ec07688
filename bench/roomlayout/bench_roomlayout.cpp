// The two waits of the first room layout a teacher sees: from Next on the
// wizard's headset page until the tiles of 32 split stations show, and from
// Done in room-layout mode with 32 tiles until the write request that sends
// the new room to the Teacher Unit is on the wire. Goal: under 100 ms each.
//
// Run it with run-bench-roomlayout (beside this file); it needs the
// namespaces of zo-netns-run --unit and the simulated unit.
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "database/tavikdatabaseinterface.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "screens/wizardcompleteform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"
#include "unitsimulator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace {

constexpr int STATIONS = 32;
constexpr int TRANSFER_TIMEOUT_MS = 30000;
constexpr double GOAL_MS = 100;

MainWindow* window = nullptr;

// Only warnings and worse reach the terminal; the program's debug lines would
// otherwise be timed along with it.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > TRANSFER_TIMEOUT_MS) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The built-in class without a room, as on the first run.
void clearRoom()
{
    QSqlQuery query;
    query.exec(QStringLiteral("DELETE FROM station;"));
    query.exec(QStringLiteral("DELETE FROM student;"));
    window->refreshStations();
}

void report(benchmark::State& state, double worstMs)
{
    state.counters["worst_ms"] = worstMs;
    state.counters["goal_met"] = worstMs < GOAL_MS ? 1 : 0;
}

void BM_HeadsetNextUntilTilesShow(benchmark::State& state)
{
    RoomLayoutWizardForm* wizard = window->roomLayoutWizardForm;
    double worstMs = 0;
    for (auto _ : state) {
        clearRoom();
        window->db->updateClassSplit(window->currentClassId(), 1);
        window->showDialog(wizard);
        wizard->ui->stackedWidget->setCurrentWidget(wizard->ui->microphoneSelectionPage);
        wizard->ui->oskrenHB40RadioButton->setChecked(true);
        wizard->ui->numberOfStudentsLineEdit->setText(QString::number(STATIONS));
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        wizard->ui->microphoneSelectionNextButton->click();
        // Until the new tiles have been laid out and painted.
        QCoreApplication::processEvents();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        worstMs = qMax(worstMs, seconds * 1e3);

        const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
        if (boxes.size() != STATIONS || !boxes.first()->split) {
            state.SkipWithError("the room was not laid out with 32 split stations");
            return;
        }
    }
    report(state, worstMs);
}

void BM_DoneUntilWriteRequestSent(benchmark::State& state)
{
    clearRoom();
    window->layoutRoomAutomatically(STATIONS);
    if (window->visibleStudentBoxes_().size() != STATIONS) {
        state.SkipWithError("no room of 32 stations");
        return;
    }
    double worstMs = 0;
    int step = 0;
    for (auto _ : state) {
        window->enterRoomLayoutMode();
        // One tile dragged somewhere else each time.
        StudentBox* moved = window->visibleStudentBoxes_().at(step % STATIONS);
        moved->move(16 * (step % 40), 16 * (step % 30));
        ++step;
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        // The write request is sent from inside Done, before it returns.
        window->ui->roomLayoutDoneButton->click();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        worstMs = qMax(worstMs, seconds * 1e3);

        if (window->tftpTransfer.kind != TftpTransfer::Kind::DatabaseExport) {
            state.SkipWithError("Done sent no write request");
            return;
        }
        // The rest of the transfer is the unit's; it ends before the next.
        if (!waitFor([] { return window->tftpTransfer.kind == TftpTransfer::Kind::None; })) {
            state.SkipWithError("the export did not end");
            return;
        }
    }
    report(state, worstMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC") ||
        qEnvironmentVariableIsEmpty("ZO_SIMULATOR")) {
        std::fprintf(stderr, "bench_roomlayout: run it with run-bench-roomlayout (it needs the "
                             "namespaces of zo-netns-run --unit and ZO_SIMULATOR)\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zo-bench-roomlayout-XXXXXX"));
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "72");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    qInstallMessageHandler(quietHandler);

    MainWindow mainWindow;
    window = &mainWindow;
    mainWindow.resize(mainWindow.minimumSize());
    mainWindow.show();
    // Logged in to the built-in class's room, on the first run's title.
    mainWindow.hideDialog(mainWindow.loginSplashForm);
    mainWindow.ui->centralWidget->show();
    mainWindow.ui->titleStackedWidget->setCurrentWidget(mainWindow.ui->titleRoomSetupPage);

    UnitSimulator simulator;
    if (!simulator.start()) {
        std::fprintf(stderr, "bench_roomlayout: %s\n", qPrintable(simulator.lastError()));
        return 1;
    }
    // Paired by hand: no tick to drop a pairing the unit has not confirmed.
    mainWindow.pairingTimer->stop();
    mainWindow.tavikState.setUnitAddressValue(QHostAddress(simulator.address()).toIPv4Address());

    benchmark::RegisterBenchmark("BM_HeadsetNextUntilTilesShow", BM_HeadsetNextUntilTilesShow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("BM_DoneUntilWriteRequestSent", BM_DoneUntilWriteRequestSent)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    simulator.stop();
    return 0;
}
