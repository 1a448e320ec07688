/*
 * Opens the classroom database at a fixed path under the application's data directory and serves
 * every read and write of its teachers, classes, students, stations, presets and settings.
 * openDatabase reads the schema version, converts an older file step by step, and sets aside or
 * removes a file it cannot keep before making a new one from sql_init. It records what happened in
 * `opening`, which the opening observer can read. All statements run on the default connection
 * that `connection` holds, through execute(), which also checks the batch flags that
 * startTransaction, commitTransaction and rollbackTransaction set. Engine hooks on the same handle
 * report each committed change to the change observer. The connection must be closed before the
 * file is moved or removed, as factoryResetDatabase and openDatabase do, and backups go through
 * BackupFileWriter with copyInto making the copy.
 */
#include "database/tavikdatabase.h"

#include "database/backupfilewriter.h"
#include "database/sqliteresult.h"
#include "link/durablefile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Joined to the data directory by getDBPath; every opening, reset and removal uses this one name.
constexpr const char* DATABASE_FILE_NAME = "ondrel.db";
constexpr const char* SQLITE_DRIVER = "QSQLITE";
// The count before an insert is compared with ">", so an insert goes ahead only while fewer than
// the limit are stored: were the limit 16, a count of 15 lets the sixteenth in and a count of 16
// refuses.
constexpr int MAX_TEACHER_COUNT_BEFORE_INSERT = TavikDatabase::MAX_TEACHERS - 1;
constexpr int MAX_CLASS_COUNT_BEFORE_INSERT = TavikDatabase::MAX_CLASSES_PER_TEACHER - 1;

// Moved along with a file that is set aside and removed with one that is deleted, so that no old
// log or journal is applied to the next file at the same path.
constexpr const char* SIDE_FILE_SUFFIXES[] = {"-wal", "-shm", "-journal"};
// Where a database file's header says how it is journalled (write and read
// version, one byte each).
constexpr qint64 WRITE_VERSION_OFFSET = 18;

// A file that has to make way for a new database may still hold a school's
// teachers and classes: a conversion that failed half-way, a file another
// program version wrote, or one that could not be read just now. Rather than
// deleting it, keep it beside the new database under a name of its own.
// Returns where the file was kept; empty when it was removed (or there was
// nothing worth keeping).
QString setAsideDatabaseFile(const QString& path)
{
    const QFileInfo info(path);
    // A missing, non-regular or empty file holds nothing worth keeping and goes straight to
    // removal below.
    if (info.isFile() && info.size() > 0) {
        // The name has the form ondrel-discarded-YYYYMMDD-HHMMSS.db, with -2, -3 and so on added
        // when that name is taken.
        const QString kept = TavikDatabase::datedFilePath(info.absolutePath() +
                                                          QStringLiteral("/ondrel-discarded-"));
        if (QFile::rename(path, kept)) {
            // The side files follow under matching names, so the kept file still opens with its
            // own pending log pages.
            for (const char* suffix : SIDE_FILE_SUFFIXES) {
                const QString side = path + QLatin1String(suffix);
                if (QFileInfo::exists(side)) {
                    QFile::rename(side, kept + QLatin1String(suffix));
                }
            }
            qInfo() << "database initialization: kept the replaced database as" << kept;
            return kept;
        }
    }
    // Reached also when the rename failed: the file and its side files are removed so that the new
    // database starts from nothing.
    TavikDatabase::removeDatabaseFile(path);
    return QString();
}

// The engine handle behind Qt's SQLite driver, or null when there is none.
sqlite3* sqliteHandle(const QSqlDatabase& database)
{
    // A closed or invalid connection has no handle; every caller takes null to mean that there is
    // no database to act on.
    if (!database.isValid() || !database.isOpen()) {
        return nullptr;
    }
    const QVariant handle = database.driver()->handle();
    // Checking the type name keeps a handle of some other driver from being read as an SQLite one.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    // The variant holds the pointer itself, so its data is read as a pointer to a sqlite3*.
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The header of a database file copied from one kept with a write-ahead log
// says so (bytes 18 and 19 are 2), and whoever opened the copy then (the
// check of a backup, the restore, another program) would make a log and its
// index beside it, which a read-only opener leaves there. The copy is to be
// one file that can be carried away: its header is set to the rollback
// journal's 1 and 1, as the engine's own change of mode would set it.
bool markRollbackJournal(const QString& path, QString* error)
{
    static const char ROLLBACK_JOURNAL[] = {1, 1};
    // Opened write-only without truncation, so only the two header bytes change and the rest of
    // the copy stays as the engine wrote it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    // pwrite writes at the given offset without moving any file position; a short write counts as
    // a failure too.
    bool written = fd >= 0 && ::pwrite(fd, ROLLBACK_JOURNAL, sizeof ROLLBACK_JOURNAL,
                                       WRITE_VERSION_OFFSET) == ssize_t(sizeof ROLLBACK_JOURNAL);
    // `error` is written without a check, so every caller must pass a string; copyInto passes one
    // of its own.
    if (!written) {
        *error = durablefile::systemError();
    }
    // A failing close after a good write still fails the call, since the bytes may not have
    // reached the file; after a failed write, the write's own error is kept.
    if (fd >= 0 && ::close(fd) != 0 && written) {
        *error = durablefile::systemError();
        written = false;
    }
    return written;
}

// Row readers: the record of the row the query stands on, each field from its
// column (NULL reads as 0, false or an empty string).

Teacher readTeacher(const QSqlQuery& query)
{
    Teacher record{};
    record.id = query.value(QStringLiteral("id")).toInt();
    record.name = query.value(QStringLiteral("name")).toString();
    record.globalPreset = query.value(QStringLiteral("global_preset")).toBool();
    return record;
}

Class readClass(const QSqlQuery& query)
{
    Class record;
    record.id = query.value(QStringLiteral("id")).toInt();
    record.name = query.value(QStringLiteral("name")).toString();
    record.split = query.value(QStringLiteral("split")).toInt();
    record.type = query.value(QStringLiteral("type")).toString();
    return record;
}

// idColumn: "id" in table `station`, "station.id" in the view `station_student`.
Station readStation(const QSqlQuery& query, const QString& idColumn)
{
    Station record{};
    // The id column is named by the caller because the view renames it; every other column has the
    // same name in the table and in the view.
    record.id = query.value(idColumn).toInt();
    record.port = query.value(QStringLiteral("port")).toInt();
    record.x = query.value(QStringLiteral("x")).toInt();
    record.y = query.value(QStringLiteral("y")).toInt();
    record.classId = query.value(QStringLiteral("class")).toInt();
    record.student0 = query.value(QStringLiteral("student_0")).toInt();
    record.student1 = query.value(QStringLiteral("student_1")).toInt();
    return record;
}

GroupPreset readGroupPreset(const QSqlQuery& query)
{
    GroupPreset record{};
    record.id = query.value(QStringLiteral("id")).toInt();
    record.name = query.value(QStringLiteral("name")).toString();
    record.classId = query.value(QStringLiteral("class")).toInt();
    return record;
}

} // namespace

