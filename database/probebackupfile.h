#pragma once

#include <QString>

// The test a file must pass before it may replace the classroom database,
// and that every backup this program writes passes: it opens read-only as
// an SQLite database on a connection of its own ("testDBValid"), is at
// schema version 11 or 12 (the versions the database keeps; any other would
// be thrown away and rebuilt empty), has at least one teacher, passes
// SQLite's integrity check and, when of version 11, goes through the
// conversion to 12 (tried on a copy in memory). The connection is closed and removed before it
// returns.
struct BackupCheck {
    // Why a file is refused, in the words a message gives a teacher.
    enum class Refusal {
        None,
        Unreadable,   // it could not be read (missing, or the disk failed)
        NotADatabase, // not a database of this program at all
        OtherVersion, // a database of another version of the program
        NoTeacher,    // this program's, but without a teacher
        Damaged,      // this program's, but damaged
    };
    Refusal refusal = Refusal::None;
    // What the engine said, for the log.
    QString reason;

    bool accepted() const { return refusal == Refusal::None; }
    // One sentence for a message.
    QString teacherText() const;
};

BackupCheck checkBackupFile(const QString& path);

// The same test; when `reason` is given, it says why a file was refused.
bool probeBackupFile(const QString& path, QString* reason = nullptr);

// The file beside `path` that says part of the database may not be in the
// file itself, or empty when there is none: a write-ahead log ("-wal") that
// is not empty, or the journal ("-journal") of a change cut short, which
// the engine would apply to the file whenever it opens it. A log names no
// database, so one that another database left beside the file cannot be
// told from the file's own: such a file is only taken as it stands when
// neither is there.
QString sideFileHoldingPart(const QString& path);
