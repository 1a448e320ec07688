#include "console/filedialogs.h"
#include "console/settingsmenu.h"
#include "database/probebackupfile.h"
#include "database/replacedatabasefile.h"
#include "link/fileidentity.h"
#include "link/tftppacket.h"
#include "room.h"
#include "screens/confirmfactoryresetform.h"
#include "screens/settingsexpanded.h"
#include "testfiles.h"
#include "ui_confirmfactoryresetform.h"
#include "ui_mainwindow.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "unsentfixture.h"

#include <QCheckBox>

namespace {

constexpr char OTHER_TEACHER[] = "Ms Other Console";
constexpr char UNSENT_TEACHER[] = "Mr Unsent";
// Long enough for several retries at the short interval the cases set.
constexpr int QUIET_MS = 3500;
constexpr int SHORT_RETRY_MS = 1000;

} // namespace

// What keeps anything but this teacher's own work from reaching the unit
// with changes it has not got: a database made anew or put in place by hand,
// demo mode, a unit that serves another console, an import that could not
// put the unit's copy in place, and changes that no caller has exported yet.
// End to end with the simulated unit, in the namespaces of zo-netns-run
// --unit: the window binds UDP 8080 and broadcasts.
class TestUnsentSafety : public QObject, private UnsentFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newDatabaseTakesTheUnitsCopy_data();
    void newDatabaseTakesTheUnitsCopy();
    void databasePutInPlaceByHandIsKept_data();
    void databasePutInPlaceByHandIsKept();
    void demoModeNeverReachesTheUnit_data();
    void demoModeNeverReachesTheUnit();
    void unitServingAnotherConsoleGetsNothing();
    void importWhileTheUnitChangesHands();
    void unitsCopyNotTakenIsNotSentOver_data();
    void unitsCopyNotTakenIsNotSentOver();
    void failedReplacementIsNotCountedTaken_data();
    void failedReplacementIsNotCountedTaken();
    void settingsPanelSendsWhenLeft_data();
    void settingsPanelSendsWhenLeft();
    void retryWaits_data();
    void retryWaits();
    void keptNoticeWaitsItsTurn();

private:
    // The message dialog shows over the login screen on its teacher page.
    bool messageOverLoginScreen() const;
    // A class list of the CSV import's form with one station.
    static QByteArray classList(const QString& name);
};

void TestUnsentSafety::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestUnsentSafety::init()
{
    QVERIFY(setUpUnsent());
}

void TestUnsentSafety::cleanup()
{
    FileDialogs::setHandler(nullptr);
    tearDownUnsent();
}

bool TestUnsentSafety::messageOverLoginScreen() const
{
    const LoginSplashForm* login = window->loginSplashForm;
    const HelpDialogForm* message = window->helpDialogForm;
    if (!login->isVisible() ||
        login->ui->stackedWidget->currentWidget() != login->ui->teacherPage ||
        !message->isVisible()) {
        return false;
    }
    // What the teacher sees at the message's centre is the message.
    const QPoint centre = message->geometry().center();
    QWidget* seen = window->childAt(centre);
    return seen == message || message->isAncestorOf(seen);
}

QByteArray TestUnsentSafety::classList(const QString& name)
{
    QStringList lines{QStringLiteral("Class list,,"), QStringLiteral(",,"),
                      QStringLiteral("Teacher,,"), QStringLiteral(",,")};
    lines << QStringLiteral(",Class name,%1").arg(name) << QStringLiteral(",Type,Music")
          << QStringLiteral(",Split,no") << QStringLiteral(",,,,,,")
          << QStringLiteral("Seat,Port,Name,,Seat,Port,Name")
          << QStringLiteral("a,1,Imported Student,,b,,");
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

void TestUnsentSafety::newDatabaseTakesTheUnitsCopy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("setAside");
    QTest::newRow("a newer program's database") << "newer" << true;
    QTest::newRow("a damaged database") << "damaged" << true;
    QTest::newRow("the database removed") << "removed" << false;
}

