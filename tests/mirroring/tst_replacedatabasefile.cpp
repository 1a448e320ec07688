#include "database/replacedatabasefile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>

// Replacing the database file with an imported one: the new file is in place
// whole or not at all, and the old database's write-ahead log never reaches
// the new file.
class TestReplaceDatabaseFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replacesWholeFile_data();
    void replacesWholeFile();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void staleLogOfOldDatabaseNotApplied();
    void setAsideFilesOfAStoppedMoveGo();
    void failedWriteKeepsOldLog();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

bool exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        qWarning() << sql << message;
    }
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// The names in table `t`, in row order; "error" when the file does not read
// as a sound database.
QStringList namesIn(const QString& path)
{
    sqlite3* db = nullptr;
    QStringList names;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("error")};
    }
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &check, nullptr) != SQLITE_OK ||
        sqlite3_step(check) != SQLITE_ROW ||
        QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) != "ok") {
        names = QStringList{QStringLiteral("error")};
    }
    sqlite3_finalize(check);
    sqlite3_stmt* rows = nullptr;
    if (names.isEmpty() && sqlite3_prepare_v2(db, "SELECT name FROM t ORDER BY rowid;", -1, &rows,
                                              nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            names.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))));
        }
    } else if (names.isEmpty()) {
        names = QStringList{QStringLiteral("error")};
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return names;
}

// A WAL-mode database at `path` holding the rows `names`, closed cleanly.
bool makeDatabase(const QString& path, const QStringList& names)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              exec(db, "PRAGMA journal_mode = WAL;") &&
              exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);");
    for (const QString& name : names) {
        ok = ok && exec(db, QStringLiteral("INSERT INTO t (name) VALUES ('%1');")
                                .arg(name)
                                .toUtf8()
                                .constData());
    }
    sqlite3_close(db);
    return ok;
}

// Leaves `path` with a write-ahead log that holds changes the main file does
// not: what a program that stopped with the database open leaves behind.
bool leaveStaleLog(const QString& path)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              exec(db, "PRAGMA wal_autocheckpoint = 0;") &&
              exec(db, "UPDATE t SET name = 'changed in the log';") &&
              exec(db, "INSERT INTO t (name) VALUES ('only in the log');");
    const QByteArray log = readFile(path + QStringLiteral("-wal"));
    const QByteArray index = readFile(path + QStringLiteral("-shm"));
    sqlite3_close(db); // checkpoints and deletes the log
    ok = ok && !log.isEmpty() && writeFile(path + QStringLiteral("-wal"), log) &&
         writeFile(path + QStringLiteral("-shm"), index);
    return ok;
}

// Both file steps, as the one road that replaces the database takes them
// once its candidate has passed the check.
bool replaceDatabaseFile(const QString& target, const QByteArray& content, QString* error = nullptr)
{
    const QString temporary = databaseReplacementPath(target);
    if (!writeDatabaseReplacement(temporary, content, error)) {
        return false;
    }
    if (!moveDatabaseFileOver(temporary, target, error)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace

void TestReplaceDatabaseFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestReplaceDatabaseFile::cleanup()
{
    dir.reset();
}

void TestReplaceDatabaseFile::replacesWholeFile_data()
{
    QTest::addColumn<bool>("oldFileExists");
    QTest::addColumn<int>("size");
    QTest::newRow("over an old file") << true << 70000;
    QTest::newRow("no file yet") << false << 4096;
    QTest::newRow("empty content") << true << 0;
}

void TestReplaceDatabaseFile::replacesWholeFile()
{
    QFETCH(bool, oldFileExists);
    QFETCH(int, size);
    const QString target = path(QStringLiteral("ondrel.db"));
    if (oldFileExists) {
        QVERIFY(writeFile(target, QByteArray(100000, 'o')));
    }
    QByteArray content(size, '\0');
    for (int i = 0; i < size; ++i) {
        content[i] = char(i * 7 + (i >> 9));
    }

    QString error;
    QVERIFY2(replaceDatabaseFile(target, content, &error), qPrintable(error));
    QCOMPARE(readFile(target), content);
    QVERIFY(!QFileInfo::exists(databaseReplacementPath(target)));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("ondrel.db")});
}

void TestReplaceDatabaseFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("obstacle");
    // The temporary file cannot be made (as when the directory is not
    // writable; root may write anywhere, but not over a directory).
    QTest::newRow("temporary path taken by a directory") << QStringLiteral("directory");
    // Every write fails, as on a full disk.
    QTest::newRow("disk full while writing") << QStringLiteral("full");
}

