#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/settingsmenu.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "refusingdatabase.h"
#include "room.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "screens/settingsexpanded.h"
#include "testfiles.h"
#include "ui_helpdialogform.h"
#include "ui_loginaddteacherform.h"
#include "ui_loginsplashform.h"
#include "ui_settingsexpanded.h"
#include "ui_settingsmenu.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Changes that the Teacher Unit has not got, end to end with the simulated
// unit: what a dropped link, a quit, a refused copy and another console's
// export do to them. Runs in the namespaces of zo-netns-run --unit, pairing
// for real: the window binds UDP 8080 and broadcasts.
class TestUnsentChanges : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linkDropDuringExport();
    void restartWithUnsentChanges_data();
    void restartWithUnsentChanges();
    void newPairingWaitsForTheUnitsCopy();
    void changeDuringTheTransferGoesNext();
    void retriesResumeAfterAPairingInClass();
    void refusedCopyToldOnce();
    void refusedCopyKeepsThePanelsMark();

private:
    // A database for the unit: the local rows, a station (so that no
    // first-run wizard opens after an import) and a teacher `teacher`; the
    // local database is not changed.
    QString makeUnitDatabase(const QString& teacher, const QString& name);
    // The window pairs with the unit, which holds `unitFile`, and takes its
    // copy; false when the import did not land.
    bool startWithUnit(const QString& unitFile, const QStringList& options = {});
    bool importLanded() const;
    // Adds a teacher the way the login screen's "Add a Teacher" does.
    void addTeacherOnTheLoginScreen(const QString& name);
    // The teachers of the unit's copy, or of a database file.
    QStringList unitTeachers();
    QStringList teachersIn(const QString& path);
    QStringList teacherNames() const;
    QStringList keptFiles() const;
    QString dataDir() const { return QFileInfo(TavikDatabase::getDBPath(QString())).path(); }
    QString tempPath(const QString& name) const { return temp->filePath(name); }
    void verifyNotice(const QString& cause) const;

    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
    RefusingDatabase* database = nullptr;
};

namespace {

// Bounds for waits; they only keep a broken run from hanging.
constexpr int IMPORT_WAIT_MS = 15000;
// A transfer is given up 10 s after the unit stopped answering, the pairing
// 20 s after its last confirmation.
constexpr int GIVE_UP_WAIT_MS = 20000;
constexpr int PAIRING_WAIT_MS = 40000;
// Unsent changes go again within a minute of the cause going away.
constexpr int RESEND_WAIT_MS = 60000;
constexpr char NOTICE_TITLE[] = "Not Yet on the Teacher Unit";
constexpr char KEPT_TITLE[] = "Changes Kept in a File";

} // namespace

void TestUnsentChanges::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
}

void TestUnsentChanges::init()
{
    // Without blanks: the simulator's commands take a path as one word.
    temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-unsent-XXXXXX"));
    QVERIFY(temp->isValid());
    QVERIFY(makeWindow());
    database = replaceDatabase<RefusingDatabase>();
    QVERIFY(database != nullptr);
    QVERIFY(showWindow());
    unit = std::make_unique<UnitSimulator>();
}

void TestUnsentChanges::cleanup()
{
    unit.reset();
    database = nullptr;
    stopWindow();
    temp.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
}

