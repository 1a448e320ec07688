#include "database/probebackupfile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr char PROBE_CONNECTION[] = "testDBValid";
constexpr int OLDEST_KEPT_VERSION = 11;
constexpr int CURRENT_VERSION = 12;

void setReason(QString* reason, const QString& text)
{
    if (reason != nullptr) {
        *reason = text;
    }
}

// The first column of the statement's first row; invalid when it fails or
// has none.
QVariant firstValue(QSqlDatabase& connection, const QString& statement, QString* error)
{
    QSqlQuery query(connection);
    if (!query.exec(statement)) {
        *error = query.lastError().text();
        return QVariant();
    }
    if (!query.first() || !query.isValid()) {
        *error = QStringLiteral("no rows");
        return QVariant();
    }
    return query.value(0);
}

bool probe(QSqlDatabase& connection, QString* reason)
{
    if (!connection.open()) {
        setReason(
            reason,
            QStringLiteral("cannot open it read-only: %1").arg(connection.lastError().text()));
        return false;
    }
    QString error;
    if (!firstValue(connection, QStringLiteral("SELECT id FROM teacher;"), &error).isValid()) {
        setReason(reason, QStringLiteral("no teacher: %1").arg(error));
        return false;
    }
    const QVariant version = firstValue(connection, QStringLiteral("PRAGMA user_version;"), &error);
    if (!version.isValid() ||
        (version.toInt() != OLDEST_KEPT_VERSION && version.toInt() != CURRENT_VERSION)) {
        setReason(reason, QStringLiteral("schema version %1").arg(version.toString()));
        return false;
    }
    const QVariant integrity =
        firstValue(connection, QStringLiteral("PRAGMA integrity_check;"), &error);
    if (integrity.toString() != QLatin1String("ok")) {
        setReason(reason, QStringLiteral("integrity check: %1")
                              .arg(integrity.isValid() ? integrity.toString() : error));
        return false;
    }
    return true;
}

} // namespace

bool probeBackupFile(const QString& path, QString* reason)
{
    bool accepted = false;
    {
        QSqlDatabase connection =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(PROBE_CONNECTION));
        connection.setDatabaseName(path);
        connection.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        accepted = probe(connection, reason);
        connection.close();
    }
    // No handle of the connection is left, so it goes without a warning.
    QSqlDatabase::removeDatabase(QLatin1String(PROBE_CONNECTION));
    return accepted;
}
