// What a teacher waits on while teaching a class of 32 split stations, with
// the window shown and paired with the simulated Teacher Unit over the veth
// link of zo-netns-run --unit:
//   (a) a click on Lecture, Practice or Group, and a seat's double click,
//       until the record is written to the socket;
//   (b) the class-button login until the room is painted: a switch between
//       two such classes, and the run's first login;
//   (c) a datagram from the unit marking 32 tiles present and eight calling.
// Each case also counts the database statements it runs.
//
// Run it with run-bench-teaching (beside this file); it needs the namespaces.
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "database/tavikdatabaseinterface.h"
#include "mouseevents.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QUdpSocket>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <time.h>
#include <vector>

namespace {

constexpr int STATIONS = 32;
constexpr int SETUP_TIMEOUT_MS = 30000;
constexpr int DATAGRAM_TIMEOUT_MS = 5000;
const QString TEACHER = QStringLiteral("Bench Teacher");
const QString ROOM_A = QStringLiteral("Room A");
const QString ROOM_B = QStringLiteral("Room B");

// Only warnings and worse reach the terminal; the program's debug lines would
// otherwise be timed along with it.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

MainWindow* window = nullptr;
UnitSimulator* unit = nullptr;

// --- Database statements, counted by the engine as each one starts ---

int statements = 0;

int countStatement(unsigned, void*, void*, void*)
{
    ++statements;
    return 0;
}

bool countStatements()
{
    const QSqlDatabase connection = QSqlDatabase::database();
    const QVariant handle = connection.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return false;
    }
    sqlite3* engine = *static_cast<sqlite3* const*>(handle.constData());
    return sqlite3_trace_v2(engine, SQLITE_TRACE_STMT, countStatement, nullptr) == SQLITE_OK;
}

// --- Samples of one case ---

