#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "filler.h"
#include "logcapture.h"
#include "room.h"
#include "screens/loginsplashform.h"
#include "ui_helpdialogform.h"
#include "ui_loginsplashform.h"
#include "ui_mainwindow.h"
#include "ui_studentbox.h"
#include "unitsimulator.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

// The program's data directory on a small file system that fills up while a
// teacher names the students of a split class: nothing is stored half, the
// unit is sent nothing less than the database, the teacher is told and keeps
// what was typed, and once there is space again one whole database goes to
// the unit. The file system is the one the harness mounts for this test alone
// ($ZO_SMALL_FS); the window binds UDP 8080 and the unit runs in the unit
// namespace of zo-netns-run --unit.
class TestFullDisk : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namesAndExportOnAFullDisk();
    void startOnAFullDiskChangesNothing();
    void unitsCopyNotTakenOnAFullDisk();

private:
    // The names of each station of the class, by port, as `database` holds
    // them.
    static QMap<int, QStringList> namesByPort(const QSqlDatabase& database, int classId);
    // The names in the tiles' edits, by port.
    QMap<int, QStringList> typedInTheTiles() const;
    // The unit, holding `teacher` besides the local rows, has paired and
    // the window has taken its copy; false when it did not.
    bool pairWithUnitHolding(const QString& teacher);
    // Every file of the data directory with its bytes.
    QMap<QString, QByteArray> dataFiles() const;
    // Station assignment is still on, with `typed` in the tiles, and the
    // message dialog says `text`.
    void verifyAssignmentKept(const QMap<int, QStringList>& typed, const QString& text) const;

    QString smallFs;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UnitSimulator> unit;
    class FillingDatabase* database = nullptr;
    std::unique_ptr<class Filler> filler;
};

namespace {

// Bounds for waits on the unit; they only keep a broken run from hanging.
constexpr int UNIT_WAIT_MS = 15000;
// How long a write that should not come would take to show.
constexpr int SETTLE_MS = 1500;
// The largest file system this test fills: it must never be a real disk.
constexpr qint64 MOST_BYTES = 64 * 1024 * 1024;

constexpr char NOT_SAVED[] =
    "The student names could not be saved. They stay as you typed them; press Done to try "
    "again.";
constexpr char NOT_SENT[] =
    "The student names could not be sent to the Teacher Unit. They stay as you typed them; "
    "press Done to try again.";
constexpr char DISK_FULL[] = "database or disk is full";

} // namespace

// The program's database, able to let the disk fill up just before the copy
// for the unit is made, after the names were stored.
class FillingDatabase : public TavikDatabase {
public:
    bool backupDatabaseToFile(QString path) const override
    {
        if (beforeCopy) {
            beforeCopy();
        }
        return TavikDatabase::backupDatabaseToFile(path);
    }
    std::function<void()> beforeCopy;
};

void TestFullDisk::initTestCase()
{
    nameApplication();
    QVERIFY2(!qEnvironmentVariableIsEmpty("ZO_UNIT_EXEC"), "run under zo-netns-run --unit");
    smallFs = QFileInfo(qEnvironmentVariable("ZO_SMALL_FS")).canonicalFilePath();
    QVERIFY2(!smallFs.isEmpty(), "run with the small file system of zo_add_qtest's SMALL_FS");
    // Filled only when it is a file system of its own, and a small one.
    const QStorageInfo storage(smallFs);
    QVERIFY2(storage.isValid() && storage.rootPath() == smallFs &&
                 storage.bytesTotal() <= MOST_BYTES,
             qPrintable(smallFs + QStringLiteral(" is not a small file system of its own")));
}

void TestFullDisk::init()
{
    // Outside the small file system, and without blanks: the simulator's
    // commands take a path as one word.
    temp =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zo-fulldisk-XXXXXX"));
    QVERIFY(temp->isValid());
    QVERIFY(makeWindow(smallFs + QStringLiteral("/data-XXXXXX")));
    database = replaceDatabase<FillingDatabase>();
    QVERIFY(database != nullptr);
    window->resize(window->minimumSize());
    QVERIFY(showWindowActive());
    filler = std::make_unique<Filler>(smallFs);
    unit = std::make_unique<UnitSimulator>();
}

