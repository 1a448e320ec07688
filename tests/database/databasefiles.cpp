/*
 * Builds SQLite files for the database tests straight through the engine's C interface and reads
 * them back through Qt's SQL module as plain text rows. The schema lists feed writeDatabaseFile,
 * which also stamps the user version; writeWithLog and writeCutShort start from that file, then
 * make further changes on a connection they keep open, and copy the files before that connection
 * closes. rowsOf, scalar and snapshot turn tables into strings, so a test can compare a whole
 * database against a list such as defaultSnapshot.
 */
#include "databasefiles.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QtDebug>
#include <functional>
#include <sqlite3.h>

QStringList version11Schema()
{
    // The trigger adds six presets for each class that is inserted, so the default class 1 gets
    // presets 1 to 6.
    return {
        "CREATE TABLE teacher (id INTEGER PRIMARY KEY, name TEXT, global_preset INTEGER DEFAULT "
        "0);",
        "CREATE TABLE class (id INTEGER PRIMARY KEY, name TEXT, teacher INTEGER, type TEXT DEFAULT "
        "'music', split INTEGER DEFAULT 0, FOREIGN KEY(teacher) REFERENCES teacher(id) ON DELETE "
        "CASCADE);",
        "CREATE TABLE student (id INTEGER PRIMARY KEY, name TEXT DEFAULT '', class INTEGER, "
        "FOREIGN KEY(class) REFERENCES class(id) ON DELETE CASCADE);",
        "CREATE TABLE station (id INTEGER PRIMARY KEY, port INTEGER, x INTEGER, y INTEGER, class "
        "INTEGER, student_0 INTEGER, student_1 INTEGER, FOREIGN KEY(class) REFERENCES class(id) ON "
        "DELETE CASCADE, FOREIGN KEY(student_0) REFERENCES student(id) ON DELETE CASCADE, FOREIGN "
        "KEY(student_1) REFERENCES student(id) ON DELETE CASCADE);",
        "CREATE TABLE group_preset (id INTEGER PRIMARY KEY, name TEXT, class INTEGER, FOREIGN "
        "KEY(class) REFERENCES class(id) ON DELETE CASCADE);",
        "CREATE TABLE group_preset_student (id INTEGER PRIMARY KEY, group_preset INTEGER, student "
        "INTEGER, index_ INTEGER, FOREIGN KEY(group_preset) REFERENCES group_preset(id) ON DELETE "
        "CASCADE);",
        "CREATE TRIGGER create_group_preset AFTER INSERT ON class BEGIN\n"
        "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 1', new.id);\n"
        "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 2', new.id);\n"
        "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 3', new.id);\n"
        "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 4', new.id);\n"
        "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 5', new.id);\n"
        "  INSERT INTO group_preset (name, class) VALUES ('Custom Preset 6', new.id);\n"
        "END;",
        "INSERT INTO teacher (name) VALUES ('Default Teacher');",
        "INSERT INTO class (name, teacher) VALUES ('Default Class', 1);",
        "CREATE VIEW station_student AS SELECT station.id AS 'station.id', port, x, y, "
        "station.class AS class, student_0, student_1, s0.name AS name_0, s1.name AS name_1 FROM "
        "station LEFT OUTER JOIN student AS s0 ON student_0 = s0.id LEFT OUTER JOIN student AS s1 "
        "ON student_1 = s1.id;",
    };
}

QStringList version12Schema()
{
    return version11Schema() +
           QStringList{
               "CREATE TABLE globalsettings (microphone_gain INTEGER DEFAULT 0);",
               "INSERT INTO globalsettings (microphone_gain) VALUES (0);",
           };
}

QStringList schoolRows()
{
    // Class 2's insert fires the trigger again and gets presets 7 to 12, so id 8 is its second
    // preset.
    return {
        "INSERT INTO teacher (id, name, global_preset) VALUES (2, 'Ms Ana Kovač', 1);",
        "INSERT INTO class (id, name, teacher, type, split) VALUES (2, 'Choir 3b', 2, 'language', "
        "1);",
        "INSERT INTO student (id, name, class) VALUES (1, 'Lea', 2), (2, 'Tomás', 2), (3, 'Mira', "
        "2), "
        "(4, 'Jonas', 2);",
        "INSERT INTO station (id, port, x, y, class, student_0, student_1) VALUES (1, 3, 32, 16, "
        "2, "
        "1, 2), (2, 4, 224, 16, 2, 3, 4);",
        "UPDATE group_preset SET name = 'Pairs' WHERE id = 8;",
        "INSERT INTO group_preset_student (group_preset, student, index_) VALUES (8, 1, 0), (8, 2, "
        "0), (8, 3, 1), (8, 4, 1);",
    };
}

bool writeDatabaseFile(const QString& path, const QStringList& statements, int userVersion)
{
    sqlite3* db = nullptr;
    // Even when the open fails a handle may come back, so it is still closed below.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        qWarning() << "fixture: cannot create" << path << sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    // The user version comes last, so a file whose statements fail is left without it: the loop
    // stops at the first failure.
    const QStringList all =
        statements + QStringList{QStringLiteral("PRAGMA user_version = %1;").arg(userVersion)};
    for (const QString& statement : all) {
        char* error = nullptr;
        if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error) !=
            SQLITE_OK) {
            qWarning() << "fixture: statement failed:" << statement << error;
            sqlite3_free(error);
            ok = false;
            break;
        }
    }
    sqlite3_close(db);
    return ok;
}

