/*
 * Sorts the engine's result codes into the few kinds the opening and the backup check act on,
 * taken from a raw code or from the code text in a QSqlError.
 */
#include "database/sqliteresult.h"

#include <QSqlError>
#include <sqlite3.h>

SqliteResult classifySqliteResult(int code)
{
    // The low byte is the primary code, so an extended code such as (SQLITE_IOERR | (2 << 8))
    // sorts as SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return SqliteResult::CannotReadNow;
    case SQLITE_NOTADB:
        return SqliteResult::NotADatabase;
    case SQLITE_CORRUPT:
        return SqliteResult::Damaged;
    default:
        return SqliteResult::Other;
    }
}

SqliteResult classifySqliteError(const QSqlError& error)
{
    bool ok = false;
    // A code that isn't a number, such as an empty one, counts as Other.
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? classifySqliteResult(code) : SqliteResult::Other;
}
