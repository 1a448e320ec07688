#include "console/filedialogs.h"
#include "database/probebackupfile.h"
#include "link/fileidentity.h"
#include "room.h"
#include "screens/confirmdatabaserestoreform.h"
#include "testfiles.h"
#include "ui_confirmdatabaserestoreform.h"
#include "unsentfixture.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

constexpr char UNSENT_TEACHER[] = "Mr Unsent";
constexpr char ROAD_TEACHER[] = "Mr Road";
constexpr char UNUSABLE_TITLE[] = "Teacher Unit's Copy Not Used";
// Long enough for the import's retry to have come at least once.
constexpr int QUIET_MS = 6000;
constexpr int SHORT_RETRY_MS = 1000;

} // namespace

// What may go to the Teacher Unit and what may take the place of the
// database, on every road that asks: a caller's export, the retry, the
// restore; a unit copy this program cannot use; a second copy of the program
// started meanwhile; a copy this computer began to send whose end it never
// heard of; a notice that is no longer true; a put-back that failed. End to
// end with the simulated unit, in the namespaces of zo-netns-run --unit: the
// window binds UDP 8080 and broadcasts.
class TestSendAndReplace : public QObject, private UnsentFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendRuleOnEveryRoad_data();
    void sendRuleOnEveryRoad();
    void unusableUnitCopy_data();
    void unusableUnitCopy();
    void secondCopyTouchesNothing();
    void demoClassPairingSettlesNothing();
    void ownCopyWhoseEndWasNotHeard();
    void staleNoticeTakenDown_data();
    void staleNoticeTakenDown();
    void failedPutBackKeepsLaterWork();

private:
    // About, then Done: the searching page, from which the next confirming
    // datagram imports the unit's copy again.
    void lookAtTheUnitsCopyAgain();
    // The unit's status counter `key` as a number.
    int unitCount(const QString& key) { return unit->status(key).toInt(); }
    // Every file of the data directory with its bytes (the database's own
    // log and index aside, which its engine writes while it is open).
    QMap<QString, QByteArray> dataFiles() const;
};

void TestSendAndReplace::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestSendAndReplace::init()
{
    QVERIFY(setUpUnsent());
}

void TestSendAndReplace::cleanup()
{
    FileDialogs::setHandler(nullptr);
    if (window) {
        // Timers a case lent the window are not the window's to delete.
        window->importTimer = nullptr;
        window->firmwareTimer = nullptr;
    }
    tearDownUnsent();
}

void TestSendAndReplace::lookAtTheUnitsCopyAgain()
{
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->aboutButton->click();
    login->ui->aboutDoneButton->click();
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
}

QMap<QString, QByteArray> TestSendAndReplace::dataFiles() const
{
    QMap<QString, QByteArray> files;
    const QDir directory(dataDir());
    for (const QString& name : directory.entryList(QDir::Files | QDir::Hidden)) {
        if (!name.startsWith(QLatin1String("ondrel.db"))) {
            files.insert(name, readFile(directory.filePath(name)));
        }
    }
    return files;
}

void TestSendAndReplace::sendRuleOnEveryRoad_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("blocker");
    const QStringList blockers{QStringLiteral("none"),      QStringLiteral("demo"),
                               QStringLiteral("unpaired"),  QStringLiteral("another"),
                               QStringLiteral("unsettled"), QStringLiteral("import"),
                               QStringLiteral("firmware"),  QStringLiteral("settling")};
    for (const QString& road :
         {QStringLiteral("caller"), QStringLiteral("retry"), QStringLiteral("restore")}) {
        for (const QString& blocker : blockers) {
            QTest::addRow("%s, %s", qPrintable(road), qPrintable(blocker)) << road << blocker;
        }
    }
}

