#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "link/pairingclock.h"
#include "logcapture.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

// The computer's clock stepped in the middle of a class, against the
// simulated Teacher Unit: a time sync or someone setting the clock must
// neither log the class out nor keep a silent unit paired.
//
// The wall clock of this process alone is stepped, with libfaketime: main()
// below starts the program again with the library preloaded (LD_PRELOAD
// cannot come from the test's environment, since sudo drops it on the way
// into the namespaces), reading the clock's offset from a file that each
// case rewrites. The monotonic clock stays real.
class TestClockStep : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void forwardStepKeepsTheClassRunning();
    void timeoutCountsElapsedTimeOnly_data();
    void timeoutCountsElapsedTimeOnly();

private:
    // Sets the wall clock `seconds` off the real time (negative: behind) and
    // checks that it moved.
    void stepWallClock(int seconds);
    // Stations at ports 3 and 7, the built-in class logged in, and a unit
    // that reports station 3 present and confirms this computer.
    void startClassWithUnit();
    bool isPaired() const;
    // The presence mark of the visible tile at `port`; false without one.
    bool shownPresent(int port) const;
    int unitCount(const QString& key) { return unit->status(key).toInt(); }
    // The values of the "time since last pairing: N" lines logged so far.
    QList<qint64> timesSinceLastPairing() const;

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<UnitSimulator> unit;
    // The hand-driven monotonic time of the cases that set the window's
    // pairing clock; it lives as long as the window.
    qint64 handMs = 0;
    // The wall clock against the monotonic one, taken while the offset is 0.
    qint64 wallAtStart = 0;
    QElapsedTimer sinceStart;
};

namespace {

constexpr int PAIRING_WAIT_MS = 10000;
constexpr int STEP_SECONDS = 90;
// Set in the program's second start, with what LD_PRELOAD held before.
constexpr char RESTARTED[] = "ZO_CLOCKSTEP_PRELOAD";

QString offsetFile()
{
    return qEnvironmentVariable("ZO_TEST_HOME", QDir::tempPath()) +
           QStringLiteral("/faketime-offset");
}

// libfaketime's offset format: "+90" is 90 s ahead, "-90" 90 s behind. The
// file is replaced whole, so the library never reads a half-written one.
bool writeOffset(int seconds)
{
    QSaveFile file(offsetFile());
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray text = (seconds < 0 ? QByteArray("-") : QByteArray("+")) +
                            QByteArray::number(qAbs(seconds)) + '\n';
    return file.write(text) == text.size() && file.commit();
}

// Starts this program again with libfaketime preloaded; returns only when
// that cannot be done.
int restartWithSteppableWallClock(char** argv)
{
    const QByteArray library = qgetenv("ZO_FAKETIME_LIB");
    if (library.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(library))) {
        std::fprintf(stderr,
                     "libfaketime not found (ZO_FAKETIME_LIB is \"%s\"): install "
                     "Debian's faketime package (tools/packages.sh) and configure "
                     "again\n",
                     library.constData());
        return 1;
    }
    if (!writeOffset(0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(offsetFile()));
        return 1;
    }
    const QByteArray before = qgetenv("LD_PRELOAD");
    qputenv(RESTARTED, before);
    qputenv("LD_PRELOAD", before.isEmpty() ? library : library + ':' + before);
    qputenv("FAKETIME_TIMESTAMP_FILE", offsetFile().toLocal8Bit());
    // Read the offset on every call, so that a step takes effect at once.
    qputenv("FAKETIME_NO_CACHE", "1");
    qputenv("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "cannot start again: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

void TestClockStep::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariable("ZO_UNIT_EXEC").isEmpty(), "runs under zo-netns-run --unit");
    QVERIFY2(!qEnvironmentVariable("ZO_SIMULATOR").isEmpty(), "ZO_SIMULATOR names the simulator");
}

void TestClockStep::init()
{
    QVERIFY(writeOffset(0));
    wallAtStart = QDateTime::currentMSecsSinceEpoch();
    sinceStart.start();
    log = std::make_unique<LogCapture>();
    QVERIFY(makeWindow());
    unit = std::make_unique<UnitSimulator>();
}

void TestClockStep::cleanup()
{
    unit.reset();
    stopWindow();
    log.reset();
    QVERIFY(writeOffset(0));
}

void TestClockStep::stepWallClock(int seconds)
{
    QVERIFY(writeOffset(seconds));
    const qint64 offset = QDateTime::currentMSecsSinceEpoch() - wallAtStart - sinceStart.elapsed();
    // A few ms either way for the moments between the readings.
    QVERIFY2(qAbs(offset - seconds * 1000) < 1000,
             qPrintable(QStringLiteral("the wall clock is %1 ms off, not %2 s: is libfaketime "
                                       "preloaded?")
                            .arg(offset)
                            .arg(seconds)));
}

void TestClockStep::startClassWithUnit()
{
    window->db->addStudentBox(3, 32, 16, 1);
    window->db->addStudentBox(7, 224, 16, 1);
    QVERIFY(showWindow());
    QVERIFY(room::logIn(*window, 1, 1));
    QVERIFY(unit->start({QStringLiteral("--presence"), QStringLiteral("0x4")}));
    QTRY_VERIFY_WITH_TIMEOUT(isPaired() && window->lastPairingMs != 0, PAIRING_WAIT_MS);
    QTRY_VERIFY(shownPresent(3));
    QVERIFY(!window->loginSplashForm->isVisible());
}

