#include "console/helpdialogform.h"
#include "console/settingsmenu.h"
#include "database/probebackupfile.h"
#include "room.h"
#include "screens/settingsexpanded.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "unsentfixture.h"

#include <QCheckBox>
#include <QSignalSpy>

// Changes that the Teacher Unit has not got, end to end with the simulated
// unit: what a dropped link, a quit, a refused copy and another console's
// export do to them. Runs in the namespaces of zo-netns-run --unit, pairing
// for real: the window binds UDP 8080 and broadcasts.
class TestUnsentChanges : public QObject, private UnsentFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linkDropDuringExport();
    void restartWithUnsentChanges_data();
    void restartWithUnsentChanges();
    void newPairingWaitsForTheUnitsCopy();
    void changeDuringTheTransferWaitsForItsCaller();
    void retriesResumeAfterAPairingInClass();
    void refusedCopyToldOnce();
    void refusedCopyKeepsThePanelsMark();
    void noticeNoLongerTrue_data();
    void noticeNoLongerTrue();

private:
    void verifyNotice(const QString& cause) const;
};

void TestUnsentChanges::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestUnsentChanges::init()
{
    QVERIFY(setUpUnsent());
}

void TestUnsentChanges::cleanup()
{
    tearDownUnsent();
}

void TestUnsentChanges::verifyNotice(const QString& cause) const
{
    HelpDialogForm* message = window->helpDialogForm;
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QLatin1String(NOTICE_TITLE));
    QVERIFY2(message->ui->helpLabel->text().contains(cause),
             qPrintable(message->ui->helpLabel->text()));
    QVERIFY(message->ui->helpLabel->text().contains(QStringLiteral("saved on this computer")));
}

void TestUnsentChanges::linkDropDuringExport()
{
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    QVERIFY(!school.isEmpty());
    // A console's first start owes the unit nothing: its database is the
    // built-in one until the unit's copy comes.
    QVERIFY(!window->unsentChanges.isUnsent());
    QVERIFY(startWithUnit(school));
    QVERIFY(teacherNames().contains(QStringLiteral("Ms Unit")));
    QVERIFY(!window->unsentChanges.isUnsent());
    QVERIFY(window->unsentChanges.exchanged().isKnown());

    // The unit stops answering: a cable pulled.
    QVERIFY(unit->commandOk(QStringLiteral("silent on")));
    QVERIFY(unit->commandOk(QStringLiteral("loss 100")));
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr New")));
    QVERIFY(window->unsentChanges.isUnsent());

    // The export is given up, and the teacher told, once.
    QTRY_VERIFY_WITH_TIMEOUT(window->helpDialogForm->isVisible(), GIVE_UP_WAIT_MS);
    verifyNotice(QStringLiteral("does not answer"));
    window->helpDialogForm->ui->okButton->click();
    // Then the pairing times out: the searching page.
    QTRY_COMPARE_WITH_TIMEOUT(window->loginSplashForm->ui->stackedWidget->currentWidget(),
                              window->loginSplashForm->ui->connectPage, PAIRING_WAIT_MS);
    QVERIFY(window->helpDialogForm->isHidden());
    QCOMPARE(writes(), QStringLiteral("0"));

    // The unit answers again: the console pairs, finds the unit's copy as it
    // left it, keeps its own newer database and sends it.
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
    QVERIFY(unitTeachers().contains(QStringLiteral("Mr New")));
    QVERIFY(teacherNames().contains(QStringLiteral("Mr New")));
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
    QVERIFY(keptFiles().isEmpty());
    QVERIFY(window->helpDialogForm->isHidden());
}

void TestUnsentChanges::restartWithUnsentChanges_data()
{
    QTest::addColumn<bool>("otherConsole");
    QTest::newRow("the unit's copy as this computer left it") << false;
    QTest::newRow("another console exported meanwhile") << true;
}