void TestFullDisk::cleanup()
{
    QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
    filler.reset();
    unit.reset();
    database = nullptr;
    stopWindow();
    temp.reset();
}

QMap<int, QStringList> TestFullDisk::namesByPort(const QSqlDatabase& database, int classId)
{
    QMap<int, QStringList> names;
    QSqlQuery query(database);
    query.prepare(
        QStringLiteral("SELECT port, name_0, name_1 FROM station_student WHERE class = :class;"));
    query.bindValue(QStringLiteral(":class"), classId);
    if (query.exec()) {
        while (query.next()) {
            names.insert(query.value(0).toInt(),
                         {query.value(1).toString(), query.value(2).toString()});
        }
    }
    return names;
}

QMap<int, QStringList> TestFullDisk::typedInTheTiles() const
{
    QMap<int, QStringList> typed;
    const QVector<StudentBox*> boxes = window->visibleStudentBoxes_();
    for (const StudentBox* box : boxes) {
        typed.insert(box->port, {box->ui->studentNameEditSplit_0->text(),
                                 box->ui->studentNameEditSplit_1->text()});
    }
    return typed;
}

void TestFullDisk::verifyAssignmentKept(const QMap<int, QStringList>& typed,
                                        const QString& text) const
{
    Ui_MainWindow* ui = window->ui.get();
    QCOMPARE(ui->titleStackedWidget->currentWidget(), ui->titleStationAssignmentPage);
    QCOMPARE(ui->footerStackedWidget->currentWidget(), ui->stationAssignmentPage);
    for (const StudentBox* box : window->visibleStudentBoxes_()) {
        QCOMPARE(box->ui->stackedWidget->currentWidget(), box->ui->setupPageSplit);
    }
    QCOMPARE(typedInTheTiles(), typed);
    QVERIFY(window->helpDialogForm->isVisible());
    QCOMPARE(window->helpDialogForm->ui->label_2->text(), QStringLiteral("Station Assignment"));
    QCOMPARE(window->helpDialogForm->ui->helpLabel->text(), text);
    QVERIFY(!database->transactionFailed());
}