void TestUnsentSafety::newDatabaseTakesTheUnitsCopy()
{
    QFETCH(QString, fault);
    QFETCH(bool, setAside);
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));

    // The program ends; at its next start the database cannot be used.
    database = nullptr;
    window.reset();
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    const QString path = databasePath();
    if (fault == QLatin1String("newer")) {
        QVERIFY(setUserVersion(path, 60000));
    } else if (fault == QLatin1String("damaged")) {
        QByteArray bytes = readFile(path);
        QVERIFY(bytes.size() > 100);
        bytes.replace(0, 100, QByteArray(100, 'x'));
        QVERIFY(writeFile(path, bytes));
    } else {
        QVERIFY(TavikDatabase::removeDatabaseFile(path));
    }

    window = std::make_unique<MainWindow>();
    // The new database owes the unit nothing and has had nothing from it.
    QVERIFY(!window->unsentChanges.isUnsent());
    QVERIFY(!window->unsentChanges.exchanged().isKnown());
    window->exportRetryMs = SHORT_RETRY_MS;
    QVERIFY(showWindow());
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QLatin1String(SCHOOL_TEACHER)));
    QTest::qWait(QUIET_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
    QVERIFY(unitTeachers().contains(QLatin1String(SCHOOL_TEACHER)));

    const QStringList discarded = filesLike(QStringLiteral("ondrel-discarded-*.db"));
    if (!setAside) {
        QVERIFY(discarded.isEmpty());
        QVERIFY(window->helpDialogForm->isHidden());
        return;
    }
    // The teacher is told where the old file went, over the login screen.
    QCOMPARE(discarded.size(), 1);
    QTRY_VERIFY(messageShows(QLatin1String(KEPT_TITLE), discarded.first()));
    QVERIFY(messageOverLoginScreen());
    window->helpDialogForm->ui->okButton->click();
    QTest::qWait(2 * PAIRING_TICK_MS);
    QVERIFY(window->helpDialogForm->isHidden());
}

void TestUnsentSafety::databasePutInPlaceByHandIsKept_data()
{
    QTest::addColumn<QString>("how");
    // Another file in its place, byte for byte the same: nothing of it is
    // known to this computer's record any more.
    QTest::newRow("another file moved into its place") << "moved";
    // Another database written over the file (as cp does): the same file,
    // but not as this program left it.
    QTest::newRow("another database copied over it") << "copied";
    // The same, with the engine's log of that database copied beside it:
    // part of what it holds is only in the log.
    QTest::newRow("another database copied over it with its log") << "copied with its log";
}

void TestUnsentSafety::databasePutInPlaceByHandIsKept()
{
    QFETCH(QString, how);
    const QString school = makeSchool();
    const QString byHand =
        makeUnitDatabase(QStringLiteral("Ms By Hand"), QStringLiteral("by-hand.db"));
    QVERIFY(startWithUnit(school));
    QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));
    database = nullptr;
    window.reset();
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));

    const QString path = databasePath();
    const FileIdentity identity = FileIdentity::of(path);
    if (how == QLatin1String("moved")) {
        const QString copy = path + QStringLiteral(".by-hand");
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(moveDatabaseFileOver(copy, path));
    } else if (how == QLatin1String("copied")) {
        QVERIFY(writeFile(path, readFile(byHand)));
        QVERIFY(FileIdentity::of(path) == identity);
    } else {
        // Copied while another program has it open, its last change still
        // in the log.
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("by-hand"));
        other.setDatabaseName(byHand);
        bool copied = other.open();
        {
            QSqlQuery query(other);
            copied =
                copied && query.exec(QStringLiteral("PRAGMA journal_mode = WAL;")) &&
                query.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0;")) &&
                query.exec(
                    QStringLiteral("INSERT INTO teacher (name) VALUES ('Ms In The Log');")) &&
                QFileInfo(byHand + QStringLiteral("-wal")).size() > 0 &&
                writeFile(path, readFile(byHand)) &&
                writeFile(path + QStringLiteral("-wal"), readFile(byHand + QStringLiteral("-wal")));
        }
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("by-hand"));
        QVERIFY(copied);
        QVERIFY(FileIdentity::of(path) == identity);
    }
    const QString keptTeacher = QLatin1String(how == QLatin1String("moved")    ? UNSENT_TEACHER
                                              : how == QLatin1String("copied") ? "Ms By Hand"
                                                                               : "Ms In The Log");

    window = std::make_unique<MainWindow>();
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(!window->unsentChanges.exchanged().isKnown());
    window->exportRetryMs = SHORT_RETRY_MS;
    QVERIFY(showWindow());
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    // Kept in a file, and the unit's copy taken; nothing sent over it.
    QVERIFY(!teacherNames().contains(keptTeacher));
    QCOMPARE(keptFiles().size(), 1);
    QVERIFY(teachersIn(QDir(dataDir()).filePath(keptFiles().first())).contains(keptTeacher));
    QTRY_VERIFY(messageShows(QLatin1String(KEPT_TITLE), keptFiles().first()));
    // The record only lost track: no other computer is named.
    QVERIFY(messageShows(QLatin1String(KEPT_TITLE), QStringLiteral("To be safe")));
    QTest::qWait(QUIET_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
}