void TestUnsentChanges::restartWithUnsentChanges()
{
    QFETCH(bool, otherConsole);
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    const QString other =
        makeUnitDatabase(QStringLiteral("Ms Other Console"), QStringLiteral("other.db"));
    QVERIFY(!school.isEmpty() && !other.isEmpty());
    QVERIFY(startWithUnit(school));

    // The file service falls silent; the teacher adds a teacher, and the
    // program ends while the export still waits for its answer.
    QVERIFY(unit->commandOk(QStringLiteral("loss 100")));
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr Unsent")));
    QCOMPARE(window->tftpTransfer.kind, TftpTransfer::Kind::DatabaseExport);
    window.reset();
    if (otherConsole) {
        QVERIFY(unit->commandOk(QStringLiteral("load ") + other));
    }
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));

    // The next start, on the same data directory.
    window = std::make_unique<MainWindow>();
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(showWindow());
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);

    if (!otherConsole) {
        // This computer's database is the newer one: kept, and sent.
        QVERIFY(teacherNames().contains(QStringLiteral("Mr Unsent")));
        QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
        QVERIFY(unitTeachers().contains(QStringLiteral("Mr Unsent")));
        QTRY_VERIFY(!window->unsentChanges.isUnsent());
        QVERIFY(keptFiles().isEmpty());
        QVERIFY(window->helpDialogForm->isHidden());
        return;
    }

    // The unit's copy is the lab's: taken, but this computer's changes are
    // kept first in a file that the restore accepts, and the teacher is told
    // where.
    QVERIFY(teacherNames().contains(QStringLiteral("Ms Other Console")));
    QVERIFY(!teacherNames().contains(QStringLiteral("Mr Unsent")));
    const QStringList kept = keptFiles();
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QDir(dataDir()).filePath(kept.first());
    QVERIFY(probeBackupFile(keptPath));
    QVERIFY(teachersIn(keptPath).contains(QStringLiteral("Mr Unsent")));
    HelpDialogForm* message = window->helpDialogForm;
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QLatin1String(KEPT_TITLE));
    QString shown = message->ui->helpLabel->text();
    shown.remove(QChar(0x200b));
    QVERIFY2(shown.contains(QDir::toNativeSeparators(keptPath)), qPrintable(shown));
    QCOMPARE(message->ui->helpLabel->textFormat(), Qt::PlainText);
    QVERIFY(!window->unsentChanges.isUnsent());
    // Nothing of this computer's went over the other console's copy.
    QTest::qWait(2 * PAIRING_TICK_MS);
    QCOMPARE(writes(), QStringLiteral("0"));
    QVERIFY(unitTeachers().contains(QStringLiteral("Ms Other Console")));
}

void TestUnsentChanges::newPairingWaitsForTheUnitsCopy()
{
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    const QString other =
        makeUnitDatabase(QStringLiteral("Ms Other Console"), QStringLiteral("other.db"));
    QVERIFY(startWithUnit(school));
    window->exportRetryMs = 1000;

    // The unit falls silent with a change on its way; the pairing times out.
    QVERIFY(unit->commandOk(QStringLiteral("silent on")));
    QVERIFY(unit->commandOk(QStringLiteral("loss 100")));
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr Away")));
    LoginSplashForm* login = window->loginSplashForm;
    QTRY_COMPARE_WITH_TIMEOUT(login->ui->stackedWidget->currentWidget(), login->ui->connectPage,
                              PAIRING_WAIT_MS);
    QTRY_VERIFY(window->helpDialogForm->isVisible());
    window->helpDialogForm->ui->okButton->click();

    // Meanwhile another console has given the unit its database. It comes
    // back while the teacher reads the About page, where no import starts:
    // this computer's changes must not go over the unit's copy before that
    // copy has been looked at.
    login->ui->aboutButton->click();
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->aboutPage);
    QVERIFY(unit->commandOk(QStringLiteral("load ") + other));
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() != 0, IMPORT_WAIT_MS);
    QTest::qWait(3 * window->exportRetryMs);
    QCOMPARE(writes(), QStringLiteral("0"));
    QVERIFY(window->unsentChanges.isUnsent());

    // Back on the searching page the import comes: the other console's copy
    // is taken, this computer's changes kept in a file.
    login->ui->aboutDoneButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QStringLiteral("Ms Other Console")));
    QCOMPARE(keptFiles().size(), 1);
    QCOMPARE(writes(), QStringLiteral("0"));
}

