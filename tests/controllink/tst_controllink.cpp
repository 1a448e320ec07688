#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "console/volumemenu.h"
#include "database/tavikdatabaseinterface.h"
#include "initialcontrolrecord.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "ui_volumemenu.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The control link against the simulated Teacher Unit: the program's main
// window in this process (the app namespace), the unit in the unit namespace.
class TestControlLink : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstBroadcast();
    void pairingConfirmationAndSequenceTakeOver();
    void unitSequenceZeroTakesOnlyThePairingVolumes();
    void takeOverPageShowsOnce();
    void takeOverRequestPairsWithTheUnit();
    void noTakeOverPageInDemoMode();
    void reservedWordOnlyRestartsTheWatchdog();
    void secondUnitWhilePairedChangesNothing();
    void otherControllerTakingTheUnitUnpairs();
    void watchdogAndPairingTimeout();
    void pairingTimeoutKeepsTheTakeOverPage();

private:
    // The address of another control application that the unit serves.
    static QString otherController() { return qEnvironmentVariable("ZO_UNIT_ADDR3"); }
    // A unit that serves the other controller and gives itself to a take-over
    // request.
    bool startUnitServingOtherController();
    // Adds the stations, pairs with a unit that confirms this computer and
    // reports station 3 present, then silences the unit and waits 2.5 s: from
    // then on only the records a case sends itself arrive.
    void pairWithSilencedUnit();
    quint32 unitAddress() const { return QHostAddress(unit->address()).toIPv4Address(); }
    bool isPaired() const { return window->tavikState.unitAddressValue() == unitAddress(); }
    // Stations at ports 3 and 7 in the built-in class.
    void addStations();
    // The stations, shown as tiles: the built-in class logged in as a
    // teacher does.
    void showStations();
    StudentBox* tileAtPort(int port) const;
    tavik_state lastRecordReceivedByUnit(int* size);
    int unitCount(const QString& key);
    int logCount(const QString& line) const;
    void waitForAnswers(int count);

    std::unique_ptr<UnitSimulator> unit;
};

namespace {

QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&logMutex);
        logLines.append(message);
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

constexpr int PAIRING_WAIT_MS = 10000;

} // namespace

void TestControlLink::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariable("ZO_UNIT_EXEC").isEmpty(), "runs under zo-netns-run --unit");
    QVERIFY2(!qEnvironmentVariable("ZO_SIMULATOR").isEmpty(), "ZO_SIMULATOR names the simulator");
    previousHandler = qInstallMessageHandler(captureLog);
}

void TestControlLink::init()
{
    {
        QMutexLocker lock(&logMutex);
        logLines.clear();
    }
    // No blanks in the path: the simulator's commands take it as one word.
    QVERIFY(makeWindow(QDir::tempPath() + QStringLiteral("/zo-link-XXXXXX")));
    QVERIFY(showWindow());
    unit = std::make_unique<UnitSimulator>();
}

void TestControlLink::cleanup()
{
    unit.reset();
    stopWindow();
}

bool TestControlLink::startUnitServingOtherController()
{
    return unit->start({QStringLiteral("--serve"), otherController(), QStringLiteral("--adopt"),
                        QStringLiteral("takeover")});
}

void TestControlLink::pairWithSilencedUnit()
{
    showStations();
    QVERIFY(unit->start({QStringLiteral("--presence"), QStringLiteral("0x4")}));
    QTRY_VERIFY_WITH_TIMEOUT(isPaired() && window->lastPairingMs != 0, PAIRING_WAIT_MS);
    QTRY_VERIFY(tileAtPort(3)->ui->studentFrame->property("greenStatus").toBool());
    unit->commandOk(QStringLiteral("silent on"));
    QTest::qWait(2500);
}

void TestControlLink::addStations()
{
    window->db->addStudentBox(3, 32, 16, 1);
    window->db->addStudentBox(7, 224, 16, 1);
}

void TestControlLink::showStations()
{
    addStations();
    QVERIFY(room::logIn(*window, 1, 1));
}

StudentBox* TestControlLink::tileAtPort(int port) const
{
    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    for (StudentBox* box : boxes) {
        if (box->port == port) {
            return box;
        }
    }
    return nullptr;
}