void TestSendAndReplace::sendRuleOnEveryRoad()
{
    QFETCH(QString, road);
    QFETCH(QString, blocker);
    const QString school = makeSchool();
    const QString backup =
        makeUnitDatabase(QLatin1String(ROAD_TEACHER), QStringLiteral("backup.db"));
    QVERIFY(startWithUnit(school));
    // No pairing tick: the case asks for the retry itself, and nothing else
    // comes in between.
    window->pairingTimer->stop();
    QCOMPARE(writes(), QStringLiteral("0"));

    QTimer blockingTimer;
    const quint32 unitAddress = window->tavikState.unitAddressValue();
    const auto block = [&](bool blocked) {
        if (blocker == QLatin1String("demo")) {
            window->demoMode = blocked;
        } else if (blocker == QLatin1String("unpaired")) {
            window->tavikState.setUnitAddressValue(blocked ? 0 : unitAddress);
        } else if (blocker == QLatin1String("another")) {
            window->unitNamesOtherController = blocked;
        } else if (blocker == QLatin1String("unsettled")) {
            window->unitCopySettled = !blocked;
        } else if (blocker == QLatin1String("import")) {
            window->importTimer = blocked ? &blockingTimer : nullptr;
        } else if (blocker == QLatin1String("firmware")) {
            window->firmwareTimer = blocked ? &blockingTimer : nullptr;
        } else if (blocker == QLatin1String("settling")) {
            window->firmwareEndedMs = blocked ? window->pairingClock.now() : 0;
        }
    };
    block(true);

    if (road == QLatin1String("caller")) {
        QVERIFY(addTeacherOnTheLoginScreen(QLatin1String(ROAD_TEACHER)));
    } else if (road == QLatin1String("retry")) {
        // A change that an export tried to send, long enough ago.
        window->db->addTeacher(QLatin1String(ROAD_TEACHER));
        window->changeCountAtLastExport = window->unsentChanges.changeCount();
        window->lastExportAttemptMs = window->pairingClock.now() - 10 * EXPORT_RETRY_MAX_MS;
        window->retryUnsentExport();
    } else {
        FileDialogs::setHandler([backup](const FileDialogs::Request&) { return backup; });
        LoginSplashForm* login = window->loginSplashForm;
        login->ui->aboutButton->click();
        login->ui->systemRestoreButton->click();
        login->confirmDatabaseRestoreForm->ui->restoreButton->click();
        QVERIFY(teacherNames().contains(QLatin1String(ROAD_TEACHER)));
    }
    const bool began = window->tftpTransfer.kind == TftpTransfer::Kind::DatabaseExport;
    QCOMPARE(began, blocker == QLatin1String("none"));
    if (began) {
        QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
        QVERIFY(unitTeachers().contains(QLatin1String(ROAD_TEACHER)));
        return;
    }
    if (blocker == QLatin1String("demo")) {
        // What demo mode changes never reaches the unit.
        QVERIFY(!window->unsentChanges.isUnsent());
        return;
    }
    // Nothing is lost by waiting: once nothing is in the way, the retry
    // sends it.
    QVERIFY(window->unsentChanges.isUnsent());
    block(false);
    window->lastExportAttemptMs = window->pairingClock.now() - 10 * EXPORT_RETRY_MAX_MS;
    window->retryUnsentExport();
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::DatabaseExport);
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
    QVERIFY(unitTeachers().contains(QLatin1String(ROAD_TEACHER)));
}

void TestSendAndReplace::unusableUnitCopy_data()
{
    QTest::addColumn<bool>("older");
    QTest::addColumn<bool>("unsent");
    QTest::newRow("a newer version, nothing unsent") << false << false;
    QTest::newRow("a newer version, a change unsent") << false << true;
    // Of the older version this program converts, but its conversion fails
    // (an index holds the new table's name): opened, it would be thrown
    // away for a new, empty database.
    QTest::newRow("an older version that does not convert, nothing unsent") << true << false;
    QTest::newRow("an older version that does not convert, a change unsent") << true << true;
}

