#include "database/backupfilewriter.h"
#include "database/probebackupfile.h"
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "enginerefusal.h"
#include "logcapture.h"
#include "tempdatalocation.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

enum Shape { DatabaseAtVersion, NotADatabase, EmptyFile, NoTable };

bool writeShape(int shape, int version, const QString& path)
{
    switch (shape) {
    case DatabaseAtVersion:
        return writeDatabaseFile(
            path, (version == 11 ? version11Schema() : version12Schema()) + schoolRows(), version);
    case NotADatabase:
        return writeNotADatabase(path);
    case EmptyFile:
        return writeBytes(path, QByteArray());
    case NoTable:
        // Begun by a creation that stopped before its first table.
        return writeDatabaseFile(path, {QStringLiteral("PRAGMA journal_mode = WAL;")}, version);
    }
    return false;
}

} // namespace

// Opening, versioning, converting and rebuilding the database file, closing,
// factory reset and the online backup.
class TestDatabaseLifecycle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartCreatesDefaults();
    void existingFileIsKept_data();
    void existingFileIsKept();
    void vacuumCompactsFile();
    void unusableFileIsRebuilt_data();
    void unusableFileIsRebuilt();
    void failedConversionKeepsOldFile_data();
    void failedConversionKeepsOldFile();
    void failedCreationReturnsFalse_data();
    void failedCreationReturnsFalse();
    void unreadableVersionSetsNothingAside_data();
    void unreadableVersionSetsNothingAside();
    void closedDatabaseFailsQuietly();
    void factoryResetLeavesDefaults();
    void backupOpensReadOnly_data();
    void backupOpensReadOnly();
    void backupFailures_data();
    void backupFailures();
    void backupOverAWalCopy_data();
    void backupOverAWalCopy();
    void backupStoppedAtEachStep_data();
    void backupStoppedAtEachStep();
    void restoredBackupInitialises();

private:
    std::unique_ptr<TempDataLocation> location;
    TavikDatabase db;
};

void TestDatabaseLifecycle::initTestCase()
{
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
}

void TestDatabaseLifecycle::init()
{
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    QCOMPARE(TavikDatabase::getDBPath("ondrel.db"), location->databasePath());
}

void TestDatabaseLifecycle::cleanup()
{
    db.backupProceed = nullptr;
    db.closeDatabase();
    location.reset();
}

void TestDatabaseLifecycle::firstStartCreatesDefaults()
{
    QVERIFY(!QFile::exists(location->databasePath()));

    LogCapture log;
    QVERIFY(db.initializeDatabase());

    QVERIFY(log.contains(QtInfoMsg, "database initialization: initializing database"));
    QVERIFY(
        log.messages(QtDebugMsg)
            .contains("database initialization: found user_version 0 , expected USER_VERSION 12"));
    QVERIFY(log.inOrder(QtDebugMsg, {"user version at older rev, converting existing database",
                                     "error converting existing data for version  0",
                                     "user version mismatch, clearing existing data"}));
    QCOMPARE(log.count(QtWarningMsg, "failed to create initial schema"), 0);

    QVERIFY(QFile::exists(location->databasePath()));
    QCOMPARE(snapshot(), defaultSnapshot());
    QCOMPARE(scalar("PRAGMA user_version;"), 12);
    QCOMPARE(rowsOf("PRAGMA journal_mode;"), QStringList{"wal"});
    QCOMPARE(scalar("PRAGMA foreign_keys;"), 1);
    QCOMPARE(scalar("PRAGMA auto_vacuum;"), 1); // FULL
    QCOMPARE(scalar("PRAGMA synchronous;"), 1); // NORMAL
    QVERIFY(location->discardedFiles().isEmpty());

    // The view and trigger are there, not only the tables.
    QCOMPARE(rowsOf("SELECT name FROM sqlite_master WHERE type IN ('view', 'trigger') ORDER BY "
                    "name;"),
             (QStringList{"create_group_preset", "station_student"}));
}

void TestDatabaseLifecycle::existingFileIsKept_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("gained");

    QTest::newRow("version 12") << 12 << QStringList();
    QTest::newRow("version 11 gains global settings") << 11 << QStringList{"globalsettings:0"};
}

