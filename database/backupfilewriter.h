#pragma once

#include <QString>
#include <functional>

// The one road by which a copy of the classroom database takes a file's name
// (the About page's backup, the export copy for the Teacher Unit, this
// computer's database kept in a dated file): the copy is written to a
// temporary file beside the chosen one, checked with the restore's check
// (checkBackupFile), synced, and renamed over the chosen file only once it
// is whole. Whenever the program stops and whatever fails (a full disk),
// the chosen path holds the earlier file as it was or the new copy whole,
// and nothing of the engine's ("-journal", "-wal", "-shm") is left beside
// its name.
//
// The temporary is hidden and named after the chosen file, so that one left
// by a program that was stopped is removed by the next copy to the same
// path; on failure it is removed at once.
class BackupFileWriter {
public:
    // `path`: the file the copy is to take the place of (or to be made).
    explicit BackupFileWriter(QString path);

    // For the tests: runs before each step ("copy", "sync", "check",
    // "rename") with its name; false stops the write there, as a kill
    // would: nothing is cleaned up.
    std::function<bool(const char* step)> proceed;

    // `copyTo` writes the whole copy into the new file it is given and says
    // whether it could. True when the copy is in place at the path.
    bool write(const std::function<bool(const QString& temporary)>& copyTo);

    // Why the write failed, for the log: the check's reason or the system's
    // words ("No space left on device"); empty after a success.
    QString reason() const { return why; }

    // The temporary file beside `path` that write() uses.
    static QString temporaryPath(const QString& path);

private:
    bool step(const char* name) const { return !proceed || proceed(name); }
    bool fail(const QString& temporary, const QString& reason);

    QString path;
    QString why;
};
