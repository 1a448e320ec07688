#pragma once

#include <QByteArray>
#include <QString>

// The file steps by which a new database file takes the place of the old one
// so that, whatever fails and whenever the program stops, the database file
// holds either the old database whole or the new one whole. Only
// DatabaseReplacement uses them: a file takes the database's place only
// after its check. BackupFileWriter puts a backup in place of an earlier one
// by the same step 2.
//   1. writeDatabaseReplacement(): the content is written to a temporary file
//      in the same directory and flushed to the disk;
//   2. moveDatabaseFileOver(): the old database's write-ahead log,
//      shared-memory index and rollback journal ("-wal", "-shm", "-journal")
//      are moved out of the way (SQLite would otherwise apply the old
//      database's pending pages to the new file the next time it opens it),
//      the new file is renamed over the database in one step, and the old
//      side files are deleted.

// Step 1: `content` written whole to `temporary` and flushed; on failure the
// temporary file is removed and `error` (when given) says why, in the
// system's words ("No space left on device").
bool writeDatabaseReplacement(const QString& temporary, const QByteArray& content,
                              QString* error = nullptr);

// Step 2 for a whole database file that is already on the disk, in the same
// directory as `path` (no copy is made, so this needs no room on the disk):
// `source` takes the place of the database at `path`. On failure both stay
// as they were. The database must be closed while this runs. Old side files
// that an earlier move stopped half-way left set aside go too.
bool moveDatabaseFileOver(const QString& source, const QString& path, QString* error = nullptr);

// The name of the temporary file that step 1 writes for `path`.
QString databaseReplacementPath(const QString& path);