void TestDatabaseLifecycle::existingFileIsKept()
{
    QFETCH(int, version);
    QFETCH(QStringList, gained);

    QVERIFY(QDir().mkpath(location->dataDir()));
    QVERIFY(writeShape(DatabaseAtVersion, version, location->databasePath()));
    const QStringList before = snapshotOfFile(location->databasePath());
    QVERIFY(before.contains("teacher:2|Ms Ana Kovač|1"));

    LogCapture log;
    QVERIFY(db.initializeDatabase());

    // Every row kept, nothing of the default rows added a second time.
    QCOMPARE(snapshot(), before + gained);
    QCOMPARE(scalar("PRAGMA user_version;"), 12);
    QCOMPARE(log.count(QtDebugMsg, "clearing existing data"), 0);
    QCOMPARE(log.count(QtWarningMsg, "failed to create initial schema"), 0);
    QCOMPARE(log.count(QtDebugMsg, "database conversion: converting to version  12"),
             version == 11 ? 1 : 0);
    QVERIFY(location->discardedFiles().isEmpty());

    // The engine settings apply to old files as well.
    QCOMPARE(rowsOf("PRAGMA journal_mode;"), QStringList{"wal"});
    QCOMPARE(scalar("PRAGMA foreign_keys;"), 1);
    QCOMPARE(scalar("PRAGMA auto_vacuum;"), 1);

    // A second start finds the file current.
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    QCOMPARE(snapshot(), before + gained);
}

void TestDatabaseLifecycle::vacuumCompactsFile()
{
    QVERIFY(QDir().mkpath(location->dataDir()));
    const QString path = location->databasePath();
    QVERIFY(writeDatabaseFile(path,
                              version12Schema() + schoolRows() +
                                  QStringList{"CREATE TABLE scratch (data BLOB);",
                                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                              "i + 1 FROM n WHERE i < 200) INSERT INTO scratch "
                                              "SELECT zeroblob(4000) FROM n;",
                                              "DROP TABLE scratch;"},
                              12));
    const qint64 sizeBefore = QFileInfo(path).size();
    QVERIFY(sizeBefore > 500 * 1024);

    QVERIFY(db.initializeDatabase());
    QCOMPARE(scalar("PRAGMA freelist_count;"), 0);
    db.closeDatabase();
    QVERIFY2(QFileInfo(path).size() < sizeBefore / 10,
             qPrintable(QString::number(QFileInfo(path).size())));
}

void TestDatabaseLifecycle::unusableFileIsRebuilt_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("converting");
    QTest::addColumn<bool>("kept");

    QTest::newRow("version 13") << int(DatabaseAtVersion) << 13 << false << true;
    QTest::newRow("version 10") << int(DatabaseAtVersion) << 10 << true << true;
    QTest::newRow("version 5") << int(DatabaseAtVersion) << 5 << true << true;
    QTest::newRow("version 1") << int(DatabaseAtVersion) << 1 << true << true;
    QTest::newRow("version 0 with rows") << int(DatabaseAtVersion) << 0 << true << true;
    // 65548 is 12 in the low 16 bits.
    QTest::newRow("version 65548") << int(DatabaseAtVersion) << 65548 << false << true;
    QTest::newRow("not a database") << int(NotADatabase) << 0 << true << true;
    QTest::newRow("empty file") << int(EmptyFile) << 0 << true << false;
    // Holds nothing of a school: no message may name it as a keeper.
    QTest::newRow("a database without a table") << int(NoTable) << 0 << true << false;
}

void TestDatabaseLifecycle::unusableFileIsRebuilt()
{
    QFETCH(int, shape);
    QFETCH(int, version);
    QFETCH(bool, converting);
    QFETCH(bool, kept);

    QVERIFY(QDir().mkpath(location->dataDir()));
    const QString path = location->databasePath();
    QVERIFY(writeShape(shape, version, path));
    const QByteArray original = readBytes(path);

    LogCapture log;
    QVERIFY(db.initializeDatabase());

    QCOMPARE(snapshot(), defaultSnapshot());
    QCOMPARE(scalar("PRAGMA user_version;"), 12);
    QCOMPARE(log.count(QtDebugMsg, "user version mismatch, clearing existing data"), 1);
    QCOMPARE(log.count(QtDebugMsg, "converting existing database"), converting ? 1 : 0);
    QCOMPARE(log.count(QtWarningMsg, "failed to create initial schema"), 0);

    // The replaced file is set aside unchanged rather than deleted.
    const QStringList discarded = location->discardedFiles();
    if (kept) {
        QCOMPARE(discarded.size(), 1);
        QCOMPARE(readBytes(discarded.first()), original);
        QVERIFY(log.contains(QtInfoMsg, "kept the replaced database as"));
    } else {
        QVERIFY(discarded.isEmpty());
    }
}