// Run in order on a new database only. The trigger is created before the default class is
// inserted, so that class gets its six presets as well. The default class names teacher 1, which
// is the id the first insert into an empty teacher table receives. The globalsettings row is the
// one row that getGlobalSettings reads and updateGlobalSettings changes.
const std::array<const char*, 12> TavikDatabase::sql_init = {
    "CREATE TABLE IF NOT EXISTS teacher (id INTEGER PRIMARY KEY, name TEXT, global_preset INTEGER "
    "DEFAULT 0);",
    "CREATE TABLE IF NOT EXISTS class (id INTEGER PRIMARY KEY, name TEXT, teacher INTEGER, type "
    "TEXT DEFAULT 'music', split INTEGER DEFAULT 0, FOREIGN KEY(teacher) REFERENCES teacher(id) ON "
    "DELETE CASCADE);",
    "CREATE TABLE IF NOT EXISTS student (id INTEGER PRIMARY KEY, name TEXT DEFAULT '', class "
    "INTEGER, FOREIGN KEY(class) REFERENCES class(id) ON DELETE CASCADE);",
    "CREATE TABLE IF NOT EXISTS station (id INTEGER PRIMARY KEY, port INTEGER, x INTEGER, y "
    "INTEGER, class INTEGER, student_0 INTEGER, student_1 INTEGER, FOREIGN KEY(class) REFERENCES "
    "class(id) ON DELETE CASCADE, FOREIGN KEY(student_0) REFERENCES student(id) ON DELETE CASCADE, "
    "FOREIGN KEY(student_1) REFERENCES student(id) ON DELETE CASCADE);",
    "CREATE TABLE IF NOT EXISTS group_preset (id INTEGER PRIMARY KEY, name TEXT, class INTEGER, "
    "FOREIGN KEY(class) REFERENCES class(id) ON DELETE CASCADE);",
    "CREATE TABLE IF NOT EXISTS group_preset_student (id INTEGER PRIMARY KEY, group_preset "
    "INTEGER, student INTEGER, index_ INTEGER, FOREIGN KEY(group_preset) REFERENCES "
    "group_preset(id) ON DELETE CASCADE);",
    "CREATE TABLE IF NOT EXISTS globalsettings (microphone_gain INTEGER DEFAULT 0);",
    "INSERT INTO globalsettings (microphone_gain) VALUES (0);",
    "CREATE TRIGGER IF NOT EXISTS create_group_preset AFTER INSERT ON class BEGIN \n"
    "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 1', new.id);\n"
    "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 2', new.id);\n"
    "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 3', new.id);\n"
    "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 4', new.id);\n"
    "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 5', new.id);\n"
    "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 6', new.id);\n"
    "END;",
    "INSERT INTO teacher (name) VALUES ('Default Teacher');",
    "INSERT INTO class (name, teacher) VALUES ('Default Class', 1);",
    "CREATE VIEW IF NOT EXISTS station_student AS SELECT station.id AS 'station.id', port, x, y, "
    "station.class AS class, student_0, student_1, s0.name AS name_0, s1.name AS name_1 FROM "
    "station LEFT OUTER JOIN student AS s0 ON student_0 = s0.id LEFT OUTER JOIN student AS s1 ON "
    "student_1 = s1.id;",
};

// Keyed by the version a step converts from: applyConversion runs the statements of key 11 and
// then sets the version to 12. checkBackupFile tries the same steps on a copy in memory before a
// backup is accepted.
const QMap<unsigned short, QStringList> TavikDatabase::CONVERSION_MAP = {
    {11,
     {QStringLiteral(
          "CREATE TABLE IF NOT EXISTS globalsettings (microphone_gain INTEGER DEFAULT 0);"),
      QStringLiteral("INSERT INTO globalsettings (microphone_gain) VALUES (0);")}},
};

QString TavikDatabase::getDBPath(QString fileName)
{
    // The first standard location, or an empty string when the list is empty; the directory is
    // made when missing so that the engine can create the file in it.
    const QString dataDir =
        QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(0);
    QDir dir(dataDir);
    if (!dir.exists()) {
        dir.mkpath(QStringLiteral("."));
    }
    return dataDir + QDir::separator() + fileName;
}

QString TavikDatabase::datedFilePath(const QString& stem)
{
    // The stem plus the local time to the second, for example stem-YYYYMMDD-HHMMSS; when two files
    // are named within the same second, -2, -3 and so on are added until a free name is found.
    const QString dated =
        stem + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = dated + QStringLiteral(".db");
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = dated + QStringLiteral("-%1.db").arg(n);
    }
    return path;
}

bool TavikDatabase::removeDatabaseFile(const QString& path)
{
    // True only when the file and every side file are gone or never existed. The removal is
    // written before `&& removed`, so each file is still tried after an earlier one failed.
    bool removed = !QFileInfo::exists(path) || QFile::remove(path);
    for (const char* suffix : SIDE_FILE_SUFFIXES) {
        const QString side = path + QLatin1String(suffix);
        removed = (!QFileInfo::exists(side) || QFile::remove(side)) && removed;
    }
    return removed;
}

// ---------------------------------------------------------------------------
// Lifecycle

bool TavikDatabase::initializeDatabase()
{
    // A fresh record for each attempt, so that a reset or a second opening reports only what this
    // opening did.
    opening = Opening();
    const bool opened = openDatabase();
    // After the opening: the defaults of a new database and a conversion are
    // no changes that anybody made.
    watchChanges();
    // Runs whether or not the opening succeeded, so the observer can read `opening` for either
    // outcome.
    if (openingObserver) {
        openingObserver();
    }
    return opened;
}

void TavikDatabase::setOpeningObserver(std::function<void()> observer)
{
    openingObserver = std::move(observer);
}

void TavikDatabase::setChangeObserver(std::function<void()> observer)
{
    changeObserver = std::move(observer);
    // Takes effect at once on an open connection; without one, initializeDatabase applies it after
    // the next opening.
    watchChanges();
}

