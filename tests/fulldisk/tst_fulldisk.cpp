#include "console/helpdialogform.h"
#include "console/mainwindow.h"
#include "console/studentbox.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "filler.h"
#include "link/crc32.h"
#include "logcapture.h"
#include "readonlyfile.h"
#include "room.h"
#include "screens/loginaddteacherform.h"
#include "screens/loginsplashform.h"
#include "ui_helpdialogform.h"
#include "ui_loginaddteacherform.h"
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
    void changeOnAFullDiskOutlivesAKill_data();
    void changeOnAFullDiskOutlivesAKill();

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
    // The teachers of the unit's copy; "no image" when there is none.
    QStringList unitTeachers();
    // The message dialog shows `title`.
    bool messageTitled(const char* title) const;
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
constexpr char NOT_ON_UNIT_TITLE[] = "Not Yet on the Teacher Unit";
constexpr char NOT_NOTED_TITLE[] = "Change Not Noted as Unsent";

// The record of unsent changes in a layout of the versions before (1 or 2),
// padded to their 256 bytes, saying what `state` says.
QByteArray earlierRecord(int layout, const UnsentChanges::State& state)
{
    const auto stamp = [](ImageStamp image) {
        return QByteArray::number(image.crc) + ' ' + QByteArray::number(image.length);
    };
    QByteArray body = "zelvor-unsent-changes " + QByteArray::number(layout) + '\n';
    body += QByteArray("unsent ") + (state.unsent ? '1' : '0') + '\n';
    body += "exchanged " + stamp(state.exchanged) + "\nattempted " + stamp(state.exchanged) + '\n';
    if (layout == 2) {
        body += "file " + QByteArray::number(state.file.device) + ' ' +
                QByteArray::number(state.file.inode) + '\n';
    }
    const auto check =
        zo::crc32(zo::crc32(0, nullptr, 0),
                  reinterpret_cast<const unsigned char*>(body.constData()), unsigned(body.size()));
    QByteArray content = body + "check " + QByteArray::number(quint32(check)) + '\n';
    content += QByteArray(256 - content.size() - 1, ' ');
    return content + '\n';
}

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