void TestDatabaseLifecycle::failedConversionKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("keptGained");

    // An index that already uses the new table's name makes the conversion's
    // CREATE TABLE IF NOT EXISTS fail.
    QTest::newRow("table name taken by an index") << "index" << QStringList();
    // The statements run but the version is never written: converting again
    // and again would only add rows.
    QTest::newRow("version cannot be written") << "version" << QStringList{"globalsettings:0"};
}

void TestDatabaseLifecycle::failedConversionKeepsOldFile()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, keptGained);

    QVERIFY(QDir().mkpath(location->dataDir()));
    const QString path = location->databasePath();
    QStringList statements = version11Schema() + schoolRows();
    if (failure == "index") {
        statements << "CREATE INDEX globalsettings ON teacher(name);";
    }
    QVERIFY(writeDatabaseFile(path, statements, 11));
    const QStringList school = snapshotOfFile(path);

    std::unique_ptr<EngineRefusal> refusal;
    if (failure == "version") {
        refusal =
            std::make_unique<EngineRefusal>([](int action, const char* name, const char* value) {
                return action == SQLITE_PRAGMA && value && qstricmp(name, "user_version") == 0;
            });
    }

    LogCapture log;
    QVERIFY(db.initializeDatabase());

    QVERIFY(log.inOrder(QtDebugMsg, {"database conversion: converting to version  12",
                                     "error converting existing data for version  11",
                                     "user version mismatch, clearing existing data"}));
    QCOMPARE(log.count(QtDebugMsg, "database conversion: converting to version"), 1);
    if (failure == "index") {
        QVERIFY(log.contains(QtWarningMsg, "database conversion: failed to convert to version"));
    }
    QCOMPARE(snapshot(), defaultSnapshot());

    // The school's data is set aside, not lost.
    const QStringList discarded = location->discardedFiles();
    QCOMPARE(discarded.size(), 1);
    QCOMPARE(snapshotOfFile(discarded.first()), school + keptGained);
}

void TestDatabaseLifecycle::unreadableVersionSetsNothingAside_data()
{
    QTest::addColumn<int>("failingRead");
    QTest::addColumn<QStringList>("gained");

    // The engine refuses the version's read as it does with a lock held past
    // the busy timeout: a cause of the moment, whatever read it strikes.
    QTest::newRow("first read") << 1 << QStringList();
    QTest::newRow("read after the conversion step") << 2 << QStringList{"globalsettings:0"};
}

void TestDatabaseLifecycle::unreadableVersionSetsNothingAside()
{
    QFETCH(int, failingRead);
    QFETCH(QStringList, gained);

    QVERIFY(QDir().mkpath(location->dataDir()));
    const QString path = location->databasePath();
    QVERIFY(writeDatabaseFile(path, version11Schema() + schoolRows(), 11));
    const QStringList school = snapshotOfFile(path);

    int reads = 0;
    {
        // A read of the version is the pragma without a value.
        EngineRefusal refusal(
            [&reads, failingRead](int action, const char* name, const char* value) {
                if (action != SQLITE_PRAGMA || value != nullptr ||
                    qstricmp(name, "user_version") != 0) {
                    return false;
                }
                return ++reads == failingRead;
            });
        LogCapture log;
        QVERIFY(!db.initializeDatabase());
        QVERIFY(log.contains(QtWarningMsg, "cannot read the database now"));
        QCOMPARE(log.count(QtDebugMsg, "user version mismatch, clearing existing data"), 0);
    }
    QCOMPARE(reads, failingRead);
    QVERIFY(!db.lastOpening().cannotReadNow.isEmpty());
    QVERIFY(!db.lastOpening().madeAnew);
    QVERIFY(location->discardedFiles().isEmpty());
    // The school is where it was; the next start goes on from there.
    QCOMPARE(snapshotOfFile(path), school + gained);
    QVERIFY(db.initializeDatabase());
    QCOMPARE(scalar("PRAGMA user_version;"), 12);
    QVERIFY(location->discardedFiles().isEmpty());
}