// One timed run: the time on the wall, the processor time of this thread
// (what the program itself spent, whatever else loads the machine) and the
// statements it ran.
struct Sample {
    double ms = 0;
    double cpuMs = 0;
    int statements = 0;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Samples {
    std::vector<double> ms;
    std::vector<double> cpuMs;
    long long statements = 0;

    void add(const Sample& sample)
    {
        ms.push_back(sample.ms);
        cpuMs.push_back(sample.cpuMs);
        statements += sample.statements;
    }
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    void report(benchmark::State& state, double goalMedianMs, double goalWorstMs)
    {
        if (ms.empty()) {
            return;
        }
        const double wallMedian = median(ms);
        const double worst = *std::max_element(ms.begin(), ms.end());
        state.counters["median_ms"] = wallMedian;
        state.counters["worst_ms"] = worst;
        state.counters["cpu_median_ms"] = median(cpuMs);
        state.counters["cpu_worst_ms"] = *std::max_element(cpuMs.begin(), cpuMs.end());
        state.counters["statements"] = double(statements) / double(ms.size());
        state.counters["goal_met"] =
            wallMedian < goalMedianMs && (goalWorstMs <= 0 || worst < goalWorstMs) ? 1 : 0;
    }
};

// The run's first login, measured once before the benchmarks.
Sample firstLogin{-1, -1, 0};

// Times `action` (the clocks and the statement counter run only around it).
Sample timed(const std::function<void()>& action)
{
    Sample sample;
    const int before = statements;
    const double cpuBefore = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    action();
    sample.ms = double(timer.nsecsElapsed()) / 1e6;
    sample.cpuMs = threadCpuMs() - cpuBefore;
    sample.statements = statements - before;
    return sample;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Lets the unit's answers to the last sends arrive and be handled.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

QPushButton* shownButton(const QString& family, const QString& text)
{
    const QList<QPushButton*> buttons = window->loginSplashForm->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->objectName().startsWith(family) && !button->isHidden() &&
            button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// The login screen on the class page of the bench teacher; the button of
// `className`.
QPushButton* classButton(const QString& className)
{
    QPushButton* teacher = shownButton(QStringLiteral("teacherLoginButton"), TEACHER);
    if (teacher == nullptr) {
        return nullptr;
    }
    teacher->click();
    return shownButton(QStringLiteral("classLoginButton"), className);
}

// The room as the teacher sees it: pending layout and show events delivered,
// then the window painted.
void paintRoom()
{
    QCoreApplication::sendPostedEvents();
    window->repaint();
}

// --- (a) clicks that end in a routing send ---

void runClicks(benchmark::State& state, const std::function<void()>& prepare,
               const std::function<void(int)>& click)
{
    prepare();
    settle();
    Samples samples;
    int i = 0;
    for (auto _ : state) {
        const quint32 sequence = window->tavikState.sequence.get();
        const Sample sample = timed([&click, i] { click(i); });
        if (window->tavikState.sequence.get() == sequence) {
            state.SkipWithError("the click sent nothing");
            return;
        }
        state.SetIterationTime(sample.ms / 1e3);
        samples.add(sample);
        ++i;
        settle();
    }
    samples.report(state, 5, 20);
}

void BM_ModeClick(benchmark::State& state, QToolButton* Ui_MainWindow::*button)
{
    runClicks(
        state, [] {}, [button](int) { (window->ui.get()->*button)->click(); });
}

void BM_SeatDoubleClick(benchmark::State& state)
{
    StudentFrame* seat = nullptr;
    runClicks(
        state,
        [&seat] {
            window->ui->practiceModeButton->click();
            seat = window->visibleStudentFrames().at(9);
        },
        [&seat](int i) {
            const ulong at = 100000 + ulong(i) * 10000;
            mouse::click(seat, at);
            mouse::click(seat, at + 200);
        });
}

// --- (b) the class button ---

void BM_ClassButtonLogin(benchmark::State& state)
{
    Samples samples;
    int i = 0;
    for (auto _ : state) {
        window->logoutTeacher();
        settle();
        QPushButton* button = classButton(i % 2 == 0 ? ROOM_B : ROOM_A);
        if (button == nullptr) {
            state.SkipWithError("no class button");
            return;
        }
        const quint32 sequence = window->tavikState.sequence.get();
        const Sample sample = timed([button] {
            button->click();
            paintRoom();
        });
        if (window->visibleStudentBoxes_().size() != STATIONS) {
            state.SkipWithError("the class did not show");
            return;
        }
        // The login's records went to the unit within the timed part.
        if (window->tavikState.sequence.get() == sequence) {
            state.SkipWithError("the login sent no record");
            return;
        }
        state.SetIterationTime(sample.ms / 1e3);
        samples.add(sample);
        ++i;
        settle();
    }
    samples.report(state, 50, 0);
}

// The first login of the run, measured once before the benchmarks.
void BM_FirstClassButtonLogin(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(firstLogin.ms / 1e3);
    }
    state.counters["ms"] = firstLogin.ms;
    state.counters["cpu_ms"] = firstLogin.cpuMs;
    state.counters["statements"] = firstLogin.statements;
    state.counters["goal_met"] = firstLogin.ms >= 0 && firstLogin.ms < 150 ? 1 : 0;
}

// --- (c) presence and calls from the unit ---

// A record of the unit's own with the given masks and sequence, sent from
// the unit's address; false when it did not arrive.
bool unitSends(quint32 presence, quint32 calls, quint32 sequence)
{
    const QString reply =
        unit->command(QStringLiteral("send-record from=unit base=own presence=%1 calls=%2 "
                                     "sequence=%3")
                          .arg(presence)
                          .arg(calls)
                          .arg(sequence));
    if (!reply.startsWith(QLatin1String("ok"))) {
        std::fprintf(stderr, "send-record: %s\n", qPrintable(reply));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (!window->controlSocket->hasPendingDatagrams()) {
        if (timer.elapsed() > DATAGRAM_TIMEOUT_MS) {
            return false;
        }
        QThread::usleep(100);
    }
    return true;
}

void BM_PresenceAndCallsDatagram(benchmark::State& state)
{
    // Nothing else from the unit meanwhile: it answers only what it is sent.
    // The socket's notification is held back, so that the datagram waits
    // for the timed handler instead of being read while the simulator's
    // command is answered.
    window->pairingTimer->stop();
    settle();
    window->controlSocket->blockSignals(true);
    Samples samples;
    quint32 sequence = 50000;
    for (auto _ : state) {
        // All absent and nobody calling, untimed.
        if (!unitSends(0, 0, ++sequence)) {
            state.SkipWithError("the unit's record did not arrive");
            break;
        }
        window->handleUDPControl();
        window->clearAllYellowStatus();

        // Every station present, stations 1 to 8 calling.
        if (!unitSends(0xffffffffu, 0xffu, ++sequence)) {
            state.SkipWithError("the unit's record did not arrive");
            break;
        }
        const Sample sample = timed([] { window->handleUDPControl(); });
        const QVector<StudentBox*> tiles = window->visibleStudentBoxes_();
        int calling = 0;
        for (const StudentBox* tile : tiles) {
            calling += tile->ui->studentFrame->property("yellowStatus").toBool() ? 1 : 0;
        }
        if (calling != 8 || !tiles.last()->ui->studentFrame->property("greenStatus").toBool()) {
            state.SkipWithError("the marks did not change");
            break;
        }
        state.SetIterationTime(sample.ms / 1e3);
        samples.add(sample);
    }
    window->controlSocket->blockSignals(false);
    window->pairingTimer->start(PAIRING_TICK_MS);
    samples.report(state, 10, 0);
}

// --- Set-up: the unit's database, pairing, import and the first login ---

// The unit's copy: a teacher with two split classes of 32 stations; the
// built-in class has a station, so no first-run wizard opens.
bool makeUnitDatabase(const QString& path)
{
    TavikDatabaseInterface& db = *window->db;
    db.addTeacher(TEACHER);
    int teacherId = 0;
    db.forEachTeacher([&teacherId](const Teacher& t) {
        if (t.name == TEACHER) {
            teacherId = t.id;
        }
    });
    if (teacherId == 0) {
        return false;
    }
    for (const QString& name : {ROOM_A, ROOM_B}) {
        const int classId = db.addClassForTeacher(name, teacherId, Class::MUSIC_TYPE, 1);
        for (int i = 0; i < STATIONS; ++i) {
            db.addStudentBox(i + 1, 32 + (i % 5) * 192, 16 + (i / 5) * 80, classId);
        }
    }
    db.addStudentBox(1, 32, 16, 1);
    db.backupDatabaseToFile(path);
    db.deleteTeacher(teacherId);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC") ||
        qEnvironmentVariableIsEmpty("ZO_SIMULATOR")) {
        std::fprintf(stderr, "bench_teaching: run it with run-bench-teaching (it needs the "
                             "namespaces of zo-netns-run --unit and ZO_SIMULATOR)\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zo-bench-teaching-XXXXXX"));
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    qInstallMessageHandler(quietHandler);

    MainWindow mainWindow;
    window = &mainWindow;
    const QString image = home.filePath(QStringLiteral("unit.db"));
    if (!makeUnitDatabase(image)) {
        std::fprintf(stderr, "bench_teaching: cannot make the unit's database\n");
        return 1;
    }
    mainWindow.resize(mainWindow.minimumSize());
    mainWindow.show();

    UnitSimulator simulator;
    unit = &simulator;
    if (!simulator.start({QStringLiteral("--image"), image})) {
        std::fprintf(stderr, "bench_teaching: %s\n", qPrintable(simulator.lastError()));
        return 1;
    }
    LoginSplashForm* login = mainWindow.loginSplashForm;
    if (!waitFor(
            [login] { return login->ui->stackedWidget->currentWidget() == login->ui->teacherPage; },
            SETUP_TIMEOUT_MS)) {
        std::fprintf(stderr, "bench_teaching: no pairing and import\n");
        return 1;
    }
    if (!countStatements()) {
        std::fprintf(stderr, "bench_teaching: cannot count the database's statements\n");
        return 1;
    }
    paintRoom();
    settle();

    QPushButton* first = classButton(ROOM_A);
    if (first == nullptr) {
        std::fprintf(stderr, "bench_teaching: the imported class is not offered\n");
        return 1;
    }
    firstLogin = timed([first] {
        first->click();
        paintRoom();
    });
    if (mainWindow.visibleStudentBoxes_().size() != STATIONS) {
        std::fprintf(stderr, "bench_teaching: the first login showed no room\n");
        return 1;
    }
    settle();

    benchmark::RegisterBenchmark("BM_FirstClassButtonLogin", BM_FirstClassButtonLogin)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LectureClick", BM_ModeClick, &Ui_MainWindow::lectureModeButton)
        ->Iterations(200)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PracticeClick", BM_ModeClick,
                                 &Ui_MainWindow::practiceModeButton)
        ->Iterations(200)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GroupClick", BM_ModeClick, &Ui_MainWindow::groupModeButton)
        ->Iterations(200)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SeatDoubleClick", BM_SeatDoubleClick)
        ->Iterations(200)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ClassButtonLogin", BM_ClassButtonLogin)
        ->Iterations(40)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PresenceAndCallsDatagram", BM_PresenceAndCallsDatagram)
        ->Iterations(100)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
