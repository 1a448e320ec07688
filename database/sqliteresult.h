#pragma once

class QSqlError;

// What a failed statement of the database engine says of its file: that the
// file could not be read or written just now (a full disk, an I/O error, a
// lock, no permission), which a later try may overcome; that the file is
// not a database, or a damaged one, which no try will change; or neither.
enum class SqliteResult {
    Other,
    CannotReadNow,
    NotADatabase,
    Damaged,
};

// The engine's primary result code, as Qt's SQLite driver reports it.
SqliteResult classifySqliteResult(int code);
SqliteResult classifySqliteError(const QSqlError& error);
