#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Builders for the shapes a database file can have when the program starts,
// written with the engine directly (not through the program), and helpers that
// read tables back as text.

// The schema of the program before it kept global settings (user version 11),
// with its default rows.
QStringList version11Schema();
// The same schema with the global-settings table and its row (version 12).
QStringList version12Schema();
// A school beyond the defaults: teacher 2 with a split language class 2, two
// stations with named students, a renamed preset and preset members.
QStringList schoolRows();

// Writes a SQLite file at path from statements and sets its user version.
// Returns false (with a warning) when a statement fails.
bool writeDatabaseFile(const QString& path, const QStringList& statements, int userVersion);
// A school database (version 12) in write-ahead-log mode at `source`, with a
// teacher "Only in the log" added while the log was kept: `path` (unless
// empty) a copy of the file without that teacher, `log` a copy of the log
// that holds it.
bool writeWithLog(const QString& source, const QString& path, const QString& log);
// A school database (version 12) at `path` as a change cut short leaves it:
// pages of the change already in the file, and beside it the journal
// ("-journal") with which the engine would undo them. `source` is where the
// change was made.
bool writeCutShort(const QString& source, const QString& path);
// A file whose content is not a database.
bool writeNotADatabase(const QString& path);
bool writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);

// Rows of a query, each row's columns joined by '|' (NULL written as NULL).
QStringList rowsOf(const QString& sql, const QSqlDatabase& database = QSqlDatabase());
// First column of the first row, or -1 when there is no row.
qlonglong scalar(const QString& sql, const QSqlDatabase& database = QSqlDatabase());
// Every row of the six data tables and of globalsettings, table by table;
// a table the file does not have is left out.
QStringList snapshot(const QSqlDatabase& database = QSqlDatabase());
// What a new database holds.
QStringList defaultSnapshot();
// Snapshot of the database file at path, read on a connection of its own.
QStringList snapshotOfFile(const QString& path);