void TestSendAndReplace::unusableUnitCopy()
{
    QFETCH(bool, older);
    QFETCH(bool, unsent);
    const QString school = makeSchool();
    const QString newer = makeUnitDatabase(QStringLiteral("Ms Newer"), QStringLiteral("newer.db"));
    QVERIFY(older ? changeFile(newer, {QStringLiteral("DROP TABLE globalsettings;"),
                                       QStringLiteral("CREATE INDEX globalsettings ON "
                                                      "teacher(name);"),
                                       QStringLiteral("PRAGMA user_version = 11;")})
                  : setUserVersion(newer, 13));
    const QString later =
        makeUnitDatabase(QStringLiteral("Ms Later Copy"), QStringLiteral("later.db"));
    QVERIFY(startWithUnit(school));
    if (unsent) {
        QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));
        // The other console's copy comes first: the retry of the change
        // would otherwise write over it before it is looked at.
        window->exportRetryMs = EXPORT_RETRY_MAX_MS;
        QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    }
    const QStringList teachers = teacherNames();

    // A console of another program gives the unit its copy; this one looks
    // at it at its next import.
    QVERIFY(unit->commandOk(QStringLiteral("load ") + newer));
    lookAtTheUnitsCopyAgain();
    QTRY_VERIFY_WITH_TIMEOUT(
        messageShows(QLatin1String(UNUSABLE_TITLE), QStringLiteral("another version")),
        IMPORT_WAIT_MS);
    QVERIFY(!messageShows(QLatin1String(UNUSABLE_TITLE), QStringLiteral("Another computer")));
    // Nothing taken, the import not finished, nothing sent over it; this
    // computer's teachers offered, as its database stays in use.
    LoginSplashForm* login = window->loginSplashForm;
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->teacherPage);
    QCOMPARE(teacherNames(), teachers);
    QCOMPARE(window->unsentChanges.isUnsent(), unsent);
    QVERIFY(!window->unitCopySettled);
    QVERIFY(keptFiles().isEmpty());
    QVERIFY(filesLike(QStringLiteral("ondrel-discarded-*")).isEmpty());
    window->helpDialogForm->ui->okButton->click();
    // Not asked again every 5 s, and told once.
    const int reads = unitCount(QStringLiteral("reads"));
    QTest::qWait(QUIET_MS);
    QCOMPARE(unitCount(QStringLiteral("reads")), reads);
    QVERIFY(window->helpDialogForm->isHidden());
    QCOMPARE(writes(), QStringLiteral("0"));
    QCOMPARE(unitTeachers().contains(QStringLiteral("Ms Newer")), true);

    // The next pairing looks again, finds the same copy and says nothing
    // more of it.
    QVERIFY(unitGoesAway());
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(unitCount(QStringLiteral("reads")) > reads, PAIRING_WAIT_MS);
    QTest::qWait(2 * PAIRING_TICK_MS);
    QVERIFY(window->helpDialogForm->isHidden());
    QCOMPARE(teacherNames(), teachers);

    // A copy of this version, at the next pairing, is taken as usual.
    QVERIFY(unit->commandOk(QStringLiteral("load ") + later));
    QVERIFY(unitGoesAway());
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), PAIRING_WAIT_MS);
    QVERIFY(teacherNames().contains(QStringLiteral("Ms Later Copy")));
    QCOMPARE(keptFiles().size(), unsent ? 1 : 0);
    QCOMPARE(writes(), QStringLiteral("0"));
}