tavik_state TestControlLink::lastRecordReceivedByUnit(int* size)
{
    const QString path = data->filePath(QStringLiteral("received.bin"));
    const QByteArray bytes = unit->dump(QStringLiteral("dump-record"), path);
    *size = bytes.size();
    return tavikStateFromDatagram(bytes.constData(), std::size_t(bytes.size()));
}

int TestControlLink::unitCount(const QString& key)
{
    return unit->status(key).toInt();
}

int TestControlLink::logCount(const QString& line) const
{
    QMutexLocker lock(&logMutex);
    return int(logLines.count(line));
}

void TestControlLink::waitForAnswers(int count)
{
    const int target = unitCount(QStringLiteral("answered")) + count;
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("answered")) >= target, 5000);
    // The last answer has had time to arrive.
    QTest::qWait(100);
}

void TestControlLink::firstBroadcast()
{
    // A unit that never answers: the program goes on broadcasting. Unpaired,
    // it does not know the unit's address, so what reaches the unit was
    // broadcast.
    QVERIFY(unit->start({QStringLiteral("--answer"), QStringLiteral("none"),
                         QStringLiteral("--adopt"), QStringLiteral("never")}));
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("received")) >= 2, 5000);
    QCOMPARE(window->tavikState.unitAddressValue(), 0u);

    int size = 0;
    const tavik_state record = lastRecordReceivedByUnit(&size);
    QCOMPARE(size, 862);
    // Every tick sends the record of the first routing send unchanged.
    verifyInitialControlRecord(record, int(window->db->getGlobalSettings()));
}

