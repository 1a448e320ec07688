#pragma once

#include "link/filefingerprint.h"
#include "link/fileidentity.h"
#include "link/unsentchanges.h"

#include <QString>
#include <functional>

// What demo mode does with the database files when this computer has changes
// that the Teacher Unit lacks. Demo Mode keeps the database as it is, in a
// file beside it, so that nothing tried out in demo mode can reach the unit
// with those changes; Exit Demo Mode puts it back; a factory reset in demo
// mode keeps it as a file of its own; and the start-up finishes whatever a
// program that was stopped half-way left.
//
// The record of unsent changes names the kept file while it is live (its
// identity), and only that file is ever put back: a kept file that the record
// does not name (left by a put-back that failed, by an older program, or by
// a copy cut short) is never put back over later work, but kept aside as an
// "ondrel-unsent-" file, with the database in use counted as unknown. Every
// step is ordered so that the program may be stopped between any two of them
// without losing either database or sending demo mode's to the unit.
class DemoDatabaseKeeper {
public:
    static constexpr char KEPT_FILE_NAME[] = "ondrel-before-demo.db";

    // `databasePath`: the database file; `record`: its record of unsent
    // changes. The kept file lives beside the database.
    DemoDatabaseKeeper(QString databasePath, UnsentChanges& record);

    QString keptPath() const;
    // A new name for a file of changes kept aside, dated, beside the
    // database ("ondrel-unsent-YYYYMMDD-HHMMSS.db").
    QString unsentFilePath() const;

    // For the tests: runs before each step that writes a file or the record,
    // with the step's name; false stops the operation there, as a kill would.
    std::function<bool(const char* step)> proceed;

    enum class Keep {
        Nothing, // no changes the unit lacks: nothing to keep
        Kept,    // kept, and named in the record
        NotKept, // could not be kept: the database counts as unknown
        Stopped, // stopped by `proceed`
    };
    // Demo Mode chosen. `copyTo` writes a whole copy of the open database to
    // a path; `reason` (when given) says why it could not be kept.
    Keep keep(const std::function<bool(const QString& path)>& copyTo, QString* reason = nullptr);

    struct Outcome {
        enum class Kind {
            Nothing,   // no kept database was there to deal with
            PutBack,   // the kept database is back in place
            Undone,    // a keep cut short before demo mode began was undone
            KeptAside, // it could not go back, or was stale: kept at `path`
            LostTrack, // the record named a kept file that is gone
            Stopped,   // stopped by `proceed`
        };
        Kind kind = Kind::Nothing;
        // Where the changes kept aside are (empty when nowhere known).
        QString path;
        QString reason;
    };

    // Exit Demo Mode, with the database closed: the kept database goes back
    // in place when it passes the replacement's check; otherwise the record
    // first stops naming it, and then it is kept aside.
    Outcome putBack();

    // A factory reset in demo mode: the kept database is renamed to an
    // "ondrel-unsent-" file first, then `reset` makes the new database, and
    // only then does the record speak for the new file and name no kept one.
    // `keptAside`: where the kept database is now (the kept file's own path
    // when the rename failed, empty when there was none). False when the
    // reset failed (or `proceed` stopped it).
    bool resetInDemo(const std::function<bool()>& reset, QString* keptAside);

    // The start-up, before the opening: finishes or undoes what a program
    // stopped in demo mode, or between two steps, left. Only moves files;
    // loadRecord() then brings the record in line.
    Outcome recoverBeforeOpening();
    // The record read for the database just opened (`database`, `found` as
    // UnsentChanges::load takes them), after what recoverBeforeOpening()
    // did.
    void loadRecord(const Outcome& recovery, FileIdentity database, FileFingerprint found);

    // The "ondrel-unsent-" file beside the database whose identity is
    // `kept`; empty when there is none.
    QString findKeptAside(FileIdentity kept) const;

private:
    bool step(const char* name) const { return !proceed || proceed(name); }
    QString partialPath() const;
    // Renames the kept file aside; its new path, or the old one when the
    // rename failed.
    QString keepAside();
    QString databasePath;
    UnsentChanges& record;
};
