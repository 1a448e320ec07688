#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/studentframe.h"
#include "link/mixmaster.h"
#include "mouseevents.h"
#include "room.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cstring>
#include <memory>

// Seat clicks end to end: the main window in this process (the app
// namespace), the simulated Teacher Unit in the unit namespace. What the
// teacher does on a seat reaches the unit as one record; a student's call
// from the unit shows on the tile until a click clears it.
class TestSeatLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void doubleClickReachesTheUnitAtOnce();
    void singleClickRecordFollowsTheRelease();
    void callShowsUntilAClickClearsIt();

private:
    QString unitCommand(const QString& line);
    int unitReceived() { return unit->status(QStringLiteral("received")).toInt(); }
    tavik_state lastRecordReceivedByUnit();
    // The routing the unit should have for these seats, as the routing model
    // computes it in the console's current mode.
    tavik_state expectedRouting(const std::list<STUDENT_STATE>& seats) const;
    void verifyRouting(const tavik_state& received, const tavik_state& expected) const;
    // No further record reaches the unit for a while.
    void verifyNothingMoreArrives(int received);
    StudentFrame* seat(int port) const { return room::tileAtPort(*window, port)->ui->studentFrame; }
    ulong later(ulong ms = 2000) { return clock += ms; }

    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<UnitSimulator> unit;
    ulong clock = 10000;
};

void TestSeatLink::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    QVERIFY2(!qEnvironmentVariable("ZO_UNIT_EXEC").isEmpty(), "runs under zo-netns-run --unit");
    QVERIFY2(!qEnvironmentVariable("ZO_SIMULATOR").isEmpty(), "ZO_SIMULATOR names the simulator");
}

void TestSeatLink::init()
{
    // No blanks in the path: the simulator's commands take it as one word.
    data = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-seats-XXXXXX"));
    QVERIFY(data->isValid());
    qputenv("XDG_DATA_HOME", data->path().toUtf8());
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    room::show(*window, 2);

    // Both stations present; the unit speaks every second, so that the
    // watchdog does not clear the marks.
    unit = std::make_unique<UnitSimulator>();
    QVERIFY2(unit->start({QStringLiteral("--presence"), QStringLiteral("0x3"),
                          QStringLiteral("--announce"), QStringLiteral("1000")}),
             qPrintable(unit->lastError()));
    const quint32 unitAddress = QHostAddress(unit->address()).toIPv4Address();
    QTRY_VERIFY_WITH_TIMEOUT(
        window->tavikState.unitAddressValue() == unitAddress && window->lastPairingMs != 0, 10000);
    QTRY_VERIFY(seat(1)->property("greenStatus").toBool());
    // From now on only the clicks send: the pairing tick is stopped, and
    // whatever it sent last has arrived.
    window->pairingTimer->stop();
    QTest::qWait(300);
}

void TestSeatLink::cleanup()
{
    unit.reset();
    window.reset();
    data.reset();
}

QString TestSeatLink::unitCommand(const QString& line)
{
    const QString reply = unit->command(line);
    if (!reply.startsWith(QLatin1String("ok"))) {
        qWarning().noquote() << line << "->" << reply;
    }
    return reply;
}

tavik_state TestSeatLink::lastRecordReceivedByUnit()
{
    const QString path = data->filePath(QStringLiteral("received.bin"));
    QFile::remove(path);
    unitCommand(QStringLiteral("dump-record ") + path);
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    return tavikStateFromDatagram(bytes.constData(), std::size_t(bytes.size()));
}

tavik_state TestSeatLink::expectedRouting(const std::list<STUDENT_STATE>& seats) const
{
    Ui_MainWindow* ui = window->ui.get();
    const AUDIO_MODE mode = ui->lectureModeButton->isChecked()    ? AUDIO_MODE_LECTURE
                            : ui->practiceModeButton->isChecked() ? AUDIO_MODE_PRACTICE
                                                                  : AUDIO_MODE_GROUP;
    MIX_MASTER model;
    model.mixerStateChanged(LOGIN_STATE_LOGGED_IN, seats, mode,
                            ui->studentInstrumentsButton->isChecked(),
                            ui->allCallButton->isChecked());
    tavik_state expected{};
    model.updateTavikState(&expected);
    return expected;
}

void TestSeatLink::verifyRouting(const tavik_state& received, const tavik_state& expected) const
{
    QVERIFY(std::memcmp(received.leftMix, expected.leftMix, sizeof(expected.leftMix)) == 0);
    QVERIFY(std::memcmp(received.rightMix, expected.rightMix, sizeof(expected.rightMix)) == 0);
    QCOMPARE(received.teacherMic, expected.teacherMic);
    QCOMPARE(received.micOneMask.get(), expected.micOneMask.get());
    QCOMPARE(received.micTwoMask.get(), expected.micTwoMask.get());
}