void TestUnsentSafety::demoModeNeverReachesTheUnit_data()
{
    QTest::addColumn<bool>("unsentBefore");
    QTest::addColumn<QString>("end");
    QTest::newRow("unsent, Exit Demo Mode") << true << "exit";
    QTest::newRow("unsent, the program ended in demo mode") << true << "quit";
    QTest::newRow("unsent, a factory reset in demo mode") << true << "reset";
    QTest::newRow("nothing unsent, Exit Demo Mode") << false << "exit";
}

void TestUnsentSafety::demoModeNeverReachesTheUnit()
{
    QFETCH(bool, unsentBefore);
    QFETCH(QString, end);
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    if (unsentBefore) {
        QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));
    }
    QVERIFY(unitGoesAway());

    // Demo mode: a teacher added, one deleted.
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->demoModeButton->click();
    QVERIFY(window->demoMode);
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Ms Demo")));
    window->deleteTeacher(room::teacherId(*window->db, QLatin1String(SCHOOL_TEACHER)));
    QVERIFY(window->exportDatabaseToTU());
    QVERIFY(!teacherNames().contains(QLatin1String(SCHOOL_TEACHER)));
    QCOMPARE(window->unsentChanges.isUnsent(), unsentBefore);

    if (end == QLatin1String("exit")) {
        login->ui->exitDemoModeButton->click();
        QVERIFY(!window->demoMode);
    } else if (end == QLatin1String("quit")) {
        database = nullptr;
        window.reset();
        window = std::make_unique<MainWindow>();
        QVERIFY(showWindow());
    } else {
        // From the About page, as the teacher does it; "Success!" first, then
        // where the work of before demo mode went.
        login->ui->aboutButton->click();
        login->ui->factoryResetButton->click();
        ConfirmFactoryResetForm* confirm = login->confirmFactoryResetForm;
        confirm->ui->factoryResetLineEdit->setText(QStringLiteral("YES"));
        confirm->ui->factoryResetButton->click();
        QVERIFY(!window->demoMode);
        QVERIFY(messageShows(QStringLiteral("Success!"), QStringLiteral("reset")));
        window->helpDialogForm->ui->okButton->click();
        if (unsentBefore) {
            QTRY_VERIFY(messageShows(QLatin1String(KEPT_TITLE), QStringLiteral("ondrel-unsent-")));
            window->helpDialogForm->ui->okButton->click();
        }
        login->ui->aboutDoneButton->click();
        QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
    }
    window->exportRetryMs = SHORT_RETRY_MS;
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);

    if (unsentBefore && end != QLatin1String("reset")) {
        // The work of before demo mode goes to the unit, none of demo mode.
        QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
        const QStringList onUnit = unitTeachers();
        QVERIFY2(onUnit.contains(QLatin1String(UNSENT_TEACHER)) &&
                     onUnit.contains(QLatin1String(SCHOOL_TEACHER)) &&
                     !onUnit.contains(QStringLiteral("Ms Demo")),
                 qPrintable(onUnit.join(QLatin1Char(','))));
        QTRY_VERIFY(!window->unsentChanges.isUnsent());
        QVERIFY2(filesLike(QStringLiteral("ondrel-before-demo*")).isEmpty(),
                 qPrintable(filesLike(QStringLiteral("*")).join(QLatin1Char(' '))));
        QVERIFY(keptFiles().isEmpty());
        return;
    }
    // Nothing of demo mode is sent: the unit's copy is taken.
    QTest::qWait(QUIET_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
    QVERIFY(teacherNames().contains(QLatin1String(SCHOOL_TEACHER)));
    QVERIFY(!teacherNames().contains(QStringLiteral("Ms Demo")));
    QVERIFY(filesLike(QStringLiteral("ondrel-before-demo*")).isEmpty());
    if (unsentBefore) {
        // The reset ended demo mode: the work of before it is in a file the
        // restore takes, and the teacher is told where.
        const QStringList kept = keptFiles();
        QCOMPARE(kept.size(), 1);
        const QString keptPath = QDir(dataDir()).filePath(kept.first());
        QVERIFY(probeBackupFile(keptPath));
        QVERIFY(teachersIn(keptPath).contains(QLatin1String(UNSENT_TEACHER)));
        QVERIFY(!teachersIn(keptPath).contains(QStringLiteral("Ms Demo")));
    }
}