void TestDatabaseLifecycle::failedCreationReturnsFalse_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<int>("failedStatements");
    QTest::addColumn<QString>("failedText");

    // The file cannot be opened at all: nothing is made or set aside, and
    // no creation statement runs.
    QTest::newRow("data directory cannot be made")
        << "blocked data home" << 0 << "cannot open the database now";
    QTest::newRow("database path is a directory")
        << "directory" << 0 << "cannot open the database now";
    QTest::newRow("engine refuses the trigger")
        << "trigger" << 1 << "CREATE TRIGGER IF NOT EXISTS create_group_preset";
    QTest::newRow("engine refuses the view")
        << "view" << 1 << "CREATE VIEW IF NOT EXISTS station_student";
}

void TestDatabaseLifecycle::failedCreationReturnsFalse()
{
    QFETCH(QString, obstacle);
    QFETCH(int, failedStatements);
    QFETCH(QString, failedText);

    std::unique_ptr<EngineRefusal> refusal;
    if (obstacle == "blocked data home") {
        // A plain file where the data home should be: not even root can make
        // the data directory below it.
        const QString blocker = location->filePath("blocker");
        QVERIFY(writeBytes(blocker, "not a directory"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    } else if (obstacle == "directory") {
        QVERIFY(QDir().mkpath(location->databasePath()));
    } else {
        const int action = obstacle == "trigger" ? SQLITE_CREATE_TRIGGER : SQLITE_CREATE_VIEW;
        refusal = std::make_unique<EngineRefusal>(
            [action](int refused, const char*, const char*) { return refused == action; });
    }

    {
        LogCapture log;
        QVERIFY(!db.initializeDatabase());
        QCOMPARE(
            log.count(QtWarningMsg, "database initialization: failed to create initial schema: "),
            failedStatements);
        QVERIFY(log.contains(failedStatements == 0 ? QtWarningMsg : QtDebugMsg, failedText));
        QCOMPARE(db.lastOpening().cannotReadNow.isEmpty(), failedStatements != 0);
        QVERIFY(location->discardedFiles().isEmpty());
    }

    if (refusal) {
        // The file opened: the other statements ran, but the version stays
        // unset so that the next start builds the file again.
        QCOMPARE(scalar("PRAGMA user_version;"), 0);
        QCOMPARE(rowsOf("SELECT name FROM teacher;"), QStringList{"Default Teacher"});
        refusal.reset();
    } else if (obstacle == "directory") {
        QVERIFY(QDir(location->databasePath()).removeRecursively());
    } else {
        qputenv("XDG_DATA_HOME", QFile::encodeName(location->root()));
    }

    // Once the obstacle is gone the next start succeeds.
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    QCOMPARE(snapshot(), defaultSnapshot());
    QCOMPARE(scalar("PRAGMA user_version;"), 12);
}

void TestDatabaseLifecycle::closedDatabaseFailsQuietly()
{
    QVERIFY(db.initializeDatabase());
    db.addTeacher("Before Close");
    {
        LogCapture log;
        db.closeDatabase();
        QVERIFY(log.contains(QtDebugMsg, "closeDatabase()"));
    }
    QVERIFY(!QSqlDatabase::contains(QSqlDatabase::defaultConnection));

    {
        LogCapture log;
        QVERIFY(!db.forEachTeacher([](const Teacher&) { QFAIL("no teacher while closed"); }));
        QVERIFY(log.contains(QtWarningMsg, "failed for each teacher: "));
        QVERIFY(!db.getClass(1).second);
        QCOMPARE(db.getClass(1).first.id, 0);
        QVERIFY(!db.getTeacher(1).second);
        QCOMPARE(db.getGlobalSettings(), MIC_GAIN_OTHER_HEADSETS);
        QCOMPARE(db.getStationCount(), 0);
        QCOMPARE(db.addClassForTeacher("Closed", 1, Class::MUSIC_TYPE, 0), 0);
        QVERIFY(!db.updateStudentName(1, "Nobody"));
        QVERIFY(!db.updateSplitStudentNames(1, "Nobody", "Either"));
    }

    QVERIFY(db.initializeDatabase());
    QCOMPARE(rowsOf("SELECT name FROM teacher;"), (QStringList{"Default Teacher", "Before Close"}));
}

void TestDatabaseLifecycle::factoryResetLeavesDefaults()
{
    QVERIFY(db.initializeDatabase());
    db.addTeacher("Mr Brandt");
    const int classId = db.addClassForTeacher("Band", 2, Class::MUSIC_TYPE, 1);
    QVERIFY(classId > 0);
    db.addStudentBox(1, 32, 16, classId);
    db.updateGlobalSettings(MIC_GAIN_OTHER_HEADSETS);
    QVERIFY(snapshot() != defaultSnapshot());

    LogCapture log;
    QVERIFY(db.factoryResetDatabase());
    QVERIFY(log.contains(QtInfoMsg, "database: performing factory reset"));
    QCOMPARE(snapshot(), defaultSnapshot());
    QCOMPARE(scalar("PRAGMA user_version;"), 12);
    // The teacher asked for the reset: nothing is set aside.
    QVERIFY(location->discardedFiles().isEmpty());
}

void TestDatabaseLifecycle::backupOpensReadOnly_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("earlier");

    QTest::newRow("new file") << "backup.db"
                              << "";
    QTest::newRow("blanks and non-ASCII") << "Sicherung Klasse 3ü – März €.db"
                                          << "";
    QTest::newRow("over an older backup") << "backup.db"
                                          << "backup";
    // The teacher chose to replace it.
    QTest::newRow("over a file that is not a database") << "backup.db"
                                                        << "text";
}

void TestDatabaseLifecycle::backupOpensReadOnly()
{
    QFETCH(QString, fileName);
    QFETCH(QString, earlier);

    QVERIFY(db.initializeDatabase());
    db.addTeacher("Backed Up"); // still in the write-ahead log
    const QString path = location->filePath(fileName);
    if (earlier == "backup") {
        QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 12));
    } else if (earlier == "text") {
        QVERIFY(writeNotADatabase(path));
    }

    {
        LogCapture log;
        QVERIFY(db.backupDatabaseToFile(path));
        QVERIFY(log.inOrder(QtDebugMsg, {"backupDatabaseToFile: ", "Sqlite3 pointer: ",
                                         "Backup datapase pointer: "}));
        QCOMPARE(log.count(QtWarningMsg, "backupDatabaseToFile"), 0);
    }
    QVERIFY(QFileInfo(path).isFile());

    // The check the restore applies to a chosen file.
    const QStringList live = snapshot();
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase("QSQLITE", "testDBValid");
        probe.setDatabaseName(path);
        probe.setConnectOptions("QSQLITE_OPEN_READONLY");
        QVERIFY2(probe.open(), qPrintable(probe.lastError().text()));
        {
            QSqlQuery query(probe);
            query.exec("SELECT id FROM teacher;");
            query.next();
            QVERIFY(query.isValid());
            QCOMPARE(query.value("id").toInt(), 1);
        }
        QCOMPARE(snapshot(probe), live);
        QCOMPARE(scalar("PRAGMA user_version;", probe), 12);
        QSqlQuery write(probe);
        QVERIFY(!write.exec("INSERT INTO teacher (name) VALUES ('x');"));
        probe.close();
    }
    QSqlDatabase::removeDatabase("testDBValid");

    // One file to carry away: the copy is not marked as one kept with a
    // write-ahead log, so neither the check above nor a program that opens
    // it afterwards leaves a log or its index beside it.
    const auto sideFiles = [&path] {
        QStringList found;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            if (QFileInfo::exists(path + QLatin1String(suffix))) {
                found << QLatin1String(suffix);
            }
        }
        return found;
    };
    QCOMPARE(sideFiles(), QStringList());
    QCOMPARE(readBytes(path).mid(18, 2), QByteArray("\x01\x01"));
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
        reader.setDatabaseName(path);
        QVERIFY(reader.open());
        QCOMPARE(scalar("SELECT count(*) FROM teacher WHERE name = 'Backed Up';", reader), 1);
        QSqlQuery mode(reader);
        QVERIFY(mode.exec("PRAGMA journal_mode;") && mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("delete"));
        reader.close();
    }
    QSqlDatabase::removeDatabase("reader");
    QCOMPARE(sideFiles(), QStringList());
}