void TavikDatabase::watchChanges()
{
    sqlite3* handle = sqliteHandle(connection);
    // Nothing to hook yet; initializeDatabase calls this again once a connection is open.
    if (handle == nullptr) {
        return;
    }
    // A flag left over from rows under the old hooks must not fire the new observer at its first
    // commit.
    uncommittedChange = false;
    if (!changeObserver) {
        // Without an observer, all three hooks are cleared, so the engine calls no function that
        // holds a pointer to this object.
        sqlite3_update_hook(handle, nullptr, nullptr);
        sqlite3_commit_hook(handle, nullptr, nullptr);
        sqlite3_rollback_hook(handle, nullptr, nullptr);
        return;
    }
    // Every row that any statement on the connection inserts, updates or
    // deletes, whoever runs it (the screens' own SQL included), counts once
    // its transaction commits; the observer runs as the commit begins, so
    // that it has noted the change before the change is stored. A batch
    // rolled back, by its caller or by the engine, stored nothing.
    sqlite3_update_hook(
        handle,
        [](void* self, int, const char*, const char*, sqlite3_int64) {
            // Set once per row; the commit hook turns any number of rows into a single call.
            static_cast<TavikDatabase*>(self)->uncommittedChange = true;
        },
        this);
    sqlite3_commit_hook(
        handle,
        [](void* self) {
            auto* database = static_cast<TavikDatabase*>(self);
            if (database->uncommittedChange) {
                database->uncommittedChange = false;
                database->changeObserver();
            }
            // A non-zero return would make the engine turn the commit into a rollback, so 0 lets
            // every commit go on.
            return 0;
        },
        this);
    sqlite3_rollback_hook(
        handle, [](void* self) { static_cast<TavikDatabase*>(self)->uncommittedChange = false; },
        this);
}

bool TavikDatabase::openDatabase()
{
    qInfo() << "database initialization: initializing database";

    // Without a name this becomes the default connection, and every QSqlQuery made without one,
    // here and in the other methods, runs on it.
    connection = QSqlDatabase::addDatabase(QLatin1String(SQLITE_DRIVER));
    const QString path = getDBPath(QLatin1String(DATABASE_FILE_NAME));
    // Decides whether sql_init runs: a file that was there before keeps its content, and only a
    // new or replaced one gets the initial schema.
    bool existed = QFile::exists(path);

    connection.setDatabaseName(path);
    // An open that fails for another reason goes on: the version read below then fails, reads as
    // 0, and the file is set aside or removed like one of another version.
    if (!connection.open()) {
        qDebug() << "database initialization: failed to open existing database";
        if (classifySqliteError(connection.lastError()) == SqliteResult::CannotReadNow) {
            return cannotReadNow(QStringLiteral("open"), connection.lastError());
        }
    }

    // A file that cannot be read just now (no room for the engine's index
    // of its log, a lock, an I/O error) is still this program's database:
    // only one that was read and found to be none of this program's, or of
    // a version it cannot keep, makes way below.
    unsigned short version = 0;
    // On failure getUserVersion leaves `version` at 0, which sends the file into the conversion
    // loop and, finding no step from 0, to replacement.
    QSqlError versionError;
    if (!getUserVersion(&version, &versionError) &&
        classifySqliteError(versionError) == SqliteResult::CannotReadNow) {
        return cannotReadNow(QStringLiteral("read"), versionError);
    }
    qDebug() << "database initialization: found user_version" << version
             << ", expected USER_VERSION" << USER_VERSION;

    if (version < USER_VERSION) {
        qDebug() << "database initialization: user version at older rev, converting existing "
                    "database";
        while (version < USER_VERSION) {
            // A conversion that ran without moving the version on failed too:
            // running it again would only repeat its inserts.
            QSqlError conversionError;
            // With no step from this version, applyConversion returns false with the error
            // untouched, which classifies as Other and ends the loop below.
            const bool applied = applyConversion(version, &conversionError);
            if (!applied && classifySqliteError(conversionError) == SqliteResult::CannotReadNow) {
                return cannotReadNow(QStringLiteral("convert"), conversionError);
            }
            // Starts equal to `version`, so a failed step leaves it equal and ends the loop; for
            // 11 a good step reads back 12 and the loop stops at USER_VERSION.
            unsigned short converted = version;
            if (applied) {
                // The step is done; a version that cannot be read back now
                // (a lock held past the busy timeout, an I/O error) says
                // nothing of the file, as at the first read.
                QSqlError readError;
                if (!getUserVersion(&converted, &readError) &&
                    classifySqliteError(readError) == SqliteResult::CannotReadNow) {
                    return cannotReadNow(QStringLiteral("read"), readError);
                }
            }
            // Also catches a step whose statements ran but whose version write did not take, since
            // running it again would repeat its inserts.
            if (converted <= version) {
                qDebug() << "database initialization: error converting existing data for version "
                         << version;
                break;
            }
            version = converted;
        }
    }

    // A failed conversion leaves the version below USER_VERSION.
    if (version != USER_VERSION) {
        qDebug() << "database initialization: user version mismatch, clearing existing data";
        // A database begun and stopped before its tables were made (a
        // creation or a factory reset cut short) holds nothing of a school:
        // it goes like an empty file, and no message names it as a keeper.
        const bool holdsNothing = holdsNoTable();
        // Closed before the file is moved or removed, so no engine handle still refers to it.
        closeDatabase();
        if (holdsNothing) {
            qInfo() << "database initialization: the file holds no table; it is removed";
            removeDatabaseFile(path);
        } else {
            // Where the old file went, so the caller can name it in a message; empty when it was
            // removed after all.
            opening.setAside = setAsideDatabaseFile(path);
        }
        // A new default connection on the now-empty path; the engine creates the file when it
        // opens it.
        connection = QSqlDatabase::addDatabase(QLatin1String(SQLITE_DRIVER));
        connection.setDatabaseName(path);
        if (!connection.open()) {
            qDebug() << "database initialization: failed to open new database";
        }
        // So that the initial schema and version are written below.
        existed = false;
    }

    // Run at every opening, new or kept. WAL with NORMAL sync; foreign keys, which the engine
    // enables per connection, so the ON DELETE CASCADE clauses take effect; and full auto-vacuum,
    // which on an existing file only takes effect through the VACUUM that follows.
    for (const char* statement :
         {"PRAGMA SYNCHRONOUS = NORMAL;", "PRAGMA JOURNAL_MODE = WAL;", "PRAGMA FOREIGN_KEYS = ON;",
          "PRAGMA AUTO_VACUUM = FULL;", "VACUUM;"}) {
        QSqlQuery query;
        query.exec(QLatin1String(statement));
    }

    // A file kept from before already holds its schema; sql_init would add a second default
    // teacher and class to it, because its inserts have no IF NOT EXISTS.
    if (existed) {
        return true;
    }

    // Reported through `opening` both when sql_init succeeds and when it fails.
    opening.madeAnew = true;
    bool created = true;
    QSqlQuery query;
    for (const char* statement : sql_init) {
        // Every statement is tried, so that the log lists each one that failed.
        if (!query.exec(QString::fromUtf8(statement))) {
            qWarning() << "database initialization: failed to create initial schema: "
                       << query.lastError();
            qDebug() << statement;
            created = false;
        }
    }
    // The version stays 0, so the next opening sets this half-made file aside, or removes it when
    // it holds no table, rather than keeping it.
    if (!created) {
        return false;
    }
    // Written last, so a file stopped before this point reads as version 0 at the next opening.
    setUserVersion(USER_VERSION);
    return true;
}