void TestReplaceDatabaseFile::failedWriteKeepsOldFile()
{
    QFETCH(QString, obstacle);
    const QString target = path(QStringLiteral("ondrel.db"));
    QVERIFY(makeDatabase(target, {QStringLiteral("old row")}));
    const QByteArray before = readFile(target);
    const QString temporary = databaseReplacementPath(target);
    if (obstacle == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(temporary + QStringLiteral("/inside")));
    } else {
        QVERIFY(QFileInfo::exists(QStringLiteral("/dev/full")));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), temporary));
    }

    QString error;
    QVERIFY(!replaceDatabaseFile(target, QByteArray(200000, 'n'), &error));
    QVERIFY(!error.isEmpty());
    if (obstacle == QLatin1String("full")) {
        // The system's own words, not an unknown error.
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(error));
    }
    QCOMPARE(readFile(target), before);
    QCOMPARE(namesIn(target), QStringList{QStringLiteral("old row")});
    if (obstacle == QLatin1String("full")) {
        // The failed temporary file goes again.
        QVERIFY(!QFileInfo(temporary).isSymLink());
        QVERIFY(!QFileInfo::exists(temporary));
    }
}

void TestReplaceDatabaseFile::staleLogOfOldDatabaseNotApplied()
{
    const QString target = path(QStringLiteral("ondrel.db"));
    QVERIFY(makeDatabase(target, {QStringLiteral("old 1"), QStringLiteral("old 2")}));
    QVERIFY(leaveStaleLog(target));
    // The fixture: the log does change what the old file reads as.
    const QString copy = path(QStringLiteral("copy.db"));
    QVERIFY(QFile::copy(target, copy));
    QVERIFY(QFile::copy(target + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
    QCOMPARE(namesIn(copy), QStringList({QStringLiteral("changed in the log"),
                                         QStringLiteral("changed in the log"),
                                         QStringLiteral("only in the log")}));

    const QString source = path(QStringLiteral("imported.db"));
    QVERIFY(makeDatabase(source, {QStringLiteral("imported")}));
    const QByteArray image = readFile(source);

    QString error;
    QVERIFY2(replaceDatabaseFile(target, image, &error), qPrintable(error));
    QCOMPARE(readFile(target), image);
    QCOMPARE(namesIn(target), QStringList{QStringLiteral("imported")});
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("-wal")));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("-shm")));
    const QStringList left = QDir(dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    QVERIFY2(!left.join(QLatin1Char(' ')).contains(QLatin1String(".replaced")),
             qPrintable(left.join(QLatin1Char(' '))));
}

void TestReplaceDatabaseFile::setAsideFilesOfAStoppedMoveGo()
{
    // A move stopped between its two steps: the old log and index set
    // aside, the old file still in place.
    const QString target = path(QStringLiteral("ondrel.db"));
    QVERIFY(makeDatabase(target, {QStringLiteral("old")}));
    QVERIFY(leaveStaleLog(target));
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = target + QLatin1String(suffix);
        QVERIFY(QFile::rename(side, side + QStringLiteral(".replaced")));
    }
    const QString source = path(QStringLiteral("imported.db"));
    QVERIFY(makeDatabase(source, {QStringLiteral("imported")}));

    QString error;
    QVERIFY2(replaceDatabaseFile(target, readFile(source), &error), qPrintable(error));
    QCOMPARE(namesIn(target), QStringList{QStringLiteral("imported")});
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("imported.db"), QStringLiteral("ondrel.db")}));
}

void TestReplaceDatabaseFile::failedWriteKeepsOldLog()
{
    const QString target = path(QStringLiteral("ondrel.db"));
    QVERIFY(makeDatabase(target, {QStringLiteral("old")}));
    QVERIFY(leaveStaleLog(target));
    const QByteArray log = readFile(target + QStringLiteral("-wal"));
    QVERIFY(QDir().mkpath(databaseReplacementPath(target)));

    QVERIFY(!replaceDatabaseFile(target, QByteArray(8192, 'n')));
    // The old database is left exactly as it was, its log included.
    QCOMPARE(readFile(target + QStringLiteral("-wal")), log);
    QCOMPARE(namesIn(target), QStringList({QStringLiteral("changed in the log"),
                                           QStringLiteral("only in the log")}));
}

QTEST_GUILESS_MAIN(TestReplaceDatabaseFile)
#include "tst_replacedatabasefile.moc"