void TestUnsentChanges::changeDuringTheTransferWaitsForItsCaller()
{
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    QVERIFY(startWithUnit(school));
    window->exportRetryMs = 1000;
    // The unit's ACK 3 is lost: the export pauses there until it sends
    // block 4 again.
    QVERIFY(unit->commandOk(QStringLiteral("drop-send 4")));
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr Early")));
    QTRY_COMPARE(window->tftpTransfer.lastBlockSent(), quint16(3));
    // Stored while the copy is on its way, by a caller that exports later
    // (as the settings panel does when it is left): not in that copy.
    window->db->addTeacher(QStringLiteral("Mr Late"));

    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
    QVERIFY(!unitTeachers().contains(QStringLiteral("Mr Late")));
    // That export does not clear what came after its copy; no retry sends it
    // before its caller does.
    QVERIFY(window->unsentChanges.isUnsent());
    QTest::qWait(3 * window->exportRetryMs);
    QCOMPARE(writes(), QStringLiteral("1"));
    QVERIFY(window->exportDatabaseToTU());
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("2"), IMPORT_WAIT_MS);
    QVERIFY(unitTeachers().contains(QStringLiteral("Mr Late")));
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
}

void TestUnsentChanges::retriesResumeAfterAPairingInClass()
{
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    QVERIFY(startWithUnit(school));
    window->exportRetryMs = 1000;
    QVERIFY(room::logIn(*window, 1, 1));
    QVERIFY(window->loginSplashForm->isHidden());
    // A change that could not be copied for the unit.
    database->refuseExportCopy = true;
    window->db->updateGlobalSettings(MIC_GAIN_OTHER_HEADSETS);
    QVERIFY(!window->exportDatabaseToTU());
    QVERIFY(window->unsentChanges.isUnsent());

    // Another control application says it has taken the unit; this one
    // lets go, and pairs again at once when the unit still names it. No
    // import comes over a class in use, so the database here stays the one
    // the unit is to get, and the retries go on.
    // The time it goes unpaired can be as short as one answer of the unit:
    // what shows it is the record it broadcasts meanwhile.
    const int broadcasts = unit->status(QStringLiteral("broadcast")).toInt();
    QVERIFY(unit->commandOk(QStringLiteral("send-record kind=1 takeover=1")));
    QTRY_VERIFY_WITH_TIMEOUT(unit->status(QStringLiteral("broadcast")).toInt() > broadcasts,
                             IMPORT_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() != 0, IMPORT_WAIT_MS);
    database->refuseExportCopy = false;
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), RESEND_WAIT_MS);
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
}

void TestUnsentChanges::refusedCopyToldOnce()
{
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    QVERIFY(startWithUnit(school));
    QSignalSpy exported(window.get(), &MainWindow::databaseExported);
    window->exportRetryMs = 1000;

    database->refuseExportCopy = true;
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr First")));
    verifyNotice(QStringLiteral("could not be made"));
    QCOMPARE(exported.count(), 0);
    window->helpDialogForm->ui->okButton->click();
    // The same cause again: not told again.
    const int copies = database->exportCopies;
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr Second")));
    QVERIFY(database->exportCopies > copies);
    QTest::qWait(100);
    QVERIFY(window->helpDialogForm->isHidden());
    QVERIFY(window->unsentChanges.isUnsent());

    // The cause goes away: both teachers reach the unit by themselves.
    database->refuseExportCopy = false;
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), RESEND_WAIT_MS);
    const QStringList onUnit = unitTeachers();
    QVERIFY2(onUnit.contains(QStringLiteral("Mr First")) &&
                 onUnit.contains(QStringLiteral("Mr Second")),
             qPrintable(onUnit.join(QLatin1Char(','))));
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
    QCOMPARE(exported.count(), 1);

    // After an export went through, the same cause is told again.
    database->refuseExportCopy = true;
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr Third")));
    verifyNotice(QStringLiteral("could not be made"));
}