bool TestClockStep::isPaired() const
{
    return window->tavikState.unitAddressValue() == QHostAddress(unit->address()).toIPv4Address();
}

bool TestClockStep::shownPresent(int port) const
{
    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        if (box->port == port) {
            return box->ui->studentFrame->property("greenStatus").toBool();
        }
    }
    return false;
}

QList<qint64> TestClockStep::timesSinceLastPairing() const
{
    const QString prefix = QStringLiteral("time since last pairing: ");
    QList<qint64> times;
    const QStringList lines = log->messages(QtDebugMsg);
    for (const QString& line : lines) {
        if (line.startsWith(prefix)) {
            times.append(line.mid(prefix.size()).toLongLong());
        }
    }
    return times;
}

void TestClockStep::forwardStepKeepsTheClassRunning()
{
    // Both clocks real: the unit answers every record, the clock jumps.
    startClassWithUnit();
    if (QTest::currentTestFailed()) {
        return;
    }
    const int confirmations = timesSinceLastPairing().size();
    const int received = unitCount(QStringLiteral("received"));

    stepWallClock(STEP_SECONDS);
    if (QTest::currentTestFailed()) {
        return;
    }
    // At least four ticks, each of which tests the timeout.
    QTest::qWait(5 * PAIRING_TICK_MS);

    // The class goes on: paired, logged in, no time-out.
    QCOMPARE(log->count(QtDebugMsg, QStringLiteral("pairing timeout")), 0);
    QCOMPARE(log->count(QtDebugMsg, QStringLiteral("logoutTeacher")), 0);
    QVERIFY(isPaired());
    QVERIFY(!window->loginSplashForm->isVisible());
    QCOMPARE(window->currentClassId(), 1);
    // The unit's news still reaches the room.
    unit->commandOk(QStringLiteral("presence 0x44"));
    QTRY_VERIFY(shownPresent(7));
    // The records go on flowing both ways: each tick to the unit alone, and
    // each answer confirms this computer after a tick's time, not 90 s.
    QVERIFY(unitCount(QStringLiteral("received")) >= received + 4);
    QCOMPARE(unit->status(QStringLiteral("last-to")), QStringLiteral("unicast"));
    const QList<qint64> times = timesSinceLastPairing().mid(confirmations);
    QVERIFY(times.size() >= 4);
    for (qint64 ms : times) {
        QVERIFY2(ms >= 0 && ms < PAIRING_TIMEOUT_MS, qPrintable(QString::number(ms)));
    }
}

void TestClockStep::timeoutCountsElapsedTimeOnly_data()
{
    QTest::addColumn<int>("stepSeconds");
    QTest::newRow("forward 90 s") << STEP_SECONDS;
    QTest::newRow("back 90 s") << -STEP_SECONDS;
}

void TestClockStep::timeoutCountsElapsedTimeOnly()
{
    // The elapsed time driven by hand, the wall clock stepped for real.
    QFETCH(int, stepSeconds);
    handMs = 1000;
    window->pairingClock = PairingClock([this] { return handMs; });
    startClassWithUnit();
    if (QTest::currentTestFailed()) {
        return;
    }

    // The unit falls silent; the last answers still on their way arrive.
    unit->commandOk(QStringLiteral("silent on"));
    QTest::qWait(300);
    const qint64 confirmed = window->lastPairingMs;
    QVERIFY(confirmed != 0);

    stepWallClock(stepSeconds);
    if (QTest::currentTestFailed()) {
        return;
    }
    // Exactly 20,000 ms without a confirmation: still paired, still teaching.
    handMs += PAIRING_TIMEOUT_MS;
    QTest::qWait(3 * PAIRING_TICK_MS);
    QVERIFY(isPaired());
    QCOMPARE(log->count(QtDebugMsg, QStringLiteral("pairing timeout")), 0);
    QVERIFY(!window->loginSplashForm->isVisible());
    QCOMPARE(window->pairingClock.since(confirmed), PAIRING_TIMEOUT_MS);

    // One more: the next tick drops the pairing and logs the teacher out.
    handMs += 1;
    QTRY_COMPARE_WITH_TIMEOUT(window->tavikState.unitAddressValue(), 0u, 3 * PAIRING_TICK_MS);
    QCOMPARE(log->count(QtDebugMsg, QStringLiteral("pairing timeout")), 1);
    QVERIFY(log->count(QtDebugMsg, QStringLiteral("logoutTeacher")) >= 1);
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QVERIFY(window->loginSplashForm->isVisible());
    QCOMPARE(login->stackedWidget->currentWidget(), login->connectPage);
    QCOMPARE(window->lastTuSequence, 0u);
    QCOMPARE(window->lastPairingMs, confirmed);
}

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet(RESTARTED)) {
        return restartWithSteppableWallClock(argv);
    }
    // The library is loaded now; what this program starts (the simulated
    // unit) keeps the real clock.
    const QByteArray before = qgetenv(RESTARTED);
    if (before.isEmpty()) {
        qunsetenv("LD_PRELOAD");
    } else {
        qputenv("LD_PRELOAD", before);
    }
    QTEST_MAIN_IMPL(TestClockStep)
}

#include "tst_clockstep.moc"