void TestSeatLink::verifyNothingMoreArrives(int received)
{
    QTest::qWait(1200);
    QCOMPARE(unitReceived(), received);
}

void TestSeatLink::doubleClickReachesTheUnitAtOnce()
{
    // Lecture mode, as after a login: a double click talks to the seat.
    QVERIFY(window->ui->lectureModeButton->isChecked());
    const int before = unitReceived();
    const tavik_state silent = expectedRouting({{1, 0, 0, -1, 0, 0}, {2, 0, 0, -1, 0, 0}});
    verifyRouting(lastRecordReceivedByUnit(), silent);

    mouse::click(seat(1), later());
    mouse::click(seat(1), later(200));
    // Sent before the click returned.
    const quint32 sequence = window->tavikState.sequence.get();
    QCOMPARE(int(seat(1)->headphoneState), int(HeadphoneTalk));

    QTRY_COMPARE_WITH_TIMEOUT(unitReceived(), before + 1, 5000);
    const tavik_state record = lastRecordReceivedByUnit();
    QCOMPARE(record.sequence.get(), sequence);
    const tavik_state talking = expectedRouting({{1, 2, 0, -1, 0, 0}, {2, 0, 0, -1, 0, 0}});
    QVERIFY(std::memcmp(talking.leftMix, silent.leftMix, sizeof(silent.leftMix)) != 0);
    verifyRouting(record, talking);
    // No single click follows.
    verifyNothingMoreArrives(before + 1);
}

void TestSeatLink::singleClickRecordFollowsTheRelease()
{
    window->on_practiceModeButton_clicked();
    QTest::qWait(300);
    seat(2)->setHeadphoneState(HeadphoneTalk);
    const int before = unitReceived();
    const quint32 sequence = window->tavikState.sequence.get();

    QElapsedTimer sinceRelease;
    mouse::click(seat(2), later());
    sinceRelease.start();
    QCOMPARE(window->tavikState.sequence.get(), sequence);
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.sequence.get() == sequence + 1, 5000);
    // The coarse timer may fire up to 5% early.
    QVERIFY2(sinceRelease.elapsed() >= 570, qPrintable(QString::number(sinceRelease.elapsed())));

    QTRY_COMPARE_WITH_TIMEOUT(unitReceived(), before + 1, 5000);
    const tavik_state record = lastRecordReceivedByUnit();
    QCOMPARE(record.sequence.get(), sequence + 1);
    QCOMPARE(int(seat(2)->headphoneState), int(HeadphoneNone));
    verifyRouting(record, expectedRouting({{1, 0, 0, -1, 0, 0}, {2, 0, 0, -1, 0, 0}}));
    verifyNothingMoreArrives(before + 1);
}

void TestSeatLink::callShowsUntilAClickClearsIt()
{
    QToolButton* clearCalls = window->ui->clearCallsButton;
    StudentBox* tile = room::tileAtPort(*window, 2);
    QVERIFY(clearCalls->isHidden());

    // Station 2 calls: its tile turns yellow and Clear Calls shows.
    unitCommand(QStringLiteral("calls 0x2"));
    QTRY_VERIFY_WITH_TIMEOUT(tile->ui->studentFrame->property("yellowStatus").toBool(), 5000);
    QVERIFY(!clearCalls->isHidden());
    QCOMPARE(tile->grab().toImage().pixelColor(140, 8), QColor(255, 255, 0));
    QVERIFY(!room::tileAtPort(*window, 1)->ui->studentFrame->property("yellowStatus").toBool());

    // The unit drops the bit: the mark stays until the teacher clears it.
    unitCommand(QStringLiteral("calls 0"));
    const quint32 unitSequence = unit->status(QStringLiteral("sequence")).toUInt();
    QTRY_VERIFY_WITH_TIMEOUT(window->lastTuSequence == unitSequence, 5000);
    QVERIFY(tile->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(!clearCalls->isHidden());

    // A single click on the seat clears it and sends one record.
    const int before = unitReceived();
    mouse::click(tile->ui->studentFrame, later());
    QTRY_VERIFY_WITH_TIMEOUT(!tile->ui->studentFrame->property("yellowStatus").toBool(), 5000);
    QVERIFY(clearCalls->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(unitReceived(), before + 1, 5000);
    verifyNothingMoreArrives(before + 1);
    QCOMPARE(tile->grab().toImage().pixelColor(140, 8), QColor(255, 255, 255));
}

QTEST_MAIN(TestSeatLink)
#include "tst_seatlink.moc"