bool TavikDatabase::cannotReadNow(const QString& what, const QSqlError& error)
{
    // When the driver gave its own text, only the engine's part is kept; otherwise Qt's combined
    // text is used.
    const QString cause = error.driverText().isEmpty() ? error.text() : error.databaseText();
    // Never left empty, so a caller can tell from this field alone that the opening stopped for
    // this reason.
    opening.cannotReadNow = cause.isEmpty() ? QStringLiteral("it cannot be read") : cause;
    qWarning().noquote() << QStringLiteral("database initialization: cannot %1 the database now "
                                           "(%2); it is left as it is")
                                .arg(what, error.text());
    // The file is closed and left in place, neither converted nor set aside, so a later opening
    // may still read it.
    closeDatabase();
    return false;
}

bool TavikDatabase::holdsNoTable()
{
    // Only a file read as a database of no table: one that cannot be read
    // may hold anything.
    QSqlQuery query;
    // sqlite_master lists tables, indexes, views and triggers, so zero rows means nothing was ever
    // created; a query that fails counts as a file that holds something.
    return query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master;")) && query.next() &&
           query.value(0).toLongLong() == 0;
}

bool TavikDatabase::getUserVersion(unsigned short* version, QSqlError* error)
{
    QSqlQuery query;
    // Both pointers are written without a check and must be given; on failure the version reads as
    // 0.
    if (!query.exec(QStringLiteral("PRAGMA USER_VERSION;")) || !query.next()) {
        *error = query.lastError();
        *version = 0;
        return false;
    }
    const qlonglong value = query.value(0).toLongLong();
    // The field is a signed 32-bit word; a value that does not fit must not
    // wrap round onto a version this program knows.
    *version = value < 0 || value > 0xffff ? 0xffff : static_cast<unsigned short>(value);
    return true;
}

bool TavikDatabase::applyConversion(unsigned short version, QSqlError* error)
{
    const auto entry = CONVERSION_MAP.constFind(version);
    if (entry == CONVERSION_MAP.constEnd()) {
        return false;
    }
    // The target version of this step: from 11 it is 12.
    const unsigned short next = version + 1;
    qDebug() << "database conversion: converting to version " << next;

    QSqlQuery query;
    // The statements run one by one, with no transaction of their own, so a step that fails
    // half-way keeps its earlier statements and leaves the version where it was.
    for (const QString& statement : entry.value()) {
        if (!query.exec(statement)) {
            qWarning() << "database conversion: failed to convert to version " << next << ": "
                       << query.lastError();
            if (error != nullptr) {
                *error = query.lastError();
            }
            return false;
        }
    }
    // The version only moves once every statement of the step has succeeded; openDatabase reads it
    // back to confirm.
    setUserVersion(next);
    return true;
}

void TavikDatabase::setUserVersion(unsigned short version)
{
    QSqlQuery query;
    query.exec(QStringLiteral("PRAGMA USER_VERSION = ") + QString::number(version));
}

