#pragma once

#include <QByteArray>
#include <QString>

// Replaces the SQLite database file at `path` with `content` so that, whatever
// fails and whenever the program stops, `path` holds either the old database
// whole or the new one whole:
//   1. the content is written to `path` + ".import" in the same directory and
//      flushed to the disk;
//   2. the old database's write-ahead log, shared-memory index and rollback
//      journal ("-wal", "-shm", "-journal") are moved out of the way: SQLite
//      would otherwise apply the old database's pending pages to the new file
//      the next time it opens it;
//   3. the temporary file is renamed over `path` in one step, and the old side
//      files are deleted.
// On failure the temporary file is removed, the old file and its side files
// stay as they were, and `error` (when given) says what went wrong. The
// database must be closed while this runs.
bool replaceDatabaseFile(const QString& path, const QByteArray& content, QString* error = nullptr);

// Steps 2 and 3 for a whole database file that is already on the disk, in
// the same directory as `path` (no copy is made, so this needs no room on
// the disk): `source` takes the place of the database at `path`. On failure
// both stay as they were.
bool moveDatabaseFileOver(const QString& source, const QString& path, QString* error = nullptr);

// The name of the temporary file that step 1 writes for `path`.
QString databaseReplacementPath(const QString& path);
