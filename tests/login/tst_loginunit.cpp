#include "classroom.h"
#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "screens/loginsplashform.h"
#include "screens/roomlayoutwizardform.h"
#include "testfiles.h"
#include "ui_helpdialogform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_roomlayoutwizardform.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The login screen's roads through the Teacher Unit, against the simulated
// unit: the main window in this process (the app namespace), the unit in the
// unit namespace of zo-netns-run --unit.
class TestLoginUnit : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void takeOver();
    void demoModeWhileTheImageIsRefused();
    void firstRunFromAnImageWithoutStations();
    void takeOverDuringTheFirstRun();
    void classClickRouting();
    void unusableUnitCopy_data();
    void unusableUnitCopy();

private:
    int unitCount(const QString& key) { return unit->status(key).toInt(); }
    QStringList teacherNames() const;
    // The last control record the unit received, as it came.
    tavik_state lastRecordOfTheUnit();
    // The first run's set-up is on: the built-in teacher and class, the
    // room-setup title, the wizard's welcome page.
    void verifyFirstRunStarted();
    QString file(const QString& name) const { return files->filePath(name); }
    LoginSplashForm* login() const { return window->loginSplashForm; }
    QWidget* page() const { return login()->ui->stackedWidget->currentWidget(); }

    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<UnitSimulator> unit;
    QString schoolPath;
};

namespace {

// Bounds for waits on the unit; they only keep a broken run from hanging.
constexpr int PAIRING_WAIT_MS = 15000;
constexpr int IMPORT_WAIT_MS = 20000;
constexpr char SCHOOL_TEACHER[] = "Ms Ana Kovač";
constexpr char UNUSABLE_TITLE[] = "Teacher Unit's Copy Not Used";

} // namespace

void TestLoginUnit::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestLoginUnit::init()
{
    // No blanks in these paths: the simulator's commands take them as one word.
    files = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-login-XXXXXX"));
    QVERIFY(files->isValid());
    // The unit's database: a school with stations, so no first-run set-up.
    schoolPath = file(QStringLiteral("school.db"));
    QVERIFY(writeDatabaseFile(schoolPath, version12Schema() + schoolRows(), 12));
    QVERIFY(startWindow());
    unit = std::make_unique<UnitSimulator>();
}

void TestLoginUnit::cleanup()
{
    unit.reset();
    stopWindow();
    files.reset();
}

QStringList TestLoginUnit::teacherNames() const
{
    QStringList names;
    window->db->forEachTeacher([&names](const Teacher& t) { names.append(t.name); });
    return names;
}

tavik_state TestLoginUnit::lastRecordOfTheUnit()
{
    const QString path = file(QStringLiteral("record.bin"));
    const QByteArray bytes = unit->dump(QStringLiteral("dump-record"), path);
    return tavikStateFromDatagram(bytes.constData(), std::size_t(bytes.size()));
}

void TestLoginUnit::verifyFirstRunStarted()
{
    Ui_MainWindow* room = window->ui.get();
    QVERIFY(login()->isHidden());
    QVERIFY(room->centralWidget->isVisible());
    QCOMPARE(window->currentTeacherId(), 1);
    QCOMPARE(window->currentClassId(), 1);
    QCOMPARE(room->footerStackedWidget->currentWidget(), room->blankPage);
    QCOMPARE(room->titleStackedWidget->currentWidget(), room->titleRoomSetupPage);
    RoomLayoutWizardForm* layout = window->roomLayoutWizardForm;
    QVERIFY(layout->isVisible());
    QCOMPARE(layout->ui->stackedWidget->currentWidget(), layout->ui->welcomePage);
    QCOMPARE(window->currentDialog, static_cast<QWidget*>(layout));
}

void TestLoginUnit::takeOver()
{
    // A new install (no station yet) in a lab where another teacher's
    // computer holds the unit.
    QCOMPARE(window->db->getStationCount(), 0);
    QVERIFY(
        unit->start({QStringLiteral("--serve"), QStringLiteral("addr2"), QStringLiteral("--adopt"),
                     QStringLiteral("takeover"), QStringLiteral("--image"), schoolPath}));
    QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->logoutOtherTeacherPage, PAIRING_WAIT_MS);
    // The take-over stays on offer: no room set-up opens over it.
    QVERIFY(login()->isVisible());
    QVERIFY(window->currentDialog == nullptr);
    QVERIFY(window->roomLayoutWizardForm->isHidden());
    QTRY_VERIFY(unitCount(QStringLiteral("received")) >= 2);
    QCOMPARE(unit->status(QStringLiteral("last-takeover")), QStringLiteral("0"));

    const quint32 sequence = window->tavikState.sequence.get();
    login()->ui->logoutOtherTeacherButton->click();
    QCOMPARE(window->tavikState.sequence.get(), sequence);
    QCOMPARE(window->tavikState.takeOver.get(), 1u);
    QCOMPARE(page(), login()->ui->connectPage);

    // The unit takes only a record asking for it: the next one did.
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("serving")),
                              qEnvironmentVariable("ZO_APP_ADDR"), PAIRING_WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->teacherPage, IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QString::fromUtf8(SCHOOL_TEACHER)));
    QCOMPARE(window->tavikState.takeOver.get(), 0u);
    QVERIFY(window->roomLayoutWizardForm->isHidden());
    const int received = unitCount(QStringLiteral("received"));
    QTRY_VERIFY(unitCount(QStringLiteral("received")) >= received + 2);
    QCOMPARE(unit->status(QStringLiteral("last-takeover")), QStringLiteral("0"));
}