void TestUnsentSafety::unitServingAnotherConsoleGetsNothing()
{
    const QString school = makeSchool();
    const QString other = makeUnitDatabase(QLatin1String(OTHER_TEACHER), QStringLiteral("o.db"));
    // The unit keeps serving whom it serves, however long that one is quiet.
    QVERIFY(startWithUnit(school, {QStringLiteral("--controller-timeout"), QStringLiteral("0")}));
    window->exportRetryMs = SHORT_RETRY_MS;
    // A change on its way to the unit, whose file service does not answer
    // for the moment.
    QVERIFY(unit->commandOk(QStringLiteral("loss 100")));
    QVERIFY(addTeacherOnTheLoginScreen(QLatin1String(UNSENT_TEACHER)));
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::DatabaseExport);

    // Another teacher's computer takes the unit over and gives it its copy:
    // the export on its way is given up.
    QVERIFY(unit->commandOk(QStringLiteral("load ") + other));
    QVERIFY(unit->commandOk(QStringLiteral("serve addr2")));
    LoginSplashForm* login = window->loginSplashForm;
    QTRY_COMPARE_WITH_TIMEOUT(login->ui->stackedWidget->currentWidget(),
                              login->ui->logoutOtherTeacherPage, IMPORT_WAIT_MS);
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::None);
    QVERIFY(!window->unitCopySettled);
    // Neither the retry nor a caller's export goes to it, before or after
    // this computer's pairing times out; also while the unit says nothing
    // more on the control link.
    QVERIFY(unit->commandOk(QStringLiteral("silent on")));
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QVERIFY(window->exportDatabaseToTU());
    QVERIFY(window->tavikState.unitAddressValue() != 0);
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() == 0, PAIRING_WAIT_MS);
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTest::qWait(QUIET_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
    QVERIFY(unitTeachers().contains(QLatin1String(OTHER_TEACHER)));
    QVERIFY(window->unsentChanges.isUnsent());

    // This teacher takes the unit back: the import's rule keeps this
    // computer's changes in a file and takes the other console's copy.
    login->ui->logoutOtherTeacherButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QLatin1String(OTHER_TEACHER)));
    QCOMPARE(keptFiles().size(), 1);
    QVERIFY(teachersIn(QDir(dataDir()).filePath(keptFiles().first()))
                .contains(QLatin1String(UNSENT_TEACHER)));
    QTest::qWait(QUIET_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
}

void TestUnsentSafety::importWhileTheUnitChangesHands()
{
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school, {QStringLiteral("--controller-timeout"), QStringLiteral("0")}));
    // An import held up by the link, back on the searching page.
    QVERIFY(unit->commandOk(QStringLiteral("loss 100")));
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->aboutButton->click();
    login->ui->aboutDoneButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer != nullptr, IMPORT_WAIT_MS);
    // The unit serves another computer before the import is through.
    QVERIFY(unit->commandOk(QStringLiteral("serve addr2")));
    QTRY_VERIFY_WITH_TIMEOUT(window->unitNamesOtherController, IMPORT_WAIT_MS);
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer == nullptr, IMPORT_WAIT_MS);
    // The copy it read is not the one to send over: that computer may give
    // the unit its own at any time.
    QVERIFY(!window->unitCopySettled);
}

void TestUnsentSafety::unitsCopyNotTakenIsNotSentOver_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told");
    QTest::newRow("this computer's copy cannot be kept") << "keep"
                                                         << "could not be kept";
    QTest::newRow("the unit's copy cannot be put in place") << "replace"
                                                            << "could not be taken";
}