void TavikDatabase::closeDatabase()
{
    qDebug() << "closeDatabase()";
    // The name is taken before the handle is dropped. `connection` is reset before removeDatabase,
    // because Qt warns when a QSqlDatabase copy still refers to the connection it removes.
    const QString name = connection.connectionName();
    connection.close();
    connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool TavikDatabase::factoryResetDatabase()
{
    qInfo() << "database: performing factory reset";
    closeDatabase();
    // The file and all its side files go, so the reopening finds no file, writes sql_init afresh
    // and calls the opening observer like any other opening.
    removeDatabaseFile(getDBPath(QLatin1String(DATABASE_FILE_NAME)));
    return initializeDatabase();
}

bool TavikDatabase::backupDatabaseToFile(QString path) const
{
    qDebug() << "backupDatabaseToFile: " << path;
    // No open engine handle means there is nothing to copy, and no file is written.
    if (!sqliteHandle(connection)) {
        return false;
    }
    BackupFileWriter writer(path);
    writer.proceed = backupProceed;
    // copyInto fills the temporary file that the writer names, and a false result from it makes
    // write() fail; `path` is only written through the writer.
    if (!writer.write([this](const QString& temporary) { return copyInto(temporary); })) {
        qWarning().noquote() << "backupDatabaseToFile: copy into" << path
                             << "failed:" << writer.reason();
        return false;
    }
    return true;
}

bool TavikDatabase::copyInto(const QString& temporary) const
{
    sqlite3* source = sqliteHandle(connection);
    if (!source) {
        return false;
    }
    // SQLite takes file names as UTF-8 whatever the locale says.
    sqlite3* destination = nullptr;
    // OPEN_CREATE makes the temporary file when it is missing; the name is passed as UTF-8, as the
    // comment above says.
    if (sqlite3_open_v2(temporary.toUtf8().constData(), &destination,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        qDebug() << "Failed to open backup file: " << temporary;
        qWarning() << "backupDatabaseToFile: cannot open" << temporary << ":"
                   << sqlite3_errmsg(destination);
        sqlite3_close(destination); // sqlite3_open hands out a handle even when it fails
        return false;
    }
    qDebug() << "Sqlite3 pointer: " << static_cast<const void*>(destination);

    // A new file that is thrown away unless it comes out whole: no journal
    // beside it, and no syncing of each page (the whole file is synced once).
    bool whole = sqlite3_exec(destination, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_backup* backup =
        whole ? sqlite3_backup_init(destination, "main", source, "main") : nullptr;
    if (backup) {
        qDebug() << "Backup datapase pointer: " << static_cast<const void*>(backup);
        // -1 copies every page in one step, holding the source's read lock until it is done.
        const int stepResult = sqlite3_backup_step(backup, -1);
        // finish is called after every step to free the backup object; both results must be good
        // for the copy to count.
        const int finishResult = sqlite3_backup_finish(backup);
        whole = stepResult == SQLITE_DONE && finishResult == SQLITE_OK;
    } else {
        whole = false;
    }
    if (!whole) {
        qWarning() << "backupDatabaseToFile: cannot copy into" << temporary << ":"
                   << sqlite3_errmsg(destination);
    }
    // A failing close fails the copy too, since its last pages may not be written; the file is
    // closed before its header is patched, so the engine holds none of its pages.
    if (sqlite3_close(destination) != SQLITE_OK) {
        qWarning() << "backupDatabaseToFile: cannot close" << temporary;
        whole = false;
    }
    QString error;
    // Only a whole copy that closed cleanly is patched; the patch goes straight to the file,
    // outside the engine.
    if (whole && !markRollbackJournal(temporary, &error)) {
        qWarning().noquote() << "backupDatabaseToFile: cannot mark" << temporary
                             << "as one file:" << error;
        whole = false;
    }
    return whole;
}

void TavikDatabase::startTransaction()
{
    const bool begun = connection.transaction();
    // Set even when the begin failed: execute() then sees autocommit still on, refuses every
    // statement of the batch and marks it failed, so the caller's check sends it to a rollback.
    transactionOpen = true;
    statementFailed = !begun;
}

bool TavikDatabase::commitTransaction()
{
    if (!connection.commit()) {
        qWarning() << "failed to commit transaction: " << connection.lastError();
        // On a failed commit both flags stay set, so the caller's rollbackTransaction still treats
        // the batch as begun.
        return false;
    }
    transactionOpen = false;
    statementFailed = false;
    return true;
}

bool TavikDatabase::rollbackTransaction()
{
    // Read before the flags are cleared; rollBack needs it to tell a batch the engine has already
    // ended from one that was never open.
    const bool begun = transactionOpen;
    transactionOpen = false;
    statementFailed = false;
    return rollBack(begun);
}

bool TavikDatabase::rollBack(bool begun)
{
    // Some failures (a full disk, an I/O error) make the engine roll the
    // whole transaction back by itself; there is nothing left to undo then.
    sqlite3* handle = sqliteHandle(connection);
    // Autocommit back on while a batch was begun means the engine has already ended it, and a
    // rollback would fail because no transaction is active.
    if (begun && handle != nullptr && sqlite3_get_autocommit(handle) != 0) {
        qDebug() << "the engine has rolled the transaction back already";
        return true;
    }
    if (!connection.rollback()) {
        qWarning() << "failed to roll back transaction: " << connection.lastError();
        return false;
    }
    return true;
}

bool TavikDatabase::transactionFailed() const
{
    // Set by execute() when a statement fails, or by batchStillOpen(); cleared by a commit or a
    // rollback.
    return statementFailed;
}

bool TavikDatabase::execute(QSqlQuery& query) const
{
    if (!batchStillOpen()) {
        return false;
    }
    const bool ok = query.exec();
    // Outside a batch a failure only reaches the caller; inside one it also marks the batch, so
    // that its commit is turned into a rollback.
    if (!ok && transactionOpen) {
        statementFailed = true;
    }
    return ok;
}

bool TavikDatabase::execute(QSqlQuery& query, const QString& statement) const
{
    if (!batchStillOpen()) {
        return false;
    }
    // Same rule as the prepared form, for a statement given as text.
    const bool ok = query.exec(statement);
    if (!ok && transactionOpen) {
        statementFailed = true;
    }
    return ok;
}

bool TavikDatabase::batchStillOpen() const
{
    if (!transactionOpen) {
        return true;
    }
    // A batch the engine has rolled back by itself (a full disk) or that
    // could not be begun: its later statements would each be committed on
    // their own, and the caller's rollback would leave them stored.
    sqlite3* handle = sqliteHandle(connection);
    // Autocommit on inside a batch means no transaction is active, whether its begin failed or the
    // engine rolled it back.
    if (handle != nullptr && sqlite3_get_autocommit(handle) != 0) {
        // Logged once; later statements of the same batch are refused without a message.
        if (!statementFailed) {
            qWarning() << "the engine has rolled back the open transaction; its further "
                          "statements are not run";
        }
        statementFailed = true;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Teachers, classes, students and stations

bool TavikDatabase::addStudentBox(int port, int x, int y, int classId)
{
    // Both students and the station go in together or not at all: a student
    // without its station would shift every later student of the class out of
    // line with its seat. Inside a caller's batch they are part of it: a
    // failure is noted for the caller, who rolls the whole batch back.
    const bool inBatch = transactionOpen;
    // A transaction of its own only outside a batch: the engine has no nested BEGIN, so a second
    // begin inside a caller's batch would fail.
    if (!inBatch && !connection.transaction()) {
        qWarning() << "adding student box failed to execute transaction: "
                   << connection.lastError();
        return false;
    }
    // Both students get the port's name, so port 7 gives two rows named "Student 7".
    const QString name = QStringLiteral("Student %1").arg(port);

    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO student (name, class) VALUES (:name, :class);"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":class"), classId);
    bool ok = execute(query);
    // Read right after each run: the prepared insert is run again with the same binds, and
    // lastInsertId gives the row of its latest run.
    const int student0 = query.lastInsertId().toInt();
    if (ok) {
        query.bindValue(QStringLiteral(":name"), name);
        query.bindValue(QStringLiteral(":class"), classId);
        ok = execute(query);
    }
    const int student1 = query.lastInsertId().toInt();
    if (ok) {
        // prepare replaces the student insert and drops its bound values, so all six are bound
        // again.
        query.prepare(
            QStringLiteral("INSERT INTO station (port, x, y, class, student_0, student_1) "
                           "VALUES (:port, :x, :y, :class, :student_0, :student_1);"));
        query.bindValue(QStringLiteral(":port"), port);
        query.bindValue(QStringLiteral(":x"), x);
        query.bindValue(QStringLiteral(":y"), y);
        query.bindValue(QStringLiteral(":class"), classId);
        query.bindValue(QStringLiteral(":student_0"), student0);
        query.bindValue(QStringLiteral(":student_1"), student1);
        ok = execute(query);
    }

    if (!ok) {
        qWarning() << "adding student box failed to execute transaction: " << query.lastError();
        if (!inBatch) {
            // rollBack(true) also covers a transaction the engine has already ended by itself.
            rollBack(true);
        }
        return false;
    }
    if (inBatch) {
        // Inside a caller's batch the commit is the caller's, after its other statements.
        return true;
    }
    if (!connection.commit()) {
        // Left open, the transaction would swallow every later change.
        qWarning() << "adding student box failed to execute transaction: "
                   << connection.lastError();
        rollBack(true);
        return false;
    }
    return true;
}

void TavikDatabase::updateClassType(int classId, const QString& type)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE class SET type = :type WHERE id = :id;"));
    query.bindValue(QStringLiteral(":type"), type);
    query.bindValue(QStringLiteral(":id"), classId);
    // Failures are only logged; inside a batch, execute() has already marked it for the caller.
    if (!execute(query)) {
        qWarning() << "failed to update class type {" << classId << "} type {" << type
                   << "}: " << query.lastError();
    }
}

void TavikDatabase::updateClassSplit(int classId, int split)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE class SET split = :split WHERE id = :id;"));
    query.bindValue(QStringLiteral(":split"), split);
    query.bindValue(QStringLiteral(":id"), classId);
    if (!execute(query)) {
        qWarning() << "failed to update class split {" << classId << "} split{" << split
                   << "}: " << query.lastError();
    }
}

void TavikDatabase::updateClassName(int classId, const QString& name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE class SET name = :name WHERE id = :id;"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":id"), classId);
    if (!execute(query)) {
        qWarning() << "updating class name failed: class{" << classId << "}, name{" << name
                   << "}, error{" << query.lastError() << "}";
    }
}

void TavikDatabase::updateTeacherGlobalPreset(int teacherId, bool globalPreset)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("UPDATE teacher SET global_preset = :global_preset WHERE id = :id;"));
    query.bindValue(QStringLiteral(":global_preset"), globalPreset);
    query.bindValue(QStringLiteral(":id"), teacherId);
    if (!execute(query)) {
        qWarning() << "failed to update teacher global preset {" << teacherId << " global preset{"
                   << (globalPreset ? "true" : "false") << "}: " << query.lastError();
    }
}

void TavikDatabase::updateTeacherName(int teacherId, const QString& name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE teacher SET name = :name WHERE id = :id;"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":id"), teacherId);
    if (!execute(query)) {
        qWarning() << "failed to update teacher name {" << teacherId << "} name{" << name
                   << "}: " << query.lastError();
    }
}

bool TavikDatabase::forEachClass(int teacherId, std::function<void(const Class&)> visitor) const
{
    QSqlQuery query;
    // LIMIT 16 caps how many classes are visited, whatever MAX_CLASSES_PER_TEACHER allows.
    query.prepare(QStringLiteral(
        "SELECT id, name, split, type FROM class WHERE teacher = :teacher LIMIT 16;"));
    query.bindValue(QStringLiteral(":teacher"), teacherId);
    if (!execute(query)) {
        qWarning() << "for each class query failed: teacher{" << teacherId << "}, "
                   << query.lastError();
        return false;
    }
    // A row that fails partway just ends the loop, and true is still returned, since the query
    // itself ran.
    while (query.next()) {
        visitor(readClass(query));
    }
    return true;
}

bool TavikDatabase::updateStudentName(int stationId, const QString& name)
{
    QSqlQuery query;
    // Renames only the station's first student; an unknown station id makes the sub-select NULL,
    // which matches no row, and the update still reports success.
    query.prepare(QStringLiteral("UPDATE student SET name = :name WHERE id = (SELECT student_0 "
                                 "FROM station WHERE id = :id);"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":id"), stationId);
    if (!execute(query)) {
        qWarning() << "failed to update student name{" << name << "}: " << query.lastError();
        return false;
    }
    return true;
}

bool TavikDatabase::updateSplitStudentNames(int stationId, const QString& name0,
                                            const QString& name1)
{
    // A batch of its own, so that a statement refused after the engine ended the batch is noted as
    // well.
    startTransaction();
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE student SET name = :name WHERE id = (SELECT student_0 "
                                 "FROM station WHERE id = :id);"));
    query.bindValue(QStringLiteral(":name"), name0);
    query.bindValue(QStringLiteral(":id"), stationId);
    bool ok = execute(query);
    if (!ok) {
        qWarning() << "failed to update student name{" << name0 << "}: " << query.lastError();
    }
    // Runs even after the first update failed; the rollback below undoes both.
    query.prepare(QStringLiteral("UPDATE student SET name = :name WHERE id = (SELECT student_1 "
                                 "FROM station WHERE id = :id);"));
    query.bindValue(QStringLiteral(":name"), name1);
    query.bindValue(QStringLiteral(":id"), stationId);
    if (!execute(query)) {
        qWarning() << "failed to update student name{" << name1 << "}: " << query.lastError();
        ok = false;
    }
    // Both names or neither; and a transaction whose commit failed must not
    // stay open, or every later change would wait in it.
    if (!ok || transactionFailed() || !commitTransaction()) {
        rollbackTransaction();
        qWarning() << "updating the student names of station {" << stationId
                   << "} failed: rolled back, both names are as they were";
        return false;
    }
    return true;
}

