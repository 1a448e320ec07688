#include "link/unsentchanges.h"
#include "readonlyfile.h"
#include "screens/confirmfactoryresetform.h"
#include "ui_confirmfactoryresetform.h"
#include "unsentfixture.h"

#include <QRegularExpression>
#include <QtTest>

// The program stopped (as by a kill or a power cut) before each file step of
// the two roads that keep this computer's unsent work in a file of its own
// while another database takes the place of the one in use: an import of the
// unit's copy of another computer, and a factory reset in demo mode. The next
// start names the file that holds the work, and that file holds it; no
// notice names a file that does not. Pairs for real with the simulated unit.
class TestStoppedSteps : public QObject, public UnsentFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importStoppedAtEachStep_data();
    void importStoppedAtEachStep();
    void importWithARecordThatCannotBeWritten();
    void demoResetStoppedAtEachStep_data();
    void demoResetStoppedAtEachStep();

private:
    // The window is gone as a kill ends it: nothing more of the record is
    // written, and the next start is a new window over the same files.
    void killAndStart();
    // The file that the notice on the screen names as holding the work;
    // empty when none shows.
    QString namedFile() const;
    // Sets the window's steps to stop before `stop`; `stopped` is set then.
    void stopBefore(const QString& stop, bool* stopped);
    // Paired with the unit, a change made that it did not get, and then
    // another console's copy exported to it; false when any of it failed.
    bool changeUnsentAndAnotherConsolesCopy();
};

namespace {

constexpr char UNSENT_TEACHER[] = "Mr Unsent";
constexpr char OTHER_TEACHER[] = "Ms Other";
constexpr char DEMO_TEACHER[] = "Ms Demo";
// Long enough for a notice or a transfer that should not come to show.
constexpr int QUIET_MS = 3500;

} // namespace

void TestStoppedSteps::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestStoppedSteps::init()
{
    QVERIFY(setUpUnsent());
}

void TestStoppedSteps::cleanup()
{
    tearDownUnsent();
}

void TestStoppedSteps::killAndStart()
{
    // Its record kept in memory from here on: the teardown that a kill
    // skips writes nothing the next start reads.
    window->unsentChanges = UnsentChanges();
    window->fileStepProceed = nullptr;
    database = nullptr;
    window.reset();
    // A stopped factory reset asks the program to quit, which a kill would
    // have made moot; the asking is undone for the next start's event loops.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    window = std::make_unique<MainWindow>();
    QVERIFY(showWindow());
}

QString TestStoppedSteps::namedFile() const
{
    if (!window->helpDialogForm->isVisible() ||
        window->helpDialogForm->ui->label_2->text() != QLatin1String(KEPT_TITLE)) {
        return QString();
    }
    QString text = window->helpDialogForm->ui->helpLabel->text();
    text.remove(QChar(0x200b));
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("ondrel-[a-z]+-[0-9-]+\\.db")).match(text);
    return name.hasMatch() ? QDir(dataDir()).filePath(name.captured()) : QString();
}

void TestStoppedSteps::stopBefore(const QString& stop, bool* stopped)
{
    window->fileStepProceed = [stop, stopped](const char* step) {
        if (stop == QLatin1String(step)) {
            *stopped = true;
            return false;
        }
        return true;
    };
}

bool TestStoppedSteps::changeUnsentAndAnotherConsolesCopy()
{
    const QString school = makeSchool();
    const QString other =
        makeUnitDatabase(QLatin1String(OTHER_TEACHER), QStringLiteral("other.db"));
    return startWithUnit(school) && makeUnsentChange(QLatin1String(UNSENT_TEACHER)) &&
           unit->commandOk(QStringLiteral("load ") + other) &&
           unit->commandOk(QStringLiteral("loss 0"));
}

void TestStoppedSteps::importStoppedAtEachStep_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<int>("keptFilesAfter");

    // Before the copy is made, before the record names it: the database in
    // use still holds the work, and the next import keeps it anew.
    QTest::newRow("before the keep") << "keep" << 1;
    QTest::newRow("before the record names the kept file") << "note" << 2;
    // Named, the unit's copy not moved yet: the kept copy goes, as the work
    // is still in the database in use; the next import keeps it anew.
    QTest::newRow("before the move") << "move" << 1;
    // The unit's copy in place: the start names the file kept before.
    QTest::newRow("before the opening") << "open" << 1;
    QTest::newRow("before the record's last word") << "record" << 1;
    QTest::newRow("not stopped") << "" << 1;
}

void TestStoppedSteps::importStoppedAtEachStep()
{
    QFETCH(QString, stop);
    QFETCH(int, keptFilesAfter);

    QVERIFY(changeUnsentAndAnotherConsolesCopy());
    // This console is quit as usual.
    database = nullptr;
    window.reset();

    window = std::make_unique<MainWindow>();
    bool stopped = false;
    if (!stop.isEmpty()) {
        stopBefore(stop, &stopped);
    }
    QVERIFY(showWindow());
    if (!stop.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(stopped, IMPORT_WAIT_MS);
        killAndStart();
    }

    // The unit's copy is in use, and the teacher is told where the work is.
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!namedFile().isEmpty(), IMPORT_WAIT_MS);
    const QString named = namedFile();
    QVERIFY2(teachersIn(named).contains(QLatin1String(UNSENT_TEACHER)), qPrintable(named));
    QVERIFY(messageShows(QLatin1String(KEPT_TITLE), QStringLiteral("Another computer's copy")));
    QVERIFY(teacherNames().contains(QLatin1String(OTHER_TEACHER)));
    QVERIFY(!teacherNames().contains(QLatin1String(UNSENT_TEACHER)));
    QCOMPARE(keptFiles().size(), keptFilesAfter);
    window->helpDialogForm->ui->okButton->click();
    // Told once; the unit's copy is not sent over, and nothing is unsent.
    QTest::qWait(QUIET_MS);
    QVERIFY(namedFile().isEmpty());
    QCOMPARE(writes(), QStringLiteral("0"));
    QVERIFY(!window->unsentChanges.isUnsent());
    QVERIFY(filesLike(QStringLiteral("ondrel.db.import")).isEmpty() || stop == "move");
}