void TestUnsentSafety::unitsCopyNotTakenIsNotSentOver()
{
    QFETCH(QString, fault);
    QFETCH(QString, told);
    const QString school = makeSchool();
    const QString other = makeUnitDatabase(QLatin1String(OTHER_TEACHER), QStringLiteral("o.db"));
    QVERIFY(startWithUnit(school));
    window->exportRetryMs = SHORT_RETRY_MS;
    QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));
    QVERIFY(unit->commandOk(QStringLiteral("load ") + other));
    const QString obstacle = databaseReplacementPath(databasePath());
    if (fault == QLatin1String("keep")) {
        database->refuseKeptCopy = true;
    } else {
        // The kept copy is written; the unit's cannot be.
        QVERIFY(QDir().mkpath(obstacle + QStringLiteral("/inside")));
    }

    // Back on the searching page, the next confirmation imports the unit's
    // copy again; the file service answers once the import waits.
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->aboutButton->click();
    login->ui->aboutDoneButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer != nullptr, IMPORT_WAIT_MS);
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QTRY_VERIFY_WITH_TIMEOUT(messageShows(QLatin1String(NOTICE_TITLE), told), IMPORT_WAIT_MS);
    // Not taken, not finished, nothing sent over it; this computer's
    // database is in use, whole, and still owes the unit its change.
    QVERIFY(window->importTimer != nullptr);
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
    QVERIFY(teacherNames().contains(QLatin1String(UNSENT_TEACHER)));
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(keptFiles().isEmpty());
    window->helpDialogForm->ui->okButton->click();
    QTest::qWait(QUIET_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
    QVERIFY(keptFiles().isEmpty());

    // The fault goes: the import's next try keeps and takes.
    database->refuseKeptCopy = false;
    QVERIFY(QDir(obstacle).removeRecursively() || !QFileInfo::exists(obstacle));
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QLatin1String(OTHER_TEACHER)));
    QCOMPARE(keptFiles().size(), 1);
    QTRY_VERIFY(messageShows(QLatin1String(KEPT_TITLE), keptFiles().first()));
    QVERIFY(messageOverLoginScreen());
    QCOMPARE(writes(), QStringLiteral("0"));
}

void TestUnsentSafety::failedReplacementIsNotCountedTaken_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("the file cannot be written") << "write";
    QTest::newRow("the unit's copy cannot be opened here") << "open";
}

void TestUnsentSafety::failedReplacementIsNotCountedTaken()
{
    QFETCH(QString, fault);
    const QString school = makeSchool();
    if (fault == QLatin1String("write")) {
        QVERIFY(QDir().mkpath(databaseReplacementPath(databasePath()) + QStringLiteral("/inside")));
    } else {
        QVERIFY(setUserVersion(school, 60000));
    }
    QVERIFY(unit->start({QStringLiteral("--image"), school}));
    // Not taken, and not a finished import either: the teacher is told, the
    // database in use stays, and the record must not say that it is the
    // unit's copy, or a later change would send it over the unit's copy as
    // the newer one.
    QTRY_VERIFY_WITH_TIMEOUT(window->helpDialogForm->isVisible(), IMPORT_WAIT_MS);
    if (fault == QLatin1String("write")) {
        QVERIFY(!importLanded());
    } else {
        // A copy this program cannot use: this computer's teachers are on
        // offer, and the copy is looked at again at the next pairing only.
        QVERIFY(window->importWaitsForPairing);
    }
    QVERIFY(!window->unitCopySettled);
    QVERIFY(!window->databaseSendRule().allows());
    QVERIFY(!teacherNames().contains(QLatin1String(SCHOOL_TEACHER)));
    QVERIFY(!window->unsentChanges.isUnsent());
    QVERIFY(!window->unsentChanges.exchanged().isKnown());
    QVERIFY(!window->unsentChanges.isOwnImage(ImageStamp::of(makeDatabaseImage(readFile(school)))));
}

void TestUnsentSafety::settingsPanelSendsWhenLeft_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("Done") << "Done";
    QTest::newRow("a mode button") << "Practice";
}

void TestUnsentSafety::settingsPanelSendsWhenLeft()
{
    QFETCH(QString, leave);
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    window->exportRetryMs = SHORT_RETRY_MS;
    QVERIFY(room::logIn(*window, 1, 1));
    window->settingsMenu->ui->teacherClassStudentButton->click();
    SettingsExpanded* panel = window->settingsExpanded;
    QVERIFY(panel->isVisible());

    // An edit and a class list: the teacher is still at it, nothing goes.
    panel->ui->oskrenHeadsetCheckBox->click();
    const QString csv = tempPath(QStringLiteral("class.csv"));
    QVERIFY(writeFile(csv, classList(QStringLiteral("Imported Class"))));
    FileDialogs::setHandler([csv](const FileDialogs::Request&) { return csv; });
    panel->ui->csvClassImportButton->click();
    QVERIFY(window->unsentChanges.isUnsent());
    QTest::qWait(QUIET_MS);
    QCOMPARE(writes(), QStringLiteral("0"));

    // Leaving the panel sends one copy that holds both.
    if (leave == QLatin1String("Done")) {
        panel->ui->settingsExpandedDoneButton->click();
    } else {
        window->ui->practiceModeButton->click();
    }
    QVERIFY(panel->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
    QVERIFY(unitColumn(QStringLiteral("SELECT name FROM class;"))
                .contains(QStringLiteral("Imported Class")));
    QCOMPARE(unitColumn(QStringLiteral("SELECT microphone_gain FROM globalsettings;")),
             QStringList{QString::number(int(window->db->getGlobalSettings()))});
    QCOMPARE(window->db->getGlobalSettings(), MIC_GAIN_OTHER_HEADSETS);
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
    QTest::qWait(QUIET_MS);
    QCOMPARE(writes(), QStringLiteral("1"));
}

void TestUnsentSafety::retryWaits_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("nothing in the way: sent again") << "none";
    QTest::newRow("an import pending") << "import";
    QTest::newRow("a firmware update running") << "firmware";
    QTest::newRow("a firmware update just ended") << "settling";
    QTest::newRow("the unit serving another controller") << "another";
    QTest::newRow("the unit's copy not looked at") << "unsettled";
    QTest::newRow("demo mode") << "demo";
    QTest::newRow("a change its caller has not exported") << "unexported";
    QTest::newRow("no unit paired") << "unpaired";
}