void TestLoginUnit::demoModeWhileTheImageIsRefused()
{
    // A station here, so that demo mode goes straight to the teachers.
    window->db->addStudentBox(1, 32, 16, 1);
    const QString bad = file(QStringLiteral("bad.bin"));
    QVERIFY(writeFile(bad, QByteArray(700, 'x')));
    QVERIFY(unit->start({QStringLiteral("--raw-image"), bad}));
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("reads")) >= 1, PAIRING_WAIT_MS);
    QVERIFY(window->importTimer != nullptr);
    QCOMPARE(page(), login()->ui->connectPage);

    login()->ui->demoModeButton->click();
    QVERIFY(window->demoMode);
    QCOMPARE(page(), login()->ui->teacherPage);
    QVERIFY(window->importTimer == nullptr);
    QVERIFY(!login()->ui->exitDemoModeButton->isHidden());

    // A good image later is not fetched while demo mode lasts.
    QVERIFY(unit->commandOk(QStringLiteral("load ") + schoolPath));
    const int reads = unitCount(QStringLiteral("reads"));
    QTest::qWait(7000);
    QCOMPARE(unitCount(QStringLiteral("reads")), reads);
    QVERIFY(!teacherNames().contains(QString::fromUtf8(SCHOOL_TEACHER)));
    QCOMPARE(page(), login()->ui->teacherPage);
    QVERIFY(login()->isVisible());

    // After Exit Demo Mode the next confirmation imports it.
    login()->ui->exitDemoModeButton->click();
    QVERIFY(!window->demoMode);
    QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->teacherPage, IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QString::fromUtf8(SCHOOL_TEACHER)));
    QVERIFY(window->importTimer == nullptr);
    QVERIFY(login()->ui->exitDemoModeButton->isHidden());
}

void TestLoginUnit::firstRunFromAnImageWithoutStations()
{
    // The unit holds a new database: the built-in teacher and class alone.
    const QString fresh = file(QStringLiteral("fresh.db"));
    QVERIFY(writeDatabaseFile(fresh, version12Schema(), 12));
    window->db->addStudentBox(1, 32, 16, 1);
    QVERIFY(unit->start({QStringLiteral("--image"), fresh}));
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer == nullptr && login()->isHidden(), IMPORT_WAIT_MS);
    QCOMPARE(window->db->getStationCount(), 0);
    verifyFirstRunStarted();
}

void TestLoginUnit::takeOverDuringTheFirstRun()
{
    const QString fresh = file(QStringLiteral("fresh.db"));
    QVERIFY(writeDatabaseFile(fresh, version12Schema(), 12));
    QVERIFY(unit->start({QStringLiteral("--image"), fresh}));
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer == nullptr && login()->isHidden(), IMPORT_WAIT_MS);
    verifyFirstRunStarted();

    // While the room is being set up, another teacher's computer takes the
    // unit; this one may take it back only by asking.
    QVERIFY(unit->commandOk(QStringLiteral("adopt takeover")));
    QVERIFY(unit->commandOk(QStringLiteral("serve addr2")));
    QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->logoutOtherTeacherPage, PAIRING_WAIT_MS);
    // The take-over is offered, over the wizard, and stays.
    QTest::qWait(1500);
    QVERIFY(login()->isVisible());
    QCOMPARE(page(), login()->ui->logoutOtherTeacherPage);
    QWidget* top = window->childAt(window->width() / 2, window->height() / 2);
    QVERIFY(top == login() || login()->isAncestorOf(top));

    login()->ui->logoutOtherTeacherButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("serving")),
                              qEnvironmentVariable("ZO_APP_ADDR"), PAIRING_WAIT_MS);
    // The unit's database lands again; still no station: the set-up again.
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer == nullptr && login()->isHidden(), IMPORT_WAIT_MS);
    verifyFirstRunStarted();
    QCOMPARE(window->tavikState.takeOver.get(), 0u);
}