void TestFullDisk::namesAndExportOnAFullDisk()
{
    // A split class of two stations; the unit holds the same database.
    const int pairs =
        room::addClassWithStations(*window->db, 1, QStringLiteral("Pairs"), 1, {3, 8});
    const QString school = temp->filePath(QStringLiteral("school.db"));
    QVERIFY(window->db->backupDatabaseToFile(school));
    forgetUnsentChanges();
    const QMap<int, QStringList> before = namesByPort(QSqlDatabase::database(), pairs);
    QCOMPARE(before.size(), 2);
    QVERIFY(unit->start({QStringLiteral("--image"), school}));
    LoginSplashForm* login = window->loginSplashForm;
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("reads")), QStringLiteral("1"),
                              UNIT_WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(window->importTimer == nullptr &&
                                 login->ui->stackedWidget->currentWidget() ==
                                     login->ui->teacherPage,
                             UNIT_WAIT_MS);

    // The teacher names the students.
    QVERIFY(room::logIn(*window, 1, pairs));
    window->enterStationAssignmentMode();
    const QMap<int, QStringList> typed = {
        {3, {QStringLiteral("Ada"), QStringLiteral("Bo")}},
        {8, {QStringLiteral("Cy"), QStringLiteral("Dee O'Neil")}}};
    for (StudentBox* box : window->visibleStudentBoxes_()) {
        const QStringList names = typed.value(box->port);
        QLineEdit* const edits[] = {box->ui->studentNameEditSplit_0,
                                    box->ui->studentNameEditSplit_1};
        for (int seat = 0; seat < 2; ++seat) {
            edits[seat]->selectAll();
            QTest::keyClicks(edits[seat], names.at(seat));
        }
    }
    QCOMPARE(typedInTheTiles(), typed);
    const QString received = unit->status(QStringLiteral("tftp-received"));
    LogCapture log;

    // This case counts what each Done sends: nothing is sent again by
    // itself.
    window->unitCopySettled = false;

    // The disk is full when Done is pressed: nothing is stored, nothing is
    // sent, the names stay typed and the teacher is told.
    QVERIFY(filler->fill());
    QCOMPARE(QStorageInfo(smallFs).bytesAvailable(), 0);
    window->ui->stationAssignmentDoneButton->click();
    verifyAssignmentKept(typed, QLatin1String(NOT_SAVED));
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(log.contains(QtWarningMsg, QLatin1String(DISK_FULL)));
    QCOMPARE(namesByPort(QSqlDatabase::database(), pairs), before);
    QTest::qWait(SETTLE_MS);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), received);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    window->helpDialogForm->ui->okButton->click();

    // Space again, and Done again; the disk fills up once the names are
    // stored, while the copy for the unit is made: the copy does not go.
    filler->empty();
    database->beforeCopy = [this] { QVERIFY(filler->fill()); };
    log.clear();
    window->ui->stationAssignmentDoneButton->click();
    verifyAssignmentKept(typed, QLatin1String(NOT_SENT));
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(namesByPort(QSqlDatabase::database(), pairs), typed);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("exportDatabaseToTU: the copy")));
    QVERIFY(log.contains(QtWarningMsg, QLatin1String(DISK_FULL)));
    QTest::qWait(SETTLE_MS);
    QCOMPARE(unit->status(QStringLiteral("tftp-received")), received);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    window->helpDialogForm->ui->okButton->click();

    // Space again: Done stores the names and one whole database goes to the
    // unit.
    database->beforeCopy = nullptr;
    filler->empty();
    window->ui->stationAssignmentDoneButton->click();
    Ui_MainWindow* ui = window->ui.get();
    QCOMPARE(ui->titleStackedWidget->currentWidget(), ui->titlePlayPage);
    QVERIFY(!window->helpDialogForm->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              UNIT_WAIT_MS);
    QTest::qWait(SETTLE_MS);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("1"));
    QCOMPARE(unit->status(QStringLiteral("image-check")), QStringLiteral("ok"));
    const QString unitFile = temp->filePath(QStringLiteral("unit.db"));
    QVERIFY(unit->dumpDatabase(temp->filePath(QStringLiteral("unit.bin")), unitFile));
    QString reason;
    QVERIFY2(probeBackupFile(unitFile, &reason), qPrintable(reason));
    {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit-copy"));
        copy.setDatabaseName(unitFile);
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(copy.open());
        QCOMPARE(namesByPort(copy, pairs), typed);
        copy.close();
    }
}

bool TestFullDisk::pairWithUnitHolding(const QString& teacher)
{
    window->db->addTeacher(teacher);
    // A station, so that no first-run wizard opens after the import.
    if (!window->db->addStudentBox(1, 32, 16, 1)) {
        return false;
    }
    const QString school = temp->filePath(QStringLiteral("school.db"));
    if (!window->db->backupDatabaseToFile(school)) {
        return false;
    }
    forgetUnsentChanges();
    if (!unit->start({QStringLiteral("--image"), school})) {
        return false;
    }
    const LoginSplashForm* login = window->loginSplashForm;
    return QTest::qWaitFor(
        [this, login] {
            return unit->status(QStringLiteral("reads")) == QLatin1String("1") &&
                   window->importTimer == nullptr &&
                   login->ui->stackedWidget->currentWidget() == login->ui->teacherPage;
        },
        UNIT_WAIT_MS);
}

