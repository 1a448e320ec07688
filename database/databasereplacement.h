#pragma once

#include "database/probebackupfile.h"

#include <QByteArray>
#include <QString>

// The one road by which anything takes the place of the classroom database
// file (an import of the unit's copy, a restore, the database kept for demo
// mode put back): only a file that passes the restore's check
// (checkBackupFile) does, and whatever fails or wherever the program stops,
// the database file is the old one whole or the new one whole.
//
// Two steps, so that a caller can do what must come between the check and
// the replacement (keep this computer's database in a file first, close the
// database): stage() or stageFile() puts the candidate beside the database
// and checks it; commit() moves it into place. A candidate staged and not
// committed is removed with the object.
class DatabaseReplacement {
public:
    enum class State {
        None,     // nothing staged yet
        Staged,   // checked and waiting for commit()
        Refused,  // the candidate failed the check; nothing changed
        Failed,   // it could not be written or moved (a full disk); nothing changed
        Replaced, // the database file is the candidate now
    };

    // `databasePath`: the database file that a candidate would replace.
    explicit DatabaseReplacement(QString databasePath);
    ~DatabaseReplacement();
    DatabaseReplacement(const DatabaseReplacement&) = delete;
    DatabaseReplacement& operator=(const DatabaseReplacement&) = delete;

    // Writes `content` (a whole database file) beside the database and
    // checks it; false when it was refused or could not be written.
    bool stage(const QByteArray& content);
    // A whole database file already in the database's directory: checked
    // where it is, and moved (not copied) into place by commit(), which then
    // needs no room on the disk.
    bool stageFile(const QString& source);
    // The staged candidate takes the place of the database, which must be
    // closed; false (the old file and its side files as they were) when the
    // move failed.
    bool commit();
    // The staged candidate is given up (removed when it was written here).
    void discard();

    State state() const { return current; }
    // Where the staged candidate is; empty before a stage.
    QString candidatePath() const { return candidate; }
    // Why it was refused, for a teacher; empty unless refused.
    BackupCheck check() const { return checked; }
    // What went wrong, for the log: the check's reason or the system's
    // ("No space left on device").
    QString reason() const { return why; }

private:
    bool checkStaged();

    QString databasePath;
    QString candidate;
    bool candidateWritten = false;
    State current = State::None;
    BackupCheck checked;
    QString why;
};
