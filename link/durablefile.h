#pragma once

#include <QByteArray>
#include <QString>

// The file steps by which the program's own files (the database's
// replacement, the record of unsent changes, the copies it keeps) reach the
// disk so that a power cut or a full disk leaves each one whole or not at
// all. Plain system calls: their errno is the true cause of a failure, which
// a buffered file reports as an unknown error.
namespace durablefile {

// The system's own words for the last failed call ("No space left on
// device").
QString systemError();

// `content` written from the start of the file at `path` and synced to the
// disk. `create`: the file is made, or emptied first, as a new file is;
// otherwise only a file that is there is written over, in place. False, with
// "cannot create PATH: ...", "cannot open PATH: ..." or "cannot write PATH:
// ..." in `error`, when any of it failed; the file may be left as far as
// the write came.
bool writeSynced(const QString& path, const QByteArray& content, bool create, QString* error);

// A file already written, synced to the disk; false (the system's words in
// `error`) when it could not be.
bool syncFile(const QString& path, QString* error);

// `from` renamed over `to` in one step (QFile::rename refuses to replace).
bool renameOver(const QString& from, const QString& to);

// Makes a rename in `directory` itself durable, so that after a power cut
// the directory names the new file.
void syncDirectory(const QString& directory);

} // namespace durablefile