QMap<QString, QByteArray> TestFullDisk::dataFiles() const
{
    QMap<QString, QByteArray> files;
    const QDir directory(QFileInfo(TavikDatabase::getDBPath(QStringLiteral("ondrel.db"))).path());
    for (const QString& name : directory.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(directory.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return files;
}

void TestFullDisk::startOnAFullDiskChangesNothing()
{
    QVERIFY(pairWithUnitHolding(QStringLiteral("Ms Unit")));
    // A change the unit has not got, and the program closed as it should.
    window->db->addTeacher(QStringLiteral("Mr Unsent"));
    QVERIFY(window->unsentChanges.isUnsent());
    database = nullptr;
    window.reset();
    const QMap<QString, QByteArray> before = dataFiles();
    QVERIFY(before.contains(QStringLiteral("ondrel.db")));
    QVERIFY(!before.contains(QStringLiteral("ondrel.db-wal")));

    // The next start finds the disk full: the database cannot be read now
    // (its engine has no room for its index). Nothing is set aside or made
    // anew, the record stays as it is, and the teacher is told why.
    QVERIFY(filler->fill());
    {
        LogCapture log;
        window = std::make_unique<MainWindow>();
        QVERIFY2(window->startupFailure.contains(QStringLiteral("cannot be read now")),
                 qPrintable(window->startupFailure));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("cannot read the database now")));
        // Nothing is paired or sent meanwhile.
        QVERIFY(!window->pairingTimer->isActive());
        QTest::qWait(SETTLE_MS);
        QCOMPARE(window->tavikState.unitAddressValue(), 0u);
        window.reset();
    }
    QMap<QString, QByteArray> after = dataFiles();
    // What the engine may leave of the index it could not make is empty.
    for (const QString& side : {QStringLiteral("ondrel.db-wal"), QStringLiteral("ondrel.db-shm")}) {
        QVERIFY(after.value(side).count('\0') == after.value(side).size());
        after.remove(side);
    }
    QCOMPARE(after, before);
    QVERIFY(after.keys().filter(QStringLiteral("ondrel-discarded-")).isEmpty());

    // With room again the program starts, keeps its change and sends it.
    filler->empty();
    window = std::make_unique<MainWindow>();
    QVERIFY(window->startupFailure.isEmpty());
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(showWindow());
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              UNIT_WAIT_MS);
    const QString unitFile = temp->filePath(QStringLiteral("unit.db"));
    QVERIFY(unit->dumpDatabase(temp->filePath(QStringLiteral("unit.bin")), unitFile));
    QSqlDatabase copy =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit-copy"));
    copy.setDatabaseName(unitFile);
    QVERIFY(copy.open());
    QSqlQuery query(copy);
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM teacher WHERE name = 'Mr Unsent';")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    query = QSqlQuery();
    copy.close();
    copy = QSqlDatabase();
}

void TestFullDisk::unitsCopyNotTakenOnAFullDisk()
{
    QVERIFY(pairWithUnitHolding(QStringLiteral("Ms Unit")));
    // Another console gives the unit its copy; this computer owes it nothing.
    const QString other = temp->filePath(QStringLiteral("other.db"));
    window->db->addTeacher(QStringLiteral("Ms Other Console"));
    QVERIFY(window->db->backupDatabaseToFile(other));
    window->db->deleteTeacher(room::teacherId(*window->db, QStringLiteral("Ms Other Console")));
    forgetUnsentChanges();
    QVERIFY(unit->commandOk(QStringLiteral("load ") + other));

    // The next import finds the disk full when the copy is written in place.
    QVERIFY(filler->fill());
    LogCapture log;
    LoginSplashForm* login = window->loginSplashForm;
    login->ui->aboutButton->click();
    login->ui->aboutDoneButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->helpDialogForm->isVisible(), UNIT_WAIT_MS);
    QCOMPARE(window->helpDialogForm->ui->label_2->text(),
             QStringLiteral("Not Yet on the Teacher Unit"));
    QVERIFY2(window->helpDialogForm->ui->helpLabel->text().contains(
                 QStringLiteral("could not be taken here: the disk is full")),
             qPrintable(window->helpDialogForm->ui->helpLabel->text()));
    // The true cause in the log, not an unknown error.
    QVERIFY(log.contains(QtWarningMsg, QString::fromLocal8Bit(std::strerror(ENOSPC))));
    // Not a finished import: nothing taken, nothing sent, tried again.
    QCOMPARE(login->ui->stackedWidget->currentWidget(), login->ui->connectPage);
    QVERIFY(window->importTimer != nullptr);
    QVERIFY(!(room::teacherId(*window->db, QStringLiteral("Ms Other Console")) != 0));
    window->exportDatabaseToTU();
    QVERIFY(window->tftpTransfer.kind != TftpTransfer::Kind::DatabaseExport);
    QTest::qWait(SETTLE_MS);
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
    window->helpDialogForm->ui->okButton->click();

    // Room again: the next try takes it.
    filler->empty();
    QTRY_COMPARE_WITH_TIMEOUT(login->ui->stackedWidget->currentWidget(), login->ui->teacherPage,
                              UNIT_WAIT_MS);
    QVERIFY((room::teacherId(*window->db, QStringLiteral("Ms Other Console")) != 0));
    QCOMPARE(unit->status(QStringLiteral("writes")), QStringLiteral("0"));
}

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