void TestUnsentChanges::refusedCopyKeepsThePanelsMark()
{
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    QVERIFY(startWithUnit(school));
    // No retries in this case: it counts the copies that the panel asks for.
    window->unitCopySettled = false;
    QVERIFY(room::logIn(*window, 1, 1));
    window->settingsMenu->ui->teacherClassStudentButton->click();
    SettingsExpanded* panel = window->settingsExpanded;
    QVERIFY(panel->isVisible());

    // A change in the panel, then an export (any caller's) that is refused:
    // the change is still to be sent when the panel is left.
    panel->ui->oskrenHeadsetCheckBox->click();
    database->refuseExportCopy = true;
    QVERIFY(!window->exportDatabaseToTU());
    QTRY_VERIFY(window->helpDialogForm->isVisible());
    window->helpDialogForm->ui->okButton->click();
    const int copies = database->exportCopies;
    database->refuseExportCopy = false;
    window->hideCurrentDialog();
    QVERIFY(panel->isHidden());
    QTRY_COMPARE(database->exportCopies, copies + 1);
    QTRY_COMPARE_WITH_TIMEOUT(writes(), QStringLiteral("1"), IMPORT_WAIT_MS);
}

void TestUnsentChanges::noticeNoLongerTrue_data()
{
    // How the unit comes back after a change it did not get: under another
    // console, which this teacher takes it back from, or silent for a while
    // and back with another console's copy.
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("the unit taken over meanwhile") << true;
    QTest::newRow("the unit back with another console's copy") << false;
}

void TestUnsentChanges::noticeNoLongerTrue()
{
    QFETCH(bool, takenOver);
    const QString school = makeSchool();
    const QString other =
        makeUnitDatabase(QStringLiteral("Ms Other Console"), QStringLiteral("other.db"));
    QVERIFY(startWithUnit(school, {QStringLiteral("--controller-timeout"), QStringLiteral("0")}));
    // A change while the unit does not answer: "sent by itself".
    QVERIFY(unit->commandOk(QStringLiteral("loss 100")));
    QVERIFY(addTeacherOnTheLoginScreen(QStringLiteral("Mr Unsent")));
    QTRY_VERIFY_WITH_TIMEOUT(
        messageShows(QLatin1String(NOTICE_TITLE), QStringLiteral("sent by itself")),
        GIVE_UP_WAIT_MS);

    LoginSplashForm* login = window->loginSplashForm;
    QVERIFY(unit->commandOk(QStringLiteral("load ") + other));
    if (takenOver) {
        // Another console gives the unit its copy and serves the class: the
        // change is not sent by itself any more, whatever the next pairing
        // decides.
        QVERIFY(unit->commandOk(QStringLiteral("serve addr2")));
        QTRY_COMPARE_WITH_TIMEOUT(login->ui->stackedWidget->currentWidget(),
                                  login->ui->logoutOtherTeacherPage, IMPORT_WAIT_MS);
        QTRY_VERIFY(window->helpDialogForm->isHidden());
        QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
        login->ui->logoutOtherTeacherButton->click();
    } else {
        QVERIFY(unitGoesAway());
        QVERIFY(messageShows(QLatin1String(NOTICE_TITLE), QStringLiteral("sent by itself")));
        QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
        QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    }

    // The import keeps the change in a file: that is what shows, at once,
    // above the login screen.
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), PAIRING_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(
        messageShows(QLatin1String(KEPT_TITLE), QStringLiteral("ondrel-unsent-")), 3000);
    const QPoint centre = window->helpDialogForm->geometry().center();
    QWidget* seen = window->childAt(centre);
    QVERIFY(seen == window->helpDialogForm || window->helpDialogForm->isAncestorOf(seen));
    window->helpDialogForm->ui->okButton->click();

    // The stale notice never comes back: not on the login screen, not in a
    // class, not after it.
    const auto staleNever = [this](int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            if (messageShows(QLatin1String(NOTICE_TITLE), QStringLiteral("by itself"))) {
                return false;
            }
            QTest::qWait(100);
        }
        return true;
    };
    QVERIFY(staleNever(1500));
    QVERIFY(room::logIn(*window, 1, 1));
    QVERIFY(staleNever(1500));
    window->logoutTeacher();
    QVERIFY(staleNever(1500));
    QVERIFY(!window->unsentChanges.isUnsent());
}

QTEST_MAIN(TestUnsentChanges)
#include "tst_unsentchanges.moc"