void TestControlLink::pairingConfirmationAndSequenceTakeOver()
{
    addStations();
    // First a unit that serves nobody: each of its records pairs the program,
    // which takes its volumes into the record but not onto the sliders.
    QVERIFY(unit->start({QStringLiteral("--adopt"), QStringLiteral("never"),
                         QStringLiteral("--firmware"), QStringLiteral("0.0.0.9"),
                         QStringLiteral("--volumes"), QStringLiteral("40,5,7"),
                         QStringLiteral("--presence"), QStringLiteral("0x4"),
                         QStringLiteral("--calls"), QStringLiteral("0x40")}));
    QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("pair with TU")) >= 1, PAIRING_WAIT_MS);
    QCOMPARE(window->tavikState.headsetVolume.get(), 40u);
    QCOMPARE(window->tavikState.roomVolume.get(), 5u);
    QCOMPARE(window->tavikState.recordVolume.get(), 7u);
    Ui_VolumeMenu* volume = window->volumeMenu->ui;
    QCOMPARE(volume->headsetSlider->value(), 52);
    QCOMPARE(volume->roomSlider->value(), 0);
    QCOMPARE(window->lastPairingMs, qint64(0));

    // Then the unit serves this computer: the confirmation takes its state.
    unit->commandOk(QStringLiteral("serve app"));
    QTRY_VERIFY_WITH_TIMEOUT(isPaired() && window->lastPairingMs != 0, PAIRING_WAIT_MS);
    QCOMPARE(unit->status(QStringLiteral("serving")), qEnvironmentVariable("ZO_APP_ADDR"));
    QTRY_COMPARE(volume->headsetSlider->value(), 40);
    QCOMPARE(volume->roomSlider->value(), 5);
    QCOMPARE(volume->recordSlider->value(), 7);
    QVERIFY(volume->headsetMuteIcon->isHidden());
    QVERIFY(volume->roomMuteIcon->isHidden());
    QVERIFY(volume->recordMuteIcon->isHidden());
    QCOMPARE(window->tavikState.headsetVolume.get(), 40u);

    // The unit's firmware is older than the image among the resources.
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QCOMPARE(login->firmwareVersionLabel->text(), QStringLiteral("Firmware version: 0.0.0.9"));
    QCOMPARE(login->firmwareUpdateLabel->text(),
             QStringLiteral("Firmware update 0.0.0.91 is available. Select Perform Firmware "
                            "Update below."));
    QVERIFY(!login->firmwareUpdateButton->isHidden());
    QVERIFY(!login->firmwareUpdateProgressBar->isHidden());
    QCOMPARE(login->aboutButton->text(), QStringLiteral("About (!)"));
    QCOMPARE(login->aboutButton2->text(), QStringLiteral("About (!)"));

    // Confirmed on the searching page: the database import has started.
    QCOMPARE(window->tavikState.takeOver.get(), 0u);
    QVERIFY(window->importTimer != nullptr);
    QVERIFY(window->importTimer->isActive());
    QCOMPARE(window->importTimer->interval(), 5000);
    QVERIFY(logCount(QStringLiteral("importDatabaseFromTU")) >= 1);

    // Presence and calls on the tiles, once a teacher has logged in (the
    // room is hidden behind the login screen).
    QVERIFY(room::logIn(*window, 1, 1));
    StudentBox* three = tileAtPort(3);
    StudentBox* seven = tileAtPort(7);
    QVERIFY(three != nullptr && seven != nullptr);
    QTRY_VERIFY(three->ui->studentFrame->property("greenStatus").toBool());
    QVERIFY(!seven->ui->studentFrame->property("greenStatus").toBool());
    QTRY_VERIFY(seven->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(seven->ui->studentBoxFrameSetup->property("yellowStatus").toBool());
    QVERIFY(!three->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(!window->ui->clearCallsButton->isHidden());
    QCOMPARE(window->tavikState.healthyMask.get(), 0x4u);
    QCOMPARE(window->tavikState.callsMask.get(), 0x40u);

    // Paired: the ticks go to the unit alone.
    const int received = unitCount(QStringLiteral("received"));
    const int broadcasts = unitCount(QStringLiteral("broadcast"));
    QTest::qWait(1200);
    QVERIFY(unitCount(QStringLiteral("received")) >= received + 2);
    QCOMPARE(unitCount(QStringLiteral("broadcast")), broadcasts);
    QCOMPARE(unit->status(QStringLiteral("last-to")), QStringLiteral("unicast"));

    // A new unit state is taken over with its sequence number.
    unit->commandOk(QStringLiteral("firmware 0.0.0.100"));
    QTRY_COMPARE(login->firmwareUpdateLabel->text(), QStringLiteral("The firmware is up to date."));
    QCOMPARE(login->firmwareVersionLabel->text(), QStringLiteral("Firmware version: 0.0.0.100"));
    QVERIFY(login->firmwareUpdateButton->isHidden());
    QVERIFY(login->firmwareUpdateProgressBar->isHidden());
    QCOMPARE(login->aboutButton->text(), QStringLiteral("About"));
    QCOMPARE(login->aboutButton2->text(), QStringLiteral("About"));
    QTRY_COMPARE(window->lastTuSequence, unit->status(QStringLiteral("sequence")).toUInt());

    unit->commandOk(QStringLiteral("volumes 60 0 3"));
    QTRY_COMPARE(volume->headsetSlider->value(), 60);
    QCOMPARE(volume->roomSlider->value(), 0);
    QVERIFY(!volume->roomMuteIcon->isHidden());
    QCOMPARE(volume->recordSlider->value(), 3);
    QCOMPARE(window->tavikState.headsetVolume.get(), 60u);

    // Presence follows the unit; a call stays until it is cleared here.
    unit->commandOk(QStringLiteral("presence 0x40"));
    unit->commandOk(QStringLiteral("calls 0"));
    QTRY_VERIFY(seven->ui->studentFrame->property("greenStatus").toBool());
    QVERIFY(!three->ui->studentFrame->property("greenStatus").toBool());
    QVERIFY(seven->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(isPaired());
}

void TestControlLink::unitSequenceZeroTakesOnlyThePairingVolumes()
{
    showStations();
    QVERIFY(unit->start(
        {QStringLiteral("--adopt"), QStringLiteral("never"), QStringLiteral("--sequence"),
         QStringLiteral("0"), QStringLiteral("--hold-sequence"), QStringLiteral("--volumes"),
         QStringLiteral("40,5,7"), QStringLiteral("--firmware"), QStringLiteral("0.0.0.9"),
         QStringLiteral("--presence"), QStringLiteral("0x4")}));
    QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("pair with TU")) >= 1, PAIRING_WAIT_MS);
    unit->commandOk(QStringLiteral("serve app"));
    QTRY_VERIFY_WITH_TIMEOUT(isPaired() && window->lastPairingMs != 0, PAIRING_WAIT_MS);
    waitForAnswers(2);

    // Pairing took the volumes into the record; the state behind sequence 0
    // (the initial last sequence) is not taken over.
    QCOMPARE(window->tavikState.headsetVolume.get(), 40u);
    QCOMPARE(window->lastTuSequence, 0u);
    QCOMPARE(window->volumeMenu->ui->headsetSlider->value(), 52);
    QCOMPARE(window->loginSplashForm->ui->firmwareVersionLabel->text(),
             QStringLiteral("Firmware Version: 0.0.0.0"));
    // Presence is taken on every confirming datagram.
    QVERIFY(tileAtPort(3)->ui->studentFrame->property("greenStatus").toBool());

    unit->commandOk(QStringLiteral("hold-sequence off"));
    unit->commandOk(QStringLiteral("sequence 5"));
    unit->commandOk(QStringLiteral("notify"));
    QTRY_COMPARE(window->lastTuSequence, 5u);
    QCOMPARE(window->volumeMenu->ui->headsetSlider->value(), 40);
    QCOMPARE(window->loginSplashForm->ui->firmwareVersionLabel->text(),
             QStringLiteral("Firmware version: 0.0.0.9"));
}