std::pair<Class, bool> TavikDatabase::getClass(int classId) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM class WHERE id = :id;"));
    query.bindValue(QStringLiteral(":id"), classId);
    // The result is not used: a failed or refused query yields no row, and next() reports the miss
    // below.
    execute(query);
    if (!query.next()) {
        qDebug() << "failed to retrieve class{" << classId << "}: " << query.lastError();
        return {Class(), false};
    }
    return {readClass(query), true};
}

bool TavikDatabase::forEachStation(int classId, std::function<void(const Station&)> visitor) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT id, port, x, y, class, student_0, student_1 FROM station "
                                 "WHERE class = :class_id;"));
    query.bindValue(QStringLiteral(":class_id"), classId);
    if (!execute(query)) {
        qWarning() << "failed for each station: " << query.lastError();
        return false;
    }
    while (query.next()) {
        visitor(readStation(query, QStringLiteral("id")));
    }
    return true;
}

std::pair<Teacher, bool> TavikDatabase::getTeacher(int teacherId) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT id, name, global_preset FROM teacher WHERE id = :id;"));
    query.bindValue(QStringLiteral(":id"), teacherId);
    execute(query);
    if (!query.next()) {
        qDebug() << "failed to find teacher{" << teacherId << "}: " << query.lastError();
        return {Teacher{0, QString(), false}, false};
    }
    return {readTeacher(query), true};
}

void TavikDatabase::addTeacher(const QString& name)
{
    QSqlQuery count;
    execute(count, QStringLiteral("SELECT COUNT(id) AS count FROM teacher;"));
    // A count that cannot be read refuses the insert, as a full table does.
    if (!count.next() ||
        count.value(QStringLiteral("count")).toInt() > MAX_TEACHER_COUNT_BEFORE_INSERT) {
        qDebug() << "cannot add teacher{" << name << "}, max teachers reached";
        return;
    }
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO teacher (name) VALUES (:name);"));
    query.bindValue(QStringLiteral(":name"), name);
    if (!execute(query)) {
        qWarning() << "failed to insert teacher {" << name << "}: " << query.lastError();
    }
}