QStringList TestFullDisk::unitTeachers()
{
    const QString file = temp->filePath(QStringLiteral("unit-now.db"));
    QFile::remove(file);
    if (!unit->dumpDatabase(temp->filePath(QStringLiteral("unit-now.bin")), file)) {
        return {QStringLiteral("no image")};
    }
    QStringList names;
    {
        QSqlDatabase copy =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unit-copy"));
        copy.setDatabaseName(file);
        copy.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (copy.open()) {
            QSqlQuery query(copy);
            query.exec(QStringLiteral("SELECT name FROM teacher ORDER BY id;"));
            while (query.next()) {
                names.append(query.value(0).toString());
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unit-copy"));
    return names;
}

bool TestFullDisk::messageTitled(const char* title) const
{
    return window->helpDialogForm->isVisible() &&
           window->helpDialogForm->ui->label_2->text() == QLatin1String(title);
}

void TestFullDisk::changeOnAFullDiskOutlivesAKill_data()
{
    // The record of unsent changes as the disk fills up: left by an earlier
    // version (256 bytes), today's, one nobody can write, or none at all
    // (nothing to overwrite); and how the program ends after the change.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("end");
    // The record notes the change on the full disk; else the teacher is
    // told at the change that it could not.
    QTest::addColumn<bool>("noted");
    QTest::addColumn<int>("reason");
    QTest::newRow("a 256-byte record of the second layout, killed") << "second layout"
                                                                    << "kill" << true << 0;
    QTest::newRow("a 256-byte record of the first layout, killed") << "first layout"
                                                                   << "kill" << true << 0;
    QTest::newRow("today's 512-byte record, killed") << "today's"
                                                     << "kill" << true << 0;
    QTest::newRow("a record nobody can write; writable, room, a change, killed")
        << "read-only"
        << "change, kill" << false << EROFS;
    QTest::newRow("no record; room, the quit") << "none"
                                               << "quit" << false << ENOSPC;
}

// The disk fills up; a teacher adds "Ms Full" on the login screen, whose
// copy for the unit cannot be made; the program is killed; it starts again
// with room and pairs: the change reaches the unit. Where the record could
// not note the change, the teacher was told so at once, never that it is
// saved and goes by itself, and the record is stored at the next change or
// at the quit.
void TestFullDisk::changeOnAFullDiskOutlivesAKill()
{
    QFETCH(QString, record);
    QFETCH(QString, end);
    QFETCH(bool, noted);
    QFETCH(int, reason);
    QVERIFY(pairWithUnitHolding(QStringLiteral("Ms Unit")));
    QVERIFY(!window->unsentChanges.isUnsent());
    QVERIFY(window->unsentChanges.exchanged().isKnown());
    const QString recordPath = window->unsentChanges.path();
    std::unique_ptr<ReadOnlyFile> locked;
    if (record == QLatin1String("first layout") || record == QLatin1String("second layout")) {
        // As the version before left it: the start's rewrite in today's
        // layout played as not done, as on a disk already full then.
        UnsentChanges::State state;
        state.exchanged = window->unsentChanges.exchanged();
        state.file = window->unsentChanges.file();
        QFile file(recordPath);
        const QByteArray content =
            earlierRecord(record == QLatin1String("first layout") ? 1 : 2, state);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(256));
        file.close();
    } else if (record == QLatin1String("read-only")) {
        locked = std::make_unique<ReadOnlyFile>(recordPath);
        QVERIFY2(locked->isReadOnly(), qPrintable(locked->failure()));
    } else if (record == QLatin1String("none")) {
        QVERIFY(QFile::remove(recordPath));
    }
    // Nothing reaches the unit until the next start.
    QVERIFY(unit->commandOk(QStringLiteral("loss 100")));
    // The engine's log starts over from its beginning, within the room it
    // holds: the change itself is stored on the full disk.
    QVERIFY(QSqlQuery(QSqlDatabase::database())
                .exec(QStringLiteral("PRAGMA wal_checkpoint(RESTART);")));
    QVERIFY(filler->fill());

    LogCapture log;
    window->loginSplashForm->ui->addTeacherButton->click();
    LoginAddTeacherForm* form = window->loginAddTeacherForm;
    QVERIFY(form->isVisible());
    form->ui->teacherNameLineEdit->setText(QStringLiteral("Ms Full"));
    form->ui->teacherAddButton->click();
    QVERIFY(room::teacherId(*window->db, QStringLiteral("Ms Full")) != 0);
    QVERIFY(window->unsentChanges.isUnsent());
    QCOMPARE(window->unsentChanges.isUnsentNoted(), noted);
    if (noted) {
        // What the teacher is told is true: saved here, sent once there is
        // room.
        QTRY_VERIFY_WITH_TIMEOUT(messageTitled(NOT_ON_UNIT_TITLE), UNIT_WAIT_MS);
        QVERIFY(((window->pendingExportNotices | window->toldExportTroubles) &
                 MainWindow::RecordNotNoted) == 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(messageTitled(NOT_NOTED_TITLE), UNIT_WAIT_MS);
        QVERIFY2(window->helpDialogForm->ui->helpLabel->text().contains(
                     QStringLiteral("could not be noted as unsent")),
                 qPrintable(window->helpDialogForm->ui->helpLabel->text()));
        // The system's words in the log.
        QVERIFY(log.contains(QtWarningMsg, QString::fromLocal8Bit(std::strerror(reason))));
        QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("Unknown error")));
        // Never "saved on this computer, sent by itself" meanwhile.
        QTest::qWait(SETTLE_MS);
        QVERIFY(messageTitled(NOT_NOTED_TITLE));
    }

    if (end.contains(QLatin1String("change"))) {
        // Writable and room again: the next change stores the record, and
        // the notice goes.
        locked.reset();
        filler->empty();
        window->db->addTeacher(QStringLiteral("Ms Room"));
        QVERIFY(window->unsentChanges.isStored());
        QVERIFY(window->unsentChanges.isUnsentNoted());
        QTRY_VERIFY(!messageTitled(NOT_NOTED_TITLE));
        QVERIFY(((window->pendingExportNotices | window->toldExportTroubles) &
                 MainWindow::RecordNotNoted) == 0);
    }
    database = nullptr;
    const QString databaseFile = TavikDatabase::getDBPath(QStringLiteral("ondrel.db"));
    if (end.endsWith(QLatin1String("kill"))) {
        // Killed: nothing more is written of the record (the database's own
        // log is recovered at the next opening, as after a kill).
        window->unsentChanges = UnsentChanges();
        window.reset();
    } else {
        // Room again before the quit, which writes the record once more,
        // though another program reading the database keeps the close from
        // taking the engine's log into the file.
        filler->empty();
        {
            QSqlDatabase reader =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(databaseFile);
            QVERIFY(reader.open());
            QSqlQuery query(reader);
            QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM teacher;")) && query.next());
            query.finish();
            window.reset();
            QVERIFY(QFileInfo::exists(databaseFile + QStringLiteral("-wal")));
            query = QSqlQuery();
            reader.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    }

    // A start with room.
    locked.reset();
    filler->empty();
    QVERIFY(unit->commandOk(QStringLiteral("loss 0")));
    window = std::make_unique<MainWindow>();
    QVERIFY(window->startupFailure.isEmpty());
    QVERIFY(window->unsentChanges.isUnsent());
    QVERIFY(showWindow());
    QTRY_COMPARE_WITH_TIMEOUT(unit->status(QStringLiteral("writes")), QStringLiteral("1"),
                              UNIT_WAIT_MS);
    const QStringList teachers = unitTeachers();
    QVERIFY2(teachers.contains(QStringLiteral("Ms Full")), qPrintable(teachers.join(", ")));
    if (end.contains(QLatin1String("change"))) {
        QVERIFY(teachers.contains(QStringLiteral("Ms Room")));
    }
}

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