void TestControlLink::takeOverPageShowsOnce()
{
    QVERIFY(startUnitServingOtherController());
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QTRY_COMPARE_WITH_TIMEOUT(login->stackedWidget->currentWidget(), login->logoutOtherTeacherPage,
                              PAIRING_WAIT_MS);
    QVERIFY(window->loginSplashForm->isVisible());
    QCOMPARE(window->tavikState.unitAddressValue(), 0u);

    // Further records naming the other controller do not raise it again.
    window->loginSplashForm->hide();
    waitForAnswers(3);
    QVERIFY(!window->loginSplashForm->isVisible());
    QCOMPARE(window->tavikState.unitAddressValue(), 0u);
    QCOMPARE(unit->status(QStringLiteral("serving")), otherController());

    // Raised over a running class too: log in as far as the screen goes.
    login->stackedWidget->setCurrentWidget(login->teacherPage);
    QTRY_COMPARE_WITH_TIMEOUT(login->stackedWidget->currentWidget(), login->logoutOtherTeacherPage,
                              5000);
    QVERIFY(window->loginSplashForm->isVisible());
}

void TestControlLink::takeOverRequestPairsWithTheUnit()
{
    QVERIFY(startUnitServingOtherController());
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QTRY_COMPARE_WITH_TIMEOUT(login->stackedWidget->currentWidget(), login->logoutOtherTeacherPage,
                              PAIRING_WAIT_MS);

    // What "Logout Other Teacher" does: ask for the unit, back to searching.
    window->tavikState.takeOver.set(1);
    login->stackedWidget->setCurrentWidget(login->connectPage);

    QTRY_VERIFY_WITH_TIMEOUT(isPaired() && window->lastPairingMs != 0, PAIRING_WAIT_MS);
    QCOMPARE(unit->status(QStringLiteral("serving")), qEnvironmentVariable("ZO_APP_ADDR"));
    // The unit confirmed this computer on the searching page: the request is
    // withdrawn and the import starts.
    QTRY_COMPARE(window->tavikState.takeOver.get(), 0u);
    QVERIFY(window->importTimer != nullptr);
    QCOMPARE(login->stackedWidget->currentWidget(), login->connectPage);
}

void TestControlLink::noTakeOverPageInDemoMode()
{
    window->demoMode = true;
    window->loginSplashForm->hide();
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QVERIFY(startUnitServingOtherController());
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("answered")) >= 1, PAIRING_WAIT_MS);
    waitForAnswers(3);
    QCOMPARE(login->stackedWidget->currentWidget(), login->connectPage);
    QVERIFY(!window->loginSplashForm->isVisible());
    QCOMPARE(window->tavikState.unitAddressValue(), 0u);
}