void TestStoppedSteps::importWithARecordThatCannotBeWritten()
{
    QVERIFY(changeUnsentAndAnotherConsolesCopy());

    // The record says the change is unsent, and can say nothing more: the
    // import must not move the unit's copy in while the record cannot name
    // the file that would then hold the change. Stopped after the move, the
    // next start would take the unit's copy for this computer's changes.
    auto locked = std::make_unique<ReadOnlyFile>(window->unsentChanges.path());
    QVERIFY2(locked->isReadOnly(), qPrintable(locked->failure()));
    bool stopped = false;
    stopBefore(QStringLiteral("open"), &stopped);
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->aboutButton->click();
    login->ui->aboutDoneButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        stopped || messageShows(QLatin1String(NOTICE_TITLE), QStringLiteral("not taken yet")),
        IMPORT_WAIT_MS);
    QVERIFY(!stopped);
    QVERIFY(teacherNames().contains(QLatin1String(UNSENT_TEACHER)));
    QVERIFY(keptFiles().isEmpty());

    // Stopped here all the same, and started again once the record can be
    // written: the change is kept and named at the next import.
    locked.reset();
    killAndStart();
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!namedFile().isEmpty(), IMPORT_WAIT_MS);
    QVERIFY2(teachersIn(namedFile()).contains(QLatin1String(UNSENT_TEACHER)),
             qPrintable(namedFile()));
    QVERIFY(teacherNames().contains(QLatin1String(OTHER_TEACHER)));
}

void TestStoppedSteps::demoResetStoppedAtEachStep_data()
{
    QTest::addColumn<QString>("stop");
    // Where the work of before demo mode is after the next start: back in
    // the database in use, or in the file that the notice names.
    QTest::addColumn<bool>("backInUse");

    // Nothing moved yet: the start puts the kept database back.
    QTest::newRow("before the kept database goes aside") << "aside" << true;
    QTest::newRow("before the reset") << "reset" << false;
    // The new database begun, without a table yet: it holds nothing, and no
    // notice names it.
    QTest::newRow("within the reset") << "within" << false;
    QTest::newRow("before the record") << "record" << false;
    QTest::newRow("not stopped") << "" << false;
}

void TestStoppedSteps::demoResetStoppedAtEachStep()
{
    QFETCH(QString, stop);
    QFETCH(bool, backInUse);

    const QString school = makeSchool();
    QVERIFY(startWithUnit(school));
    QVERIFY(makeUnsentChange(QLatin1String(UNSENT_TEACHER)));
    QVERIFY(unitGoesAway());
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->demoModeButton->click();
    QVERIFY(window->demoMode);
    QVERIFY(addTeacherOnTheLoginScreen(QLatin1String(DEMO_TEACHER)));

    bool stopped = false;
    if (stop == QLatin1String("within")) {
        database->cutFactoryReset = true;
    } else if (!stop.isEmpty()) {
        stopBefore(stop, &stopped);
    }
    login->ui->aboutButton->click();
    login->ui->factoryResetButton->click();
    ConfirmFactoryResetForm* confirm = login->confirmFactoryResetForm;
    confirm->ui->factoryResetLineEdit->setText(QStringLiteral("YES"));
    confirm->ui->factoryResetButton->click();
    if (stop == QLatin1String("within")) {
        QVERIFY(!database->cutFactoryReset);
    } else if (!stop.isEmpty()) {
        QVERIFY(stopped);
    }
    if (!stop.isEmpty()) {
        killAndStart();
    } else {
        QVERIFY(messageShows(QStringLiteral("Success!"), QStringLiteral("reset")));
        window->helpDialogForm->ui->okButton->click();
    }

    if (backInUse) {
        QVERIFY(teacherNames().contains(QLatin1String(UNSENT_TEACHER)));
        QVERIFY(!teacherNames().contains(QLatin1String(DEMO_TEACHER)));
        QVERIFY(window->unsentChanges.isUnsent());
    } else {
        // Named, and there.
        QTRY_VERIFY_WITH_TIMEOUT(!namedFile().isEmpty(), IMPORT_WAIT_MS);
        const QString named = namedFile();
        const QStringList held = teachersIn(named);
        QVERIFY2(held.contains(QLatin1String(UNSENT_TEACHER)), qPrintable(named));
        QVERIFY2(!held.contains(QLatin1String(DEMO_TEACHER)), qPrintable(named));
        window->helpDialogForm->ui->okButton->click();
    }
    // No other file is named as holding the work, and none that holds no
    // school is kept.
    QTest::qWait(QUIET_MS);
    QVERIFY(namedFile().isEmpty());
    QVERIFY2(filesLike(QStringLiteral("ondrel-discarded-*")).isEmpty(),
             qPrintable(filesLike(QStringLiteral("*")).join(QLatin1Char(' '))));
}

QTEST_MAIN(TestStoppedSteps)
#include "tst_stoppedsteps.moc"