void TestLoginUnit::classClickRouting()
{
    RecordingMixer* mixer = recordMixer(*window);
    QVERIFY(unit->start({QStringLiteral("--image"), schoolPath}));
    QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->teacherPage, IMPORT_WAIT_MS);
    Ui_MainWindow* room = window->ui.get();
    const bool instruments = room->studentInstrumentsButton->isChecked();
    const bool allCall = room->allCallButton->isChecked();

    // Logged out: what the unit gets routes no student.
    const QByteArray loggedOut =
        expectedRouting(LOGIN_STATE_LOGGED_OUT, {}, AUDIO_MODE_PRACTICE, instruments, allCall);
    QTRY_COMPARE(routingBytes(lastRecordOfTheUnit()), loggedOut);

    QPushButton* teacher = room::shownLoginButton(login(), QStringLiteral("teacherLoginButton"),
                                                  QString::fromUtf8(SCHOOL_TEACHER));
    QVERIFY(teacher != nullptr);
    teacher->click();
    QPushButton* theClass = room::shownLoginButton(login(), QStringLiteral("classLoginButton"),
                                                   QStringLiteral("Choir 3b"));
    QVERIFY(theClass != nullptr);
    const quint32 before = window->tavikState.sequence.get();
    theClass->click();

    // The class's seats in lecture: its two split stations, four students.
    QCOMPARE(int(mixer->last().login), int(LOGIN_STATE_LOGGED_IN));
    QCOMPARE(int(mixer->last().mode), int(AUDIO_MODE_LECTURE));
    QCOMPARE(describe(mixer->last().students),
             QStringLiteral("{3, 0, 1, -1, 0, 0} {3, 0, 2, -1, 0, 0} {4, 0, 1, -1, 0, 0} "
                            "{4, 0, 2, -1, 0, 0}"));
    const QByteArray lecture = expectedRouting(
        LOGIN_STATE_LOGGED_IN, mixer->last().students, AUDIO_MODE_LECTURE,
        room->studentInstrumentsButton->isChecked(), room->allCallButton->isChecked());
    QVERIFY(lecture != loggedOut);
    QTRY_VERIFY(unit->status(QStringLiteral("last-sequence")).toUInt() > before);
    const tavik_state record = lastRecordOfTheUnit();
    QCOMPARE(routingBytes(record), lecture);
    QCOMPARE(record.classSplit.get(), 1u);
}

void TestLoginUnit::unusableUnitCopy_data()
{
    QTest::addColumn<bool>("servesAnother");
    QTest::newRow("the unit free") << false;
    QTest::newRow("the unit first serving another console") << true;
}

void TestLoginUnit::unusableUnitCopy()
{
    QFETCH(bool, servesAnother);
    // A station here, so that no room set-up opens; the unit holds the copy
    // of a newer program.
    window->db->addStudentBox(1, 32, 16, 1);
    const QString newer = file(QStringLiteral("newer.db"));
    QVERIFY(writeDatabaseFile(newer, version12Schema() + schoolRows(), 13));
    QStringList options{QStringLiteral("--image"), newer};
    if (servesAnother) {
        options << QStringLiteral("--serve") << QStringLiteral("addr2") << QStringLiteral("--adopt")
                << QStringLiteral("takeover");
    }
    QVERIFY(unit->start(options));
    if (servesAnother) {
        QTRY_COMPARE_WITH_TIMEOUT(page(), login()->ui->logoutOtherTeacherPage, PAIRING_WAIT_MS);
        login()->ui->logoutOtherTeacherButton->click();
    }

    // Told, and this computer's teachers offered: the unit serves this
    // computer, whose database stays in use.
    HelpDialogForm* message = window->helpDialogForm;
    QTRY_VERIFY_WITH_TIMEOUT(message->isVisible() &&
                                 message->ui->label_2->text() == QLatin1String(UNUSABLE_TITLE),
                             IMPORT_WAIT_MS);
    QCOMPARE(page(), login()->ui->teacherPage);
    QCOMPARE(teacherNames(), QStringList{QStringLiteral("Default Teacher")});
    message->ui->okButton->click();
    QCOMPARE(page(), login()->ui->teacherPage);
    QVERIFY(!window->unitNamesOtherController);

    // A class taught on it; its changes stay here, and nothing goes over
    // the unit's copy, whatever exports.
    QVERIFY(room::logInByName(*window, QStringLiteral("Default Teacher"),
                              QStringLiteral("Default Class")));
    window->db->addTeacher(QStringLiteral("Mr Taught Here"));
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(window->exportDatabaseToTU());
    const int received = unitCount(QStringLiteral("received"));
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("received")) >= received + 4,
                             PAIRING_WAIT_MS);
    QVERIFY(!window->unitCopySettled);
    QVERIFY(window->exportDatabaseToTU());
    QTest::qWait(1500);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(teacherNames().contains(QStringLiteral("Mr Taught Here")));
    QVERIFY(message->isHidden());
}

QTEST_MAIN(TestLoginUnit)
#include "tst_loginunit.moc"