void TestControlLink::reservedWordOnlyRestartsTheWatchdog()
{
    pairWithSilencedUnit();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(window->tuWatchdogTimer->remainingTime() < 3000);
    const quint32 headset = window->tavikState.headsetVolume.get();
    const quint32 sequence = window->lastTuSequence;
    const qint64 confirmed = window->lastPairingMs;

    unit->commandOk(QStringLiteral("send-record from=unit base=own reserved=1 presence=0 calls=0x4 "
                                   "headset=99 sequence=12345"));
    QTRY_VERIFY(window->tuWatchdogTimer->remainingTime() > 4000);
    QTest::qWait(200);
    QCOMPARE(window->tavikState.headsetVolume.get(), headset);
    QCOMPARE(window->lastTuSequence, sequence);
    QCOMPARE(window->lastPairingMs, confirmed);
    QCOMPARE(window->tavikState.healthyMask.get(), 0x4u);
    QVERIFY(tileAtPort(3)->ui->studentFrame->property("greenStatus").toBool());
    QVERIFY(!tileAtPort(3)->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(isPaired());
}

void TestControlLink::secondUnitWhilePairedChangesNothing()
{
    pairWithSilencedUnit();
    if (QTest::currentTestFailed()) {
        return;
    }
    const quint32 headset = window->tavikState.headsetVolume.get();
    const quint32 sequence = window->lastTuSequence;
    const qint64 confirmed = window->lastPairingMs;

    // A second unit that names this computer, and one that serves another
    // controller.
    unit->commandOk(QStringLiteral("send-record from=addr2 kind=0 unit=app presence=0 calls=0x44 "
                                   "headset=99 sequence=777"));
    QTRY_VERIFY(window->tuWatchdogTimer->remainingTime() > 4000);
    unit->commandOk(QStringLiteral("send-record from=addr3 kind=0 unit=addr2 sequence=778"));
    QTest::qWait(300);

    QVERIFY(isPaired());
    QCOMPARE(window->tavikState.headsetVolume.get(), headset);
    QCOMPARE(window->lastTuSequence, sequence);
    QCOMPARE(window->lastPairingMs, confirmed);
    QCOMPARE(window->tavikState.healthyMask.get(), 0x4u);
    QVERIFY(tileAtPort(3)->ui->studentFrame->property("greenStatus").toBool());
    QVERIFY(!tileAtPort(7)->ui->studentFrame->property("yellowStatus").toBool());
    // No take-over page over the class: the screen stays as the login left it.
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QCOMPARE(login->stackedWidget->currentWidget(), login->teacherPage);
    QVERIFY(!window->loginSplashForm->isVisible());
}

void TestControlLink::otherControllerTakingTheUnitUnpairs()
{
    QVERIFY(unit->start({}));
    QTRY_VERIFY_WITH_TIMEOUT(isPaired() && window->lastPairingMs != 0, PAIRING_WAIT_MS);
    unit->commandOk(QStringLiteral("answer none"));

    // Another control application without a take-over request: nothing.
    unit->commandOk(QStringLiteral("send-record from=addr3 kind=1 takeover=0"));
    QTest::qWait(300);
    QVERIFY(isPaired());

    unit->commandOk(QStringLiteral("send-record from=addr3 kind=1 takeover=1"));
    QTRY_COMPARE(window->tavikState.unitAddressValue(), 0u);
    // Unpaired, the program broadcasts again (it no longer sends to the
    // unit's address, yet its records still reach the unit).
    const int received = unitCount(QStringLiteral("received"));
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("received")) >= received + 2, 2000);
    QCOMPARE(window->tavikState.unitAddressValue(), 0u);
}

