#include "database/probebackupfile.h"

#include "database/sqliteresult.h"
#include "database/tavikdatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr char PROBE_CONNECTION[] = "testDBValid";
constexpr int OLDEST_KEPT_VERSION = 11;
// The version the opening brings every kept file to.
constexpr int CURRENT_VERSION = TavikDatabase::USER_VERSION;

using Refusal = BackupCheck::Refusal;

BackupCheck refused(Refusal refusal, const QString& reason)
{
    BackupCheck check;
    check.refusal = refusal;
    check.reason = reason;
    return check;
}

// A statement that failed: what its error says of the file.
Refusal refusalOf(const QSqlError& error, Refusal otherwise)
{
    switch (classifySqliteError(error)) {
    case SqliteResult::NotADatabase:
        return Refusal::NotADatabase;
    case SqliteResult::Damaged:
        return Refusal::Damaged;
    case SqliteResult::CannotReadNow:
        return Refusal::Unreadable;
    case SqliteResult::Other:
        break;
    }
    return otherwise;
}

// The opening brings a file of an older version up to date, and puts a new,
// empty database in place of one it cannot: whether it could is tried on a
// copy in memory, so that the file itself is only read.
BackupCheck tryConversion(const QString& path, int version)
{
    using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
    sqlite3* opened = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, SQLITE_OPEN_READONLY,
                                 nullptr);
    const Handle file(opened, &sqlite3_close);
    opened = nullptr;
    if (result == SQLITE_OK) {
        result = sqlite3_open_v2(":memory:", &opened, SQLITE_OPEN_READWRITE, nullptr);
    }
    const Handle memory(opened, &sqlite3_close);
    if (result == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(memory.get(), "main", file.get(), "main");
        result =
            backup != nullptr ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(memory.get());
        if (backup != nullptr) {
            sqlite3_backup_finish(backup);
        }
    }
    if (result != SQLITE_DONE) {
        return refused(Refusal::Unreadable,
                       QStringLiteral("cannot copy it to try its conversion: %1")
                           .arg(QString::fromUtf8(sqlite3_errstr(result))));
    }
    for (int from = version; from < CURRENT_VERSION; ++from) {
        const auto conversion = TavikDatabase::CONVERSION_MAP.constFind(quint16(from));
        if (conversion == TavikDatabase::CONVERSION_MAP.constEnd()) {
            return refused(Refusal::OtherVersion,
                           QStringLiteral("schema version %1 cannot be brought up to date: no "
                                          "conversion")
                               .arg(from));
        }
        for (const QString& statement : conversion.value()) {
            char* message = nullptr;
            if (sqlite3_exec(memory.get(), statement.toUtf8().constData(), nullptr, nullptr,
                             &message) != SQLITE_OK) {
                const QString why = QString::fromUtf8(message != nullptr ? message : "");
                sqlite3_free(message);
                return refused(Refusal::OtherVersion,
                               QStringLiteral("schema version %1 cannot be brought up to date: %2")
                                   .arg(from)
                                   .arg(why));
            }
        }
    }
    return BackupCheck();
}