void TestSendAndReplace::secondCopyTouchesNothing()
{
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));
    QVERIFY(unitGoesAway());
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->demoModeButton->click();
    QVERIFY(window->demoMode);
    QVERIFY(QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("ondrel-before-demo.db"))));
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Demo Only")));
    const QMap<QString, QByteArray> before = dataFiles();
    const FileIdentity database = FileIdentity::of(databasePath());

    // The teacher starts the program again from the launcher.
    const QString home = tempPath(QStringLiteral("second-home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")));
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(qEnvironmentVariable("ZO_APP"), QStringList());
    QVERIFY(second.waitForStarted());
    QVERIFY(QTest::qWaitFor([&second] { return second.state() == QProcess::NotRunning; }, 30000));
    const QString output = QString::fromUtf8(second.readAll());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("is another copy of the application running?")),
             qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("already running")), qPrintable(output));

    // It touched nothing: the database, the record, the kept file, the
    // desktop.
    QCOMPARE(dataFiles(), before);
    QVERIFY(FileIdentity::of(databasePath()) == database);
    QVERIFY(QDir(home + QStringLiteral("/Desktop")).isEmpty());

    // The running copy's Exit Demo Mode finds its database, and nothing of
    // demo mode goes to the unit.
    login->ui->exitDemoModeButton->click();
    QVERIFY(!window->demoMode);
    QVERIFY(!teacherNames().contains(QStringLiteral("Demo Only")));
    window->exportRetryMs = SHORT_RETRY_MS;
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
    const QStringList onUnit = unitTeachers();
    QVERIFY2(onUnit.contains(QLatin1String(UNSENT_TEACHER)) &&
                 !onUnit.contains(QStringLiteral("Demo Only")),
             qPrintable(onUnit.join(QLatin1Char(','))));
}

void TestSendAndReplace::demoClassPairingSettlesNothing()
{
    const QString school = makeSchool();
    const QString other =
        makeUnitDatabase(QStringLiteral("Ms Other Console"), QStringLiteral("other.db"));
    QVERIFY(startWithUnit(school));
    QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));
    QVERIFY(unitGoesAway());
    // Demo mode, in a class; meanwhile another console gives the unit its
    // copy, and the unit comes back while the demo class runs.
    window->loginSplashForm->ui->demoModeButton->click();
    QVERIFY(room::logIn(*window, 1, 1));
    QVERIFY(unit->commandOk(QStringLiteral("load ") + other));
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() != 0, PAIRING_WAIT_MS);
    QTest::qWait(4 * PAIRING_TICK_MS);
    // A demo class is no teacher's work: the unit's copy counts as not
    // looked at.
    QVERIFY(!window->unitCopySettled);

    // Demo mode ends: the unit's copy is looked at before anything goes, and
    // it is another console's.
    window->exportRetryMs = SHORT_RETRY_MS;
    window->logoutTeacher();
    window->loginSplashForm->ui->exitDemoModeButton->click();
    QVERIFY(!window->demoMode);
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QStringLiteral("Ms Other Console")));
    QCOMPARE(keptFiles().size(), 1);
    QVERIFY(teachersIn(QDir(dataDir()).filePath(keptFiles().first()))
                .contains(QLatin1String(UNSENT_TEACHER)));
    QTest::qWait(2 * PAIRING_TICK_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
}

void TestSendAndReplace::ownCopyWhoseEndWasNotHeard()
{
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));

    // Export A: the unit keeps it whole, but its last acknowledgement is
    // lost, and so is every later packet of the unit's.
    window->db->addTeacher(QStringLiteral("Mr A"));
    const QString probe = tempPath(QStringLiteral("probe.db"));
    QVERIFY(window->db->backupDatabaseToFile(probe));
    const qint64 imageBlocks = (QFileInfo(probe).size() + 8 + 511) / 512;
    QVERIFY(unit->commandOk(QStringLiteral("drop-send %1").arg(imageBlocks + 1)));
    QVERIFY(window->exportDatabaseToTU());
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
    QVERIFY(unit->commandOk(QStringLiteral("loss 100,0")));
    // The console has not heard the end of A.
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::DatabaseExport);

    // The teacher's next change begins export B, in A's place; B fails.
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr B")));
    QTRY_VERIFY_WITH_TIMEOUT(messageShows(QLatin1String(NOTICE_TITLE), QStringLiteral("answer")),
                             GIVE_UP_WAIT_MS);
    window->helpDialogForm->ui->okButton->click();
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(unitTeachers().contains(QStringLiteral("Mr A")));

    // The next import finds A: this computer's own copy, which its
    // database holds, and more. Kept in use and sent; nobody else named.
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    lookAtTheUnitsCopyAgain();
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QStringLiteral("Mr B")));
    QVERIFY(keptFiles().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("2"), IMPORT_WAIT_MS);
    QVERIFY(unitTeachers().contains(QStringLiteral("Mr B")));
    QTest::qWait(2 * PAIRING_TICK_MS);
    QVERIFY(!messageShows(QLatin1String(KEPT_TITLE), QString()));
}