void TestControlLink::watchdogAndPairingTimeout()
{
    showStations();
    QVERIFY(unit->start({QStringLiteral("--presence"), QStringLiteral("0x4"),
                         QStringLiteral("--calls"), QStringLiteral("0x4"),
                         QStringLiteral("--controller-timeout"), QStringLiteral("0")}));
    QTRY_VERIFY_WITH_TIMEOUT(isPaired() && window->lastPairingMs != 0, PAIRING_WAIT_MS);
    StudentBox* three = tileAtPort(3);
    QTRY_VERIFY(three->ui->studentFrame->property("greenStatus").toBool());
    QVERIFY(three->ui->studentFrame->property("yellowStatus").toBool());

    // A teacher teaching the class in lecture mode.
    QVERIFY(!window->loginSplashForm->isVisible());
    window->ui->lectureModeButton->setChecked(true);
    window->ui->practiceModeButton->setChecked(false);
    window->tavikState.setFennicTone(5);

    // The unit falls silent.
    unit->commandOk(QStringLiteral("silent on"));
    QTest::qWait(4000);
    QVERIFY(three->ui->studentFrame->property("greenStatus").toBool());
    // After 5 s without a datagram the marks go; the masks stay.
    QTRY_VERIFY_WITH_TIMEOUT(!three->ui->studentFrame->property("greenStatus").toBool(), 2500);
    QVERIFY(!three->ui->studentFrame->property("yellowStatus").toBool());
    QVERIFY(!three->ui->studentBoxFrameSplit_0->property("greenStatus").toBool());
    QVERIFY(window->ui->clearCallsButton->isHidden());
    QCOMPARE(window->tavikState.healthyMask.get(), 0x4u);
    QVERIFY(isPaired());

    // More than 20 s after the last confirmation the pairing is dropped.
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() == 0, 20000);
    QVERIFY(window->pairingClock.since(window->lastPairingMs) > 20000);
    QCOMPARE(logCount(QStringLiteral("pairing timeout")), 1);
    QCOMPARE(window->lastTuSequence, 0u);
    // ... and the teacher is logged out to the searching page.
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QVERIFY(window->loginSplashForm->isVisible());
    QCOMPARE(login->stackedWidget->currentWidget(), login->connectPage);
    QVERIFY(logCount(QStringLiteral("logoutTeacher")) >= 1);
    QVERIFY(window->ui->practiceModeButton->isChecked());
    QVERIFY(!window->ui->lectureModeButton->isChecked());
    QCOMPARE(int(window->tavikState.fennicTone), 0);
    // Back to broadcasting: unpaired, its records still reach the unit.
    const int received = unitCount(QStringLiteral("received"));
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("received")) >= received + 2, 2000);
    QCOMPARE(window->tavikState.unitAddressValue(), 0u);

    // Demo mode, with a unit that pairs but never names this computer. The
    // last confirmation is more than 20 s old, so each pairing times out at
    // the next tick, silently.
    window->demoMode = true;
    window->loginSplashForm->hide();
    login->stackedWidget->setCurrentWidget(login->teacherPage);
    window->ui->lectureModeButton->setChecked(true);
    window->ui->practiceModeButton->setChecked(false);
    window->tavikState.setFennicTone(5);
    const int pairings = logCount(QStringLiteral("pair with TU"));
    unit->commandOk(QStringLiteral("adopt never"));
    unit->commandOk(QStringLiteral("serve none"));
    unit->commandOk(QStringLiteral("silent off"));
    QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("pairing timeout")) >= 3, 5000);
    QVERIFY(logCount(QStringLiteral("pair with TU")) >= pairings + 2);
    QVERIFY(!window->loginSplashForm->isVisible());
    QCOMPARE(login->stackedWidget->currentWidget(), login->teacherPage);
    QVERIFY(window->ui->lectureModeButton->isChecked());
    QCOMPARE(int(window->tavikState.getFennicTone()), 5);
    QCOMPARE(window->lastTuSequence, 0u);
    QCOMPARE(logCount(QStringLiteral("logoutTeacher")), 1);
}

void TestControlLink::pairingTimeoutKeepsTheTakeOverPage()
{
    // A class is taught; then another teacher's computer takes the unit.
    showStations();
    QVERIFY(unit->start({QStringLiteral("--controller-timeout"), QStringLiteral("0")}));
    QTRY_VERIFY_WITH_TIMEOUT(isPaired() && unit->status(QStringLiteral("serving")) ==
                                               qEnvironmentVariable("ZO_APP_ADDR"),
                             PAIRING_WAIT_MS);
    waitForAnswers(1);
    QVERIFY(!window->loginSplashForm->isVisible());
    unit->commandOk(QStringLiteral("adopt takeover"));
    unit->commandOk(QStringLiteral("serve ") + otherController());
    Ui_LoginSplashForm* login = window->loginSplashForm->ui;
    QTRY_COMPARE_WITH_TIMEOUT(login->stackedWidget->currentWidget(), login->logoutOtherTeacherPage,
                              PAIRING_WAIT_MS);
    QVERIFY(window->loginSplashForm->isVisible());
    QVERIFY(isPaired());

    // The unit never names this computer again: 20 s after the last
    // confirmation the pairing goes and the teacher is logged out, but the
    // offer to take the unit back stays on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() == 0, 25000);
    QCOMPARE(logCount(QStringLiteral("pairing timeout")), 1);
    QVERIFY(logCount(QStringLiteral("logoutTeacher")) >= 1);
    QVERIFY(window->ui->practiceModeButton->isChecked());
    QVERIFY(window->loginSplashForm->isVisible());
    QCOMPARE(login->stackedWidget->currentWidget(), login->logoutOtherTeacherPage);
    // The unit's further records, naming the other computer, leave it so.
    waitForAnswers(2);
    QCOMPARE(login->stackedWidget->currentWidget(), login->logoutOtherTeacherPage);
    QCOMPARE(window->tavikState.unitAddressValue(), 0u);
}

QTEST_MAIN(TestControlLink)
#include "tst_controllink.moc"