QString TestUnsentChanges::makeUnitDatabase(const QString& teacher, const QString& name)
{
    const QString path = tempPath(name);
    if (!window->db->backupDatabaseToFile(path)) {
        return QString();
    }
    {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit-copy"));
        copy.setDatabaseName(path);
        if (!copy.open()) {
            return QString();
        }
        QSqlQuery query(copy);
        query.prepare(QStringLiteral("INSERT INTO teacher (name) VALUES (:name);"));
        query.bindValue(QStringLiteral(":name"), teacher);
        const bool ok =
            query.exec() &&
            query.exec(QStringLiteral("INSERT INTO student (name, class) VALUES ('Student 1', 1), "
                                      "('Student 1', 1);")) &&
            query.exec(QStringLiteral("INSERT INTO station (port, x, y, class, student_0, "
                                      "student_1) VALUES (1, 32, 16, 1, 1, 2);"));
        copy.close();
        if (!ok) {
            return QString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
    return path;
}

bool TestUnsentChanges::importLanded() const
{
    const LoginSplashForm* login = window->loginSplashForm;
    return window->importTimer == nullptr &&
           login->ui->stackedWidget->currentWidget() == login->ui->teacherPage;
}

bool TestUnsentChanges::startWithUnit(const QString& unitFile, const QStringList& options)
{
    if (!unit->isRunning() &&
        !unit->start(QStringList{QStringLiteral("--image"), unitFile} + options)) {
        return false;
    }
    return QTest::qWaitFor([this] { return importLanded(); }, IMPORT_WAIT_MS);
}

void TestUnsentChanges::addTeacherOnTheLoginScreen(const QString& name)
{
    window->loginSplashForm->ui->addTeacherButton->click();
    LoginAddTeacherForm* form = window->loginAddTeacherForm;
    QVERIFY(form->isVisible());
    form->ui->teacherNameLineEdit->setText(name);
    form->ui->teacherAddButton->click();
    QVERIFY(teacherNames().contains(name));
}

QStringList TestUnsentChanges::teachersIn(const QString& path)
{
    QStringList names;
    {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit-copy"));
        copy.setDatabaseName(path);
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (copy.open()) {
            QSqlQuery query(copy);
            query.exec(QStringLiteral("SELECT name FROM teacher ORDER BY id;"));
            while (query.next()) {
                names.append(query.value(0).toString());
            }
            copy.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
    return names;
}

QStringList TestUnsentChanges::unitTeachers()
{
    const QString file = tempPath(QStringLiteral("unit-now.db"));
    QFile::remove(file);
    if (!unit->dumpDatabase(tempPath(QStringLiteral("unit-now.bin")), file)) {
        return {};
    }
    return teachersIn(file);
}

QStringList TestUnsentChanges::teacherNames() const
{
    QStringList names;
    window->db->forEachTeacher([&names](const Teacher& t) { names.append(t.name); });
    return names;
}

QStringList TestUnsentChanges::keptFiles() const
{
    return QDir(dataDir()).entryList({QStringLiteral("ondrel-unsent-*.db")}, QDir::Files);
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
    addTeacherOnTheLoginScreen(QStringLiteral("Mr New"));
    QVERIFY(window->unsentChanges.isUnsent());

    // The export is given up, and the teacher told, once.
    QTRY_VERIFY_WITH_TIMEOUT(window->helpDialogForm->isVisible(), GIVE_UP_WAIT_MS);
    verifyNotice(QStringLiteral("does not answer"));
    window->helpDialogForm->ui->okButton->click();
    // Then the pairing times out: the searching page.
    QTRY_COMPARE_WITH_TIMEOUT(window->loginSplashForm->ui->stackedWidget->currentWidget(),
                              window->loginSplashForm->ui->connectPage, PAIRING_WAIT_MS);
    QVERIFY(window->helpDialogForm->isHidden());
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));

    // The unit answers again: the console pairs, finds the unit's copy as it
    // left it, keeps its own newer database and sends it.
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    QVERIFY(unit->commandOk(QStringLiteral("silent off")));
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              IMPORT_WAIT_MS);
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
    addTeacherOnTheLoginScreen(QStringLiteral("Mr Unsent"));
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
        QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                                  IMPORT_WAIT_MS);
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
    QVERIFY(message->isVisible());
    QCOMPARE(message->ui->label_2->text(), QLatin1String(KEPT_TITLE));
    QString shown = message->ui->helpLabel->text();
    shown.remove(QChar(0x200b));
    QVERIFY2(shown.contains(QDir::toNativeSeparators(keptPath)), qPrintable(shown));
    QCOMPARE(message->ui->helpLabel->textFormat(), Qt::PlainText);
    QVERIFY(!window->unsentChanges.isUnsent());
    // Nothing of this computer's went over the other console's copy.
    QTest::qWait(2 * PAIRING_TICK_MS);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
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
    addTeacherOnTheLoginScreen(QStringLiteral("Mr Away"));
    LoginSplashForm* login = window->loginSplashForm;
    QTRY_COMPARE_WITH_TIMEOUT(login->ui->stackedWidget->currentWidget(), login->ui->connectPage,
                              PAIRING_WAIT_MS);
    window->helpDialogForm->hide();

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
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    QVERIFY(window->unsentChanges.isUnsent());

    // Back on the searching page the import comes: the other console's copy
    // is taken, this computer's changes kept in a file.
    login->ui->aboutDoneButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(importLanded(), IMPORT_WAIT_MS);
    QVERIFY(teacherNames().contains(QStringLiteral("Ms Other Console")));
    QCOMPARE(keptFiles().size(), 1);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
}