void TestUnsentSafety::retryWaits()
{
    QFETCH(QString, blocker);
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    // No pairing tick: this case calls the retry itself.
    window->pairingTimer->stop();
    database->refuseExportCopy = true;
    QVERIFY(addTeacherOnTheLoginScreen(QLatin1String(UNSENT_TEACHER)));
    database->refuseExportCopy = false;
    QTRY_VERIFY(window->helpDialogForm->isVisible());
    window->helpDialogForm->ui->okButton->click();
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(window->unitCopySettled);

    QTimer blockingTimer;
    if (blocker == QLatin1String("import")) {
        window->importTimer = &blockingTimer;
    } else if (blocker == QLatin1String("firmware")) {
        window->firmwareTimer = &blockingTimer;
    } else if (blocker == QLatin1String("settling")) {
        window->firmwareEndedMs = window->pairingClock.now();
    } else if (blocker == QLatin1String("another")) {
        window->unitNamesOtherController = true;
    } else if (blocker == QLatin1String("unsettled")) {
        window->unitCopySettled = false;
    } else if (blocker == QLatin1String("demo")) {
        window->demoMode = true;
    } else if (blocker == QLatin1String("unexported")) {
        window->db->addTeacher(QStringLiteral("Mr Later"));
    } else if (blocker == QLatin1String("unpaired")) {
        window->tavikState.setUnitAddressValue(0);
    }
    // Long past the retry's interval.
    const qint64 attempted = window->pairingClock.now() - 10 * EXPORT_RETRY_MAX_MS;
    window->lastExportAttemptMs = attempted;
    const int copies = database->exportCopies;
    window->retryUnsentExport();
    const bool retried = window->lastExportAttemptMs != attempted;
    window->importTimer = nullptr;
    window->firmwareTimer = nullptr;
    QCOMPARE(retried, blocker == QLatin1String("none"));
    QCOMPARE(database->exportCopies, copies + (retried ? 1 : 0));
    if (retried) {
        QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
    }
}

void TestUnsentSafety::keptNoticeWaitsItsTurn()
{
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    window->tellKeptChanges(QStringLiteral("Kept in"), QStringLiteral("/somewhere/kept.db"));
    QTRY_VERIFY(messageShows(QLatin1String(KEPT_TITLE), QStringLiteral("kept.db")));
    QVERIFY(messageOverLoginScreen());

    // A later message takes the dialog before OK: the notice comes back
    // once that one has been read.
    window->showSimpleDialog(QStringLiteral("Success!"), QStringLiteral("Something else."), [] {});
    QVERIFY(messageShows(QStringLiteral("Success!"), QStringLiteral("Something else.")));
    QTest::qWait(2 * PAIRING_TICK_MS);
    QVERIFY(messageShows(QStringLiteral("Success!"), QStringLiteral("Something else.")));
    window->helpDialogForm->ui->okButton->click();
    QTRY_VERIFY(messageShows(QLatin1String(KEPT_TITLE), QStringLiteral("kept.db")));

    // Read: not shown again.
    window->helpDialogForm->ui->okButton->click();
    QTest::qWait(2 * PAIRING_TICK_MS);
    QVERIFY(window->helpDialogForm->isHidden());
}

QTEST_MAIN(TestUnsentSafety)
#include "tst_unsentsafety.moc"