void TestSendAndReplace::staleNoticeTakenDown_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::newRow("the notice on the screen") << true;
    QTest::newRow("the notice waiting its turn") << false;
}

void TestSendAndReplace::staleNoticeTakenDown()
{
    QFETCH(bool, onScreen);
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    QVERIFY(unit->commandOk(QStringLiteral("loss 100")));
    if (!onScreen) {
        // Another message is up: the notice waits for its OK.
        window->showSimpleDialog(QStringLiteral("Success!"), QStringLiteral("Something else."),
                                 [] {});
    }
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr Late")));
    QTRY_VERIFY_WITH_TIMEOUT(window->pendingExportNotices != 0 || window->troubleOnScreen != 0,
                             GIVE_UP_WAIT_MS);
    if (onScreen) {
        QTRY_VERIFY(messageShows(QLatin1String(NOTICE_TITLE), QStringLiteral("does not answer")));
    }

    // The link comes back within the pairing's 20 s: the change reaches the
    // unit, and the notice that said it had not is no longer shown.
    window->exportRetryMs = SHORT_RETRY_MS;
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), RESEND_WAIT_MS);
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
    if (onScreen) {
        QTRY_VERIFY(window->helpDialogForm->isHidden());
    } else {
        QVERIFY(messageShows(QStringLiteral("Success!"), QStringLiteral("Something else.")));
        window->helpDialogForm->ui->okButton->click();
    }
    // Nor after the next login.
    QVERIFY(room::logIn(*window, 1, 1));
    QTest::qWait(2 * PAIRING_TICK_MS);
    QVERIFY(window->helpDialogForm->isHidden());
}

void TestSendAndReplace::failedPutBackKeepsLaterWork()
{
    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));
    QVERIFY(unitGoesAway());
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->demoModeButton->click();
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Demo Only")));
    // The kept database is damaged meanwhile (in place: the same file).
    const QString kept = QDir(dataDir()).filePath(QStringLiteral("ondrel-before-demo.db"));
    {
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(1024, 'x')), qint64(1024));
    }

    login->ui->exitDemoModeButton->click();
    QTRY_VERIFY(messageShows(QLatin1String(KEPT_TITLE), QStringLiteral("could not be put back")));
    window->helpDialogForm->ui->okButton->click();
    QVERIFY(!QFileInfo::exists(kept));
    QCOMPARE(keptFiles().size(), 1);
    // The teacher works on, then the program ends and starts again.
    window->addTeacher(QStringLiteral("Mr Later"));
    database = nullptr;
    window.reset();
    window = std::make_unique<MainWindow>();
    QVERIFY(showWindow());
    QVERIFY(teacherNames().contains(QStringLiteral("Mr Later")));
    QVERIFY(window->unsentChanges.isUnsent());

    // The database in use held what demo mode changed: never sent as it is.
    // It is kept, with the later work, and the unit's copy taken.
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QLatin1String(SCHOOL_TEACHER)));
    QCOMPARE(keptFiles().size(), 2);
    bool laterKept = false;
    for (const QString& name : keptFiles()) {
        laterKept = laterKept ||
                    teachersIn(QDir(dataDir()).filePath(name)).contains(QStringLiteral("Mr Later"));
    }
    QVERIFY(laterKept);
    QTest::qWait(2 * PAIRING_TICK_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
}

QTEST_MAIN(TestSendAndReplace)
#include "tst_sendandreplace.moc"