namespace {

// Runs `statements` on the file at `source` and, while its connection is
// still open, `whileOpen`.
bool withOpenFile(const QString& source, const QStringList& statements,
                  const std::function<bool()>& whileOpen)
{
    sqlite3* db = nullptr;
    // When the open fails, every statement and whileOpen are skipped, and the result is false.
    bool ok = sqlite3_open(source.toUtf8().constData(), &db) == SQLITE_OK;
    for (const QString& statement : statements) {
        char* error = nullptr;
        if (ok && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error) !=
                      SQLITE_OK) {
            qWarning() << "fixture: statement failed:" << statement << error;
            ok = false;
        }
        sqlite3_free(error);
    }
    // whileOpen runs only after all statements succeeded, while the connection is still open.
    ok = ok && whileOpen();
    sqlite3_close(db);
    return ok;
}

} // namespace

bool writeWithLog(const QString& source, const QString& path, const QString& log)
{
    // With automatic checkpoints off, the insert stays in the "-wal" file. Both copies are taken
    // while the connection is open because closing the last connection normally checkpoints the
    // log into the file. So `path` lacks the new teacher and `log` holds it.
    return writeDatabaseFile(source, version12Schema() + schoolRows(), 12) &&
           withOpenFile(source,
                        {"PRAGMA journal_mode = WAL;", "PRAGMA wal_autocheckpoint = 0;",
                         "INSERT INTO teacher (name) VALUES ('Only in the log');"},
                        [&] {
                            return (path.isEmpty() || QFile::copy(source, path)) &&
                                   QFile::copy(source + "-wal", log);
                        });
}

bool writeCutShort(const QString& source, const QString& path)
{
    // Pages leave the cache for the file before the end of the change.
    return writeDatabaseFile(source, version12Schema() + schoolRows(), 12) &&
           withOpenFile(source,
                        {"PRAGMA journal_mode = DELETE;", "PRAGMA cache_size = 1;", "BEGIN;",
                         "DELETE FROM teacher WHERE id = 2;", "CREATE TABLE filler (page BLOB);",
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                         "i < 100) INSERT INTO filler SELECT randomblob(1000) FROM n;"},
                        [&] {
                            // The transaction is never committed, and closing the connection
                            // afterwards rolls it back. Only the copies keep the half-done state:
                            // with a one-page cache, 100 filler rows of 1000 bytes force changed
                            // pages into the file before the end.
                            return QFile::copy(source, path) &&
                                   QFile::copy(source + "-journal", path + "-journal");
                        });
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be read gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeNotADatabase(const QString& path)
{
    QByteArray text;
    // 64 lines of 44 bytes give 2816 bytes of plain text.
    for (int i = 0; i < 64; ++i) {
        text += "Class list, term 2: Lea, Tomas, Mira, Jonas\n";
    }
    return writeBytes(path, text);
}

QStringList rowsOf(const QString& sql, const QSqlDatabase& database)
{
    QSqlQuery query(database);
    QStringList rows;
    // A failing query becomes a single "error: …" row, so a comparison fails and shows the message
    // instead of seeing an empty table.
    if (!query.exec(sql)) {
        rows << QStringLiteral("error: %1").arg(query.lastError().text());
        return rows;
    }
    while (query.next()) {
        QStringList columns;
        // The column count comes from the record, so SELECT * works on any table.
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            columns << (value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}

qlonglong scalar(const QString& sql, const QSqlDatabase& database)
{
    QSqlQuery query(database);
    // A failed query and an empty result both give -1. A NULL value gives 0 through toLongLong.
    if (!query.exec(sql) || !query.next()) {
        return -1;
    }
    return query.value(0).toLongLong();
}

QStringList snapshot(const QSqlDatabase& database)
{
    // The default argument is an invalid handle, which falls back to the application's default
    // connection.
    const QSqlDatabase source = database.isValid() ? database : QSqlDatabase::database();
    const QStringList tables = source.tables();
    QStringList result;
    // The fixed order keeps snapshots comparable. A table the file lacks, such as globalsettings
    // in a version 11 file, is skipped instead of giving an error row.
    for (const char* table : {"teacher", "class", "student", "station", "group_preset",
                              "group_preset_student", "globalsettings"}) {
        if (!tables.contains(QLatin1String(table))) {
            continue;
        }
        const QStringList rows =
            rowsOf(QStringLiteral("SELECT * FROM %1;").arg(QLatin1String(table)), source);
        for (const QString& row : rows) {
            result << QLatin1String(table) + QLatin1Char(':') + row;
        }
    }
    return result;
}

QStringList defaultSnapshot()
{
    // These rows come from version12Schema: teacher global_preset and class split default to 0,
    // the class type defaults to music, and the trigger gives class 1 its presets 1 to 6.
    QStringList rows{"teacher:1|Default Teacher|0", "class:1|Default Class|1|music|0"};
    for (int i = 1; i <= 6; ++i) {
        rows << QStringLiteral("group_preset:%1|Custom Preset %1|1").arg(i);
    }
    rows << "globalsettings:0";
    return rows;
}

QStringList snapshotOfFile(const QString& path)
{
    const QString name = QStringLiteral("fixture-snapshot");
    QStringList result;
    {
        // The connection has its own name, so it does not touch the program's default connection.
        // It is opened read-only so that the file under test is not changed.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (database.open()) {
            result = snapshot(database);
        } else {
            result << QStringLiteral("cannot open: %1").arg(database.lastError().text());
        }
        database.close();
    }
    // The inner block has already destroyed the last QSqlDatabase handle, as removeDatabase needs
    // when no copy of the connection is still in use.
    QSqlDatabase::removeDatabase(name);
    return result;
}