BackupCheck probe(QSqlDatabase& connection)
{
    if (!connection.open()) {
        return refused(
            Refusal::Unreadable,
            QStringLiteral("cannot open it read-only: %1").arg(connection.lastError().text()));
    }
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral("PRAGMA user_version;")) || !query.first()) {
        return refused(refusalOf(query.lastError(), Refusal::NotADatabase),
                       QStringLiteral("no schema version: %1").arg(query.lastError().text()));
    }
    const int version = query.value(0).toInt();
    const bool hasTeacherTable =
        query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                  "name = 'teacher';")) &&
        query.first() && query.value(0).toInt() > 0;
    if (query.lastError().isValid()) {
        return refused(refusalOf(query.lastError(), Refusal::NotADatabase),
                       QStringLiteral("no table list: %1").arg(query.lastError().text()));
    }
    if (version != OLDEST_KEPT_VERSION && version != CURRENT_VERSION) {
        // An empty file, or one of another program, reads as version 0 and
        // has none of this program's tables.
        return refused(version == 0 && !hasTeacherTable ? Refusal::NotADatabase
                                                        : Refusal::OtherVersion,
                       QStringLiteral("schema version %1").arg(version));
    }
    if (!hasTeacherTable) {
        return refused(Refusal::NotADatabase, QStringLiteral("no teacher table"));
    }
    if (!query.exec(QStringLiteral("SELECT id FROM teacher;"))) {
        return refused(refusalOf(query.lastError(), Refusal::Damaged),
                       QStringLiteral("no teacher: %1").arg(query.lastError().text()));
    }
    if (!query.first() || !query.isValid()) {
        return refused(Refusal::NoTeacher, QStringLiteral("no teacher: no rows"));
    }
    if (!query.exec(QStringLiteral("PRAGMA integrity_check;")) || !query.first()) {
        return refused(refusalOf(query.lastError(), Refusal::Damaged),
                       QStringLiteral("integrity check: %1").arg(query.lastError().text()));
    }
    const QString integrity = query.value(0).toString();
    if (integrity != QLatin1String("ok")) {
        return refused(Refusal::Damaged, QStringLiteral("integrity check: %1").arg(integrity));
    }
    if (version < CURRENT_VERSION) {
        return tryConversion(connection.databaseName(), version);
    }
    return BackupCheck();
}

} // namespace

QString BackupCheck::teacherText() const
{
    switch (refusal) {
    case Refusal::None:
        return QString();
    case Refusal::Unreadable:
        return QStringLiteral("The file could not be read.");
    case Refusal::NotADatabase:
        return QStringLiteral("The file is not a database of this program.");
    case Refusal::OtherVersion:
        return QStringLiteral("The file is from another version of this program, perhaps a "
                              "newer one.");
    case Refusal::NoTeacher:
        return QStringLiteral("The file holds no teacher.");
    case Refusal::Damaged:
        return QStringLiteral("The file is damaged.");
    }
    return QString();
}

BackupCheck checkBackupFile(const QString& path)
{
    // A read-only opening of a file kept with a write-ahead log makes the
    // log and its index beside it, and leaves them: a teacher's backup file
    // stays one file, and what this check made goes with it.
    QStringList madeHere;
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        if (!QFileInfo::exists(side)) {
            madeHere.append(side);
        }
    }
    BackupCheck check;
    {
        QSqlDatabase connection =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(PROBE_CONNECTION));
        connection.setDatabaseName(path);
        connection.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        check = probe(connection);
        connection.close();
    }
    // No handle of the connection is left, so it goes without a warning.
    QSqlDatabase::removeDatabase(QLatin1String(PROBE_CONNECTION));
    for (const QString& side : madeHere) {
        QFile::remove(side);
    }
    return check;
}

bool probeBackupFile(const QString& path, QString* reason)
{
    const BackupCheck check = checkBackupFile(path);
    if (reason != nullptr && !check.accepted()) {
        *reason = check.reason;
    }
    return check.accepted();
}

QString sideFileHoldingPart(const QString& path)
{
    const QString log = path + QStringLiteral("-wal");
    const QFileInfo logInfo(log);
    // An empty log holds nothing the engine would take.
    if (logInfo.exists() && (!logInfo.isFile() || logInfo.size() > 0)) {
        return log;
    }
    const QString journal = path + QStringLiteral("-journal");
    const QFileInfo journalInfo(journal);
    if (!journalInfo.exists()) {
        return QString();
    }
    if (!journalInfo.isFile()) {
        return journal;
    }
    // The engine rolls a journal back when its header is not zeroed: an
    // empty one, or one whose first byte is 0 (as a finished change leaves
    // it in the journal modes that keep the file), holds no change to undo.
    QFile file(journal);
    char first = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        return journal;
    }
    return file.read(&first, 1) == 1 && first != 0 ? journal : QString();
}