void TavikDatabase::deleteTeacher(int teacherId)
{
    QSqlQuery query;
    // With foreign keys on, the teacher's classes go too, and through them their students,
    // stations, presets and preset students.
    query.prepare(QStringLiteral("DELETE FROM teacher WHERE id = :id;"));
    query.bindValue(QStringLiteral(":id"), teacherId);
    if (!execute(query)) {
        qWarning() << "failed to delete teacher{" << teacherId << "}: " << query.lastError();
    }
}

int TavikDatabase::addClassForTeacher(const QString& name, int teacherId, const QString& type,
                                      int split)
{
    QSqlQuery count;
    count.prepare(QStringLiteral("SELECT COUNT(id) AS count FROM class WHERE teacher = :teacher;"));
    count.bindValue(QStringLiteral(":teacher"), teacherId);
    execute(count);
    if (!count.next() ||
        count.value(QStringLiteral("count")).toInt() > MAX_CLASS_COUNT_BEFORE_INSERT) {
        qDebug() << "cannot add class for teacher, max class count reached";
        // 0 stands for "no class", an id that the engine does not give to a row it numbers itself.
        return 0;
    }
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO class (name, teacher, type, split) VALUES (:name, "
                                 ":teacher, :type, :split);"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":teacher"), teacherId);
    query.bindValue(QStringLiteral(":type"), type);
    query.bindValue(QStringLiteral(":split"), split);
    if (!execute(query)) {
        qWarning() << "failed to insert class for teacher {" << teacherId << "} class {" << name
                   << "}: " << query.lastError();
        return 0;
    }
    // The new class's id; the insert has also fired the trigger, which made the class's six
    // presets in the same statement.
    return query.lastInsertId().toInt();
}

void TavikDatabase::deleteClass(int classId)
{
    QSqlQuery query;
    // Cascades through foreign keys to the class's students, stations, presets and their student
    // rows.
    query.prepare(QStringLiteral("DELETE FROM class WHERE id = :id;"));
    query.bindValue(QStringLiteral(":id"), classId);
    if (!execute(query)) {
        qWarning() << "failed to delete class {" << classId << "}: " << query.lastError();
    }
}

int TavikDatabase::getDefaultClassForTeacher(int teacherId) const
{
    QSqlQuery query;
    // LIMIT 1 without ORDER BY takes whichever row the engine returns first; 0 when the teacher
    // has no class.
    query.prepare(QStringLiteral("SELECT id FROM class WHERE teacher = :teacher LIMIT 1;"));
    query.bindValue(QStringLiteral(":teacher"), teacherId);
    if (!execute(query)) {
        qDebug() << "failed to find default class for teacher {" << teacherId
                 << "}: " << query.lastError();
        return 0;
    }
    if (!query.next()) {
        return 0;
    }
    return query.value(QStringLiteral("id")).toInt();
}

bool TavikDatabase::forEachTeacher(std::function<void(const Teacher&)> visitor) const
{
    QSqlQuery query;
    // At most 16 teachers are visited.
    query.prepare(QStringLiteral("SELECT id, name, global_preset FROM teacher LIMIT 16;"));
    if (!execute(query)) {
        qWarning() << "failed for each teacher: " << query.lastError();
        return false;
    }
    while (query.next()) {
        visitor(readTeacher(query));
    }
    return true;
}

bool TavikDatabase::forEachStudent(int classId, std::function<void(const Student&)> visitor) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM student WHERE class = :class;"));
    query.bindValue(QStringLiteral(":class"), classId);
    if (!execute(query)) {
        qWarning() << "failed for each student: " << query.lastError();
        return false;
    }
    while (query.next()) {
        Student record{};
        record.id = query.value(QStringLiteral("id")).toInt();
        record.name = query.value(QStringLiteral("name")).toString();
        record.classId = query.value(QStringLiteral("class")).toInt();
        visitor(record);
    }
    return true;
}

bool TavikDatabase::forEachStudentStation(int classId,
                                          std::function<void(const StudentStation&)> visitor) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM station_student WHERE class = :class;"));
    query.bindValue(QStringLiteral(":class"), classId);
    if (!execute(query)) {
        qWarning() << "failed for each student station: " << query.lastError();
        return false;
    }
    while (query.next()) {
        StudentStation record{};
        // The Station part comes from the view's "station.id" alias; the names are the view's LEFT
        // JOIN columns, empty when a student row is missing.
        static_cast<Station&>(record) = readStation(query, QStringLiteral("station.id"));
        record.name0 = query.value(QStringLiteral("name_0")).toString();
        record.name1 = query.value(QStringLiteral("name_1")).toString();
        qDebug() << record;
        visitor(record);
    }
    return true;
}

bool TavikDatabase::updateStation(int stationId, int x, int y)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE station SET x = :x, y = :y WHERE id = :id;"));
    query.bindValue(QStringLiteral(":x"), x);
    query.bindValue(QStringLiteral(":y"), y);
    query.bindValue(QStringLiteral(":id"), stationId);
    if (!execute(query)) {
        qWarning() << "failed to update coordinates (" << x << ", " << y << ") for station {"
                   << stationId << "}: " << query.lastError();
        return false;
    }
    return true;
}

int TavikDatabase::getStationCount() const
{
    QSqlQuery query;
    // Counts the stations of every class, not of one.
    query.prepare(QStringLiteral("SELECT count(id) as numStations FROM station;"));
    if (!execute(query)) {
        qWarning() << "failed to get station count: " << query.lastError();
        return 0;
    }
    if (!query.next()) {
        return 0;
    }
    return query.value(QStringLiteral("numStations")).toInt();
}

// ---------------------------------------------------------------------------
// Group presets and global settings

bool TavikDatabase::forEachGroupPreset(int classId,
                                       std::function<void(const GroupPreset&)> visitor) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM group_preset WHERE class = :class;"));
    query.bindValue(QStringLiteral(":class"), classId);
    if (!execute(query)) {
        qWarning() << "failed for each group preset: " << query.lastError();
        return false;
    }
    while (query.next()) {
        visitor(readGroupPreset(query));
    }
    return true;
}