void TestDatabaseLifecycle::backupFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("level");

    QTest::newRow("destination cannot be opened")
        << "missing directory"
        << "Failed to open backup file: " << int(QtDebugMsg);
    // A folder is not replaced by a file.
    QTest::newRow("destination is a folder")
        << "folder"
        << "backupDatabaseToFile: copy into" << int(QtWarningMsg);
    QTest::newRow("database closed") << "closed"
                                     << "" << int(QtDebugMsg);
}

void TestDatabaseLifecycle::backupFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, logged);
    QFETCH(int, level);

    QVERIFY(db.initializeDatabase());
    QString path = location->filePath("backup.db");
    QByteArray before;
    if (failure == "missing directory") {
        path = location->filePath("no such folder/backup.db");
    } else if (failure == "folder") {
        QVERIFY(QDir().mkpath(path + "/Monday"));
    } else {
        db.closeDatabase();
    }

    LogCapture log;
    QVERIFY(!db.backupDatabaseToFile(path));
    QVERIFY(log.contains(QtDebugMsg, "backupDatabaseToFile: "));
    if (!logged.isEmpty()) {
        QVERIFY(log.contains(QtMsgType(level), logged));
    }
    QCOMPARE(readBytes(path), before);
    QVERIFY(!QFileInfo::exists(BackupFileWriter::temporaryPath(path)));
    if (failure == "folder") {
        QVERIFY(QFileInfo(path + "/Monday").isDir());
    }
    if (failure == "closed") {
        QVERIFY(!QFile::exists(path));
        QVERIFY(!log.contains(QtDebugMsg, "Sqlite3 pointer: "));
    }
}