void TestUnsentChanges::changeDuringTheTransferGoesNext()
{
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    QVERIFY(startWithUnit(school));
    window->exportRetryMs = 1000;
    // The unit's ACK 3 is lost: the export pauses for a second there.
    QVERIFY(unit->commandOk(QStringLiteral("drop-send 4")));
    addTeacherOnTheLoginScreen(QStringLiteral("Mr Early"));
    QTRY_COMPARE(window->tftpTransfer.lastBlockSent(), quint16(3));
    // Stored while the copy is on its way: not in it.
    window->db->addTeacher(QStringLiteral("Mr Late"));

    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              IMPORT_WAIT_MS);
    QVERIFY(!unitTeachers().contains(QStringLiteral("Mr Late")));
    // That export does not clear what came after its copy; the next one
    // takes it.
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("2"),
                              RESEND_WAIT_MS);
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
    QVERIFY(unit->commandOk(QStringLiteral("send-record kind=1 takeover=1")));
    QTRY_VERIFY(window->tavikState.unitAddressValue() == 0);
    QTRY_VERIFY_WITH_TIMEOUT(window->tavikState.unitAddressValue() != 0, IMPORT_WAIT_MS);
    database->refuseExportCopy = false;
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              RESEND_WAIT_MS);
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
}

void TestUnsentChanges::refusedCopyToldOnce()
{
    const QString school = makeUnitDatabase(QStringLiteral("Ms Unit"), QStringLiteral("unit.db"));
    QVERIFY(startWithUnit(school));
    QSignalSpy exported(window.get(), &MainWindow::databaseExported);
    window->exportRetryMs = 1000;

    database->refuseExportCopy = true;
    addTeacherOnTheLoginScreen(QStringLiteral("Mr First"));
    verifyNotice(QStringLiteral("could not be made"));
    QCOMPARE(exported.count(), 0);
    window->helpDialogForm->ui->okButton->click();
    // The same cause again: not told again.
    const int copies = database->exportCopies;
    addTeacherOnTheLoginScreen(QStringLiteral("Mr Second"));
    QVERIFY(database->exportCopies > copies);
    QTest::qWait(100);
    QVERIFY(window->helpDialogForm->isHidden());
    QVERIFY(window->unsentChanges.isUnsent());

    // The cause goes away: both teachers reach the unit by themselves.
    database->refuseExportCopy = false;
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              RESEND_WAIT_MS);
    const QStringList onUnit = unitTeachers();
    QVERIFY2(onUnit.contains(QStringLiteral("Mr First")) &&
                 onUnit.contains(QStringLiteral("Mr Second")),
             qPrintable(onUnit.join(QLatin1Char(','))));
    QTRY_VERIFY(!window->unsentChanges.isUnsent());
    QCOMPARE(exported.count(), 1);

    // After an export went through, the same cause is told again.
    database->refuseExportCopy = true;
    addTeacherOnTheLoginScreen(QStringLiteral("Mr Third"));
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
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              IMPORT_WAIT_MS);
}

QTEST_MAIN(TestUnsentChanges)
#include "tst_unsentchanges.moc"