bool TavikDatabase::forEachGroupPresetStudent(
    int studentId, int groupPresetId, std::function<void(const GroupPresetStudent&)> visitor) const
{
    QSqlQuery query;
    // Rows that match both the student and the preset; each carries its position in index_.
    query.prepare(QStringLiteral("SELECT * FROM group_preset_student WHERE student = :student AND "
                                 "group_preset = :group_preset;"));
    query.bindValue(QStringLiteral(":student"), studentId);
    query.bindValue(QStringLiteral(":group_preset"), groupPresetId);
    if (!execute(query)) {
        qWarning() << "failed for each group preset student: " << query.lastError();
        return false;
    }
    while (query.next()) {
        GroupPresetStudent record{};
        record.id = query.value(QStringLiteral("id")).toInt();
        record.student = query.value(QStringLiteral("student")).toInt();
        record.groupPreset = query.value(QStringLiteral("group_preset")).toInt();
        record.index = query.value(QStringLiteral("index_")).toInt();
        visitor(record);
    }
    return true;
}

std::pair<GroupPreset, bool> TavikDatabase::getGroupPreset(int presetId) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM group_preset WHERE id = :id;"));
    query.bindValue(QStringLiteral(":id"), presetId);
    execute(query);
    if (!query.next()) {
        qDebug() << "failed to retrieve group preset {" << presetId << "}: " << query.lastError();
        return {GroupPreset{0, QString(), 0}, false};
    }
    return {readGroupPreset(query), true};
}

void TavikDatabase::deleteGroupPresetStudent(int groupPresetId)
{
    QSqlQuery query;
    // Every row of the preset goes, whichever student it names.
    query.prepare(
        QStringLiteral("DELETE FROM group_preset_student WHERE group_preset = :group_preset;"));
    query.bindValue(QStringLiteral(":group_preset"), groupPresetId);
    if (!execute(query)) {
        qWarning() << "failed to delete group preset student: " << query.lastError();
    }
}

void TavikDatabase::addGroupPresetStudent(int groupPresetId, int studentId, int index)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO group_preset_student (group_preset, student, index_) "
                                 "VALUES (:group_preset, :student, :index_);"));
    query.bindValue(QStringLiteral(":group_preset"), groupPresetId);
    query.bindValue(QStringLiteral(":student"), studentId);
    query.bindValue(QStringLiteral(":index_"), index);
    if (!execute(query)) {
        qWarning() << "failed to add group preset student: " << query.lastError();
    }
}

void TavikDatabase::updateGroupPresetName(int presetId, const QString& name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("UPDATE group_preset SET name = :name WHERE id = :id;"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":id"), presetId);
    if (!execute(query)) {
        qWarning() << "failed to update group preset name: " << query.lastError();
    }
}

// A preset's position is the 1-based rank of its id among the presets of its
// own class; the sub-select counts the presets of the class up to this one.
bool TavikDatabase::forEachGroupPresetForTeacher(
    int teacherId, int excludedPresetId, int rowIndex,
    std::function<void(const GroupPreset&)> visitor) const
{
    QSqlQuery query;
    // For a class whose presets have ids 7 to 12, the preset with id 9 counts three presets up to
    // it and so is row 3. A rowIndex of 3 therefore selects the third preset of each of the
    // teacher's classes, except excludedPresetId.
    query.prepare(QStringLiteral(
        "SELECT * FROM group_preset AS t2 JOIN (SELECT id AS class FROM class WHERE teacher = "
        ":teacher) USING (class)WHERE (SELECT SUM(1) FROM group_preset AS t1 WHERE t1.id <= t2.id "
        "AND t1.class = t2.class) = :row_index AND id != :group_preset;"));
    query.bindValue(QStringLiteral(":teacher"), teacherId);
    query.bindValue(QStringLiteral(":row_index"), rowIndex);
    query.bindValue(QStringLiteral(":group_preset"), excludedPresetId);
    if (!execute(query)) {
        qWarning() << "failed for each group preset for teacher: " << query.lastError();
        return false;
    }
    while (query.next()) {
        visitor(readGroupPreset(query));
    }
    return true;
}

void TavikDatabase::updateGroupPresetNamesForTeacher(int teacherId, int rowIndex,
                                                     const QString& name)
{
    QSqlQuery query;
    // Uses the same rank test as forEachGroupPresetForTeacher, but excludes nothing: the
    // rowIndex-th preset of every class of the teacher is renamed in one statement.
    query.prepare(QStringLiteral(
        "UPDATE group_preset SET name = :name WHERE id IN (  SELECT id  FROM group_preset AS t2 "
        "JOIN     (SELECT id AS class FROM class WHERE teacher = :teacher) USING (class)     "
        "WHERE (SELECT SUM(1) FROM group_preset AS t1 WHERE t1.id <= t2.id AND t1.class = "
        "t2.class) = :row_index);"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":teacher"), teacherId);
    query.bindValue(QStringLiteral(":row_index"), rowIndex);
    if (!execute(query)) {
        qWarning() << "failed to update group preset name for teacher: " << query.lastError();
    }
}

bool TavikDatabase::forEachStudentInClass(int classId, bool allStudents,
                                          std::function<void(int)> visitor) const
{
    QSqlQuery query;
    // Every student of the class, or only the first student of each of its stations.
    if (allStudents) {
        query.prepare(QStringLiteral("SELECT id AS student FROM student WHERE class = :class;"));
    } else {
        query.prepare(
            QStringLiteral("SELECT student_0 AS student FROM station WHERE class = :class;"));
    }
    query.bindValue(QStringLiteral(":class"), classId);
    if (!execute(query)) {
        qWarning() << "for each student interface in class failed: " << query.lastError();
        return false;
    }
    while (query.next()) {
        visitor(query.value(QStringLiteral("student")).toInt());
    }
    return true;
}

MIC_GAIN_SELECTION TavikDatabase::getGlobalSettings() const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT microphone_gain FROM globalsettings;"));
    execute(query);
    // No row, or a query that failed or was refused, falls back to MIC_GAIN_OTHER_HEADSETS.
    if (!query.next() || !query.isValid()) {
        qWarning() << "selecting global settings query failed: " << query.lastError();
        return MIC_GAIN_OTHER_HEADSETS;
    }
    // The stored int is cut to its low byte before the cast, so a stored 258 reads as 2.
    return static_cast<MIC_GAIN_SELECTION>(
        static_cast<unsigned char>(query.value(QStringLiteral("microphone_gain")).toInt()));
}

void TavikDatabase::updateGlobalSettings(MIC_GAIN_SELECTION selection)
{
    QSqlQuery query;
    // No WHERE clause: every row is updated, and sql_init and the version-11 conversion each
    // insert one.
    query.prepare(QStringLiteral("UPDATE globalsettings SET microphone_gain = :microphone_gain;"));
    query.bindValue(QStringLiteral(":microphone_gain"), static_cast<int>(selection));
    if (!execute(query)) {
        qWarning() << "failed to update glboal settings micGainSelection{"
                   << static_cast<int>(selection) << "}: " << query.lastError();
    }
}