void TestDatabaseLifecycle::backupOverAWalCopy_data()
{
    // Another program still has the earlier copy open (a file manager's
    // preview, a second console's restore dialog): the copy's pages could
    // not be moved from its log into the file when it is closed.
    QTest::addColumn<bool>("readerOpen");
    QTest::newRow("nobody else has the copy open") << false;
    QTest::newRow("a reader has the copy open") << true;
}

void TestDatabaseLifecycle::backupOverAWalCopy()
{
    QFETCH(bool, readerOpen);

    // An earlier copy in write-ahead-log mode, as one taken from the running
    // database is.
    const QString path = location->filePath("Monday backup.db");
    QVERIFY(writeDatabaseFile(
        path, version12Schema() + schoolRows() + QStringList{"PRAGMA journal_mode = WAL;"}, 12));
    const QStringList earlier = snapshotOfFile(path);
    QVERIFY(db.initializeDatabase());
    db.addTeacher("New since Monday");
    const QStringList live = snapshot();
    QVERIFY(live != earlier);

    const QString readerName = QStringLiteral("reader");
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", readerName);
        reader.setDatabaseName(path);
        if (readerOpen) {
            QVERIFY(reader.open());
            QCOMPARE(rowsOf("PRAGMA journal_mode;", reader), QStringList{"wal"});
            QCOMPARE(scalar("SELECT COUNT(*) FROM teacher;", reader), 2);
        }

        const bool reported = db.backupDatabaseToFile(path);

        // What a reported success promises: the file by itself, without the
        // log and index beside it, holds the whole copy. Read from a copy of
        // the file alone while the reader is still there.
        const QString alone = location->filePath("file alone.db");
        QVERIFY(QFile::copy(path, alone));
        if (reported) {
            QCOMPARE(snapshotOfFile(alone), live);
        } else {
            // A copy that failed left the earlier one as it was.
            QVERIFY(readerOpen);
            QCOMPARE(snapshotOfFile(alone), earlier);
            QCOMPARE(snapshotOfFile(path), earlier);
        }
        reader.close();
    }
    QSqlDatabase::removeDatabase(readerName);
}

void TestDatabaseLifecycle::backupStoppedAtEachStep_data()
{
    // What the chosen path held before: a backup of this program, or one
    // that an earlier version left when its copy in place was cut short (a
    // journal beside it, with which the engine would undo the half copy).
    QTest::addColumn<QString>("earlier");
    // The step before which the program stops, as a kill would stop it; or
    // what goes wrong instead; or nothing.
    QTest::addColumn<QString>("fault");
    for (const char* earlier : {"a whole backup", "a copy cut short with its journal"}) {
        for (const char* fault :
             {"stopped before copy", "stopped before sync", "stopped before check",
              "stopped before rename", "the disk full", "damaged before its check", "none"}) {
            QTest::addRow("over %s, %s", earlier, fault) << earlier << fault;
        }
    }
}

void TestDatabaseLifecycle::backupStoppedAtEachStep()
{
    QFETCH(QString, earlier);
    QFETCH(QString, fault);
    QVERIFY(QDir().mkpath(location->filePath("backups")));
    const QString name = "Weekly backup.db";
    const QString path = location->filePath("backups/" + name);
    const QString journal = path + "-journal";
    const QString temporary = BackupFileWriter::temporaryPath(path);
    QVERIFY(writeDatabaseFile(path, version12Schema() + schoolRows(), 12));
    if (earlier == "a copy cut short with its journal") {
        QVERIFY(QFile::remove(path));
        QVERIFY(writeCutShort(location->filePath("source.db"), path));
        QVERIFY(!sideFileHoldingPart(path).isEmpty());
    }
    const QByteArray earlierBytes = readBytes(path);
    const QByteArray earlierJournal = readBytes(journal);
    const QStringList earlierSnapshot =
        earlierJournal.isEmpty() ? snapshotOfFile(path) : QStringList();
    QVERIFY(db.initializeDatabase());
    db.addTeacher("New this week");
    const QStringList live = snapshot();
    const auto beside = [&] {
        return QDir(location->filePath("backups"))
            .entryList({name + "-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    };

    const QString stop = fault.startsWith("stopped before ") ? fault.mid(15) : QString();
    db.backupProceed = [&](const char* step) {
        if (fault == "damaged before its check" && QLatin1String(step) == "check") {
            QByteArray bytes = readBytes(temporary);
            bytes.chop(bytes.size() / 2);
            return writeBytes(temporary, bytes);
        }
        return QLatin1String(step) != stop;
    };
    rlimit fileSize{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &fileSize), 0);
    const rlimit unlimited = fileSize;
    const auto ignoreXfsz = std::signal(SIGXFSZ, SIG_IGN);
    if (fault == "the disk full") {
        // No file of this process may grow past two pages, as on a disk that
        // fills up during the copy.
        fileSize.rlim_cur = 2 * 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &fileSize), 0);
    }
    const bool written = db.backupDatabaseToFile(path);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    std::signal(SIGXFSZ, ignoreXfsz);
    db.backupProceed = nullptr;

    QCOMPARE(written, fault == "none");
    if (written) {
        // The new backup whole, and only it.
        QCOMPARE(beside(), QStringList());
        QVERIFY(sideFileHoldingPart(path).isEmpty());
        QVERIFY(probeBackupFile(path));
        QCOMPARE(snapshotOfFile(path), live);
    } else {
        // The earlier file as it was, with what was beside it.
        QCOMPARE(readBytes(path), earlierBytes);
        QCOMPARE(readBytes(journal), earlierJournal);
        QCOMPARE(beside(),
                 earlierJournal.isEmpty() ? QStringList() : QStringList{name + "-journal"});
        if (earlierJournal.isEmpty()) {
            QVERIFY(probeBackupFile(path));
            QCOMPARE(snapshotOfFile(path), earlierSnapshot);
        }
    }
    // A failure removes what it wrote; a stop, as a kill, leaves it.
    QCOMPARE(QFileInfo::exists(temporary), !stop.isEmpty() && stop != "copy");
    if (QFileInfo::exists(temporary)) {
        // As a power cut may leave it: its first blocks never reached the
        // disk and read as zeros.
        QByteArray torn = readBytes(temporary);
        torn.replace(0, 4096, QByteArray(4096, '\0'));
        QVERIFY(writeBytes(temporary, torn));
    }

    // The next backup to the same path, over whatever that left.
    QVERIFY(db.backupDatabaseToFile(path));
    QCOMPARE(QDir(location->filePath("backups"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{name});
    QVERIFY(probeBackupFile(path));
    QCOMPARE(snapshotOfFile(path), live);
}

void TestDatabaseLifecycle::restoredBackupInitialises()
{
    QVERIFY(db.initializeDatabase());
    db.addTeacher("Ms Okafor");
    const QString backup = location->filePath("restore-me.db");
    db.backupDatabaseToFile(backup);
    const QStringList saved = snapshot();

    db.deleteTeacher(2);
    QVERIFY(snapshot() != saved);

    // What the restore does with an accepted file.
    db.closeDatabase();
    QVERIFY(QFile::remove(location->databasePath()));
    QVERIFY(QFile::copy(backup, location->databasePath()));
    QVERIFY(db.initializeDatabase());
    QCOMPARE(snapshot(), saved);
    QVERIFY(location->discardedFiles().isEmpty());
}

QTEST_GUILESS_MAIN(TestDatabaseLifecycle)
#include "tst_database_lifecycle.moc"
