#pragma once

#include "link/filefingerprint.h"
#include "link/fileidentity.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>

// A database image as the console and the Teacher Unit exchange it, known by
// the CRC-32 and the length in its header. Two images with the same stamp
// hold the same database.
struct ImageStamp {
    quint32 crc = 0;
    quint32 length = 0;

    // An image of at least its 8-byte header; the zero stamp is "none".
    bool isKnown() const { return length != 0; }
    // The stamp in an image's header; none when it is shorter than that.
    static ImageStamp of(const QByteArray& image);

    friend bool operator==(const ImageStamp& a, const ImageStamp& b)
    {
        return a.crc == b.crc && a.length == b.length;
    }
    friend bool operator!=(const ImageStamp& a, const ImageStamp& b) { return !(a == b); }
};

// Whether this computer holds changes of the database that the Teacher Unit
// has not got yet, which images the two exchanged and which this computer
// began to send since, and which database file all of that is about. The unit
// holds the lab's copy and a console takes it when it pairs; without this
// record a change whose export never completed (a full disk, a unit that does
// not answer, a quit) would be overwritten by the unit's older copy at the
// next pairing, and nobody would know.
//
// It lives in a small file of the console's own beside the database, never
// sent to the unit, and is written anew at each change of state: atomically
// (a new file renamed over the old one) where the disk allows, else, on a
// full disk, over the old file in place, which needs no new space: a record
// of an earlier, shorter layout grows within the block it already holds. The
// file carries a check, so a torn or damaged one is recognised and read as
// "changes unsent": the safe side. So is a record
// found beside a database file that is not the one it was written for (put
// in place by hand, as another file or copied over it): what that file holds
// is nothing the unit is known to have.
class UnsentChanges {
public:
    static constexpr char FILE_NAME[] = "ondrel-unsent.state";
    // Every record file is padded to this size, so that an update in place
    // never needs more room than the file already has. Earlier versions
    // wrote 256 bytes, which fill a block of the disk as much as 512 do.
    static constexpr int FILE_SIZE = 512;
    // Images begun since the last exchange that are remembered; the oldest
    // goes first. Each export that does not complete adds one, and the unit
    // may hold any of them whole (its last acknowledgement lost).
    static constexpr int MAX_ATTEMPTED = 8;

    // An import under way that keeps this computer's unsent changes: the
    // file that holds them, the unit's copy staged to take the database's
    // place, the unit's image, and whether that image is known to be another
    // computer's.
    struct PendingImport {
        FileIdentity kept;
        FileIdentity candidate;
        ImageStamp image;
        bool another = false;

        bool isKnown() const { return kept.isKnown(); }
    };

    // What load() found of an import that a stop cut short between keeping
    // this computer's database and the record's last word on it.
    struct InterruptedImport {
        enum class Outcome {
            None,     // no import was cut short
            Taken,    // the unit's copy is the database now
            NotTaken, // the database is the one the record was written for
            Unknown,  // the database is neither, or was not known
        };
        Outcome outcome = Outcome::None;
        // The file that holds the changes this computer had not sent.
        FileIdentity kept;
        bool another = false;
    };

    // All that the file holds.
    struct State {
        bool unsent = false;
        // The image last sent whole to the unit or taken from it.
        ImageStamp exchanged;
        // The images this computer began to send since then, oldest first.
        QVector<ImageStamp> attempted;
        // The database file the record speaks for.
        FileIdentity file;
        // That file as this program last closed it; unknown while it is open
        // (and after a crash, when nobody closed it).
        FileFingerprint left;
        // The database kept as it was when demo mode began, while demo mode
        // lasts; what the record says is about that one then.
        FileIdentity kept;
        // An import that kept this computer's database in a file before the
        // unit's copy takes its place, from the keep until the record says
        // that the copy is in use.
        PendingImport importing;
    };

    // `path`: the record's file; empty keeps it in memory only.
    explicit UnsentChanges(QString path = QString());

    // Reads the file; `database`: the identity of the database file as it
    // is about to be opened, and `found`: its fingerprint then (unknown when
    // it cannot be told, such as with a log of the engine beside it). No
    // file: nothing unsent, no image known (a file is made now, while there
    // is room for it). A file that cannot be read or does not pass its
    // check, or that speaks for another database file (another identity, or
    // the same one with other bytes than this program left in it): changes
    // unsent, no image known, logged. A record that names no file (written
    // before records named one) or an unknown identity takes the file as
    // its own. The file counts as open from now on.
    void load(FileIdentity database = FileIdentity(), FileFingerprint found = FileFingerprint());
    // The record as the file holds it, without changing anything; false
    // when there is none or it does not pass its check.
    static bool peek(const QString& path, State* state);

    // Changes stored here that the unit has not acknowledged.
    bool isUnsent() const { return state.unsent; }
    // Counts every change noted since the program started; an export knows
    // which count its copy holds.
    quint64 changeCount() const { return changes; }
    // The image last sent whole to the unit or taken from it.
    ImageStamp exchanged() const { return state.exchanged; }
    // The images begun since then, oldest first.
    QVector<ImageStamp> attempted() const { return state.attempted; }
    // True when `unitImage` is one that this computer made: the one last
    // exchanged or one it began to send since. This computer's database then
    // holds all of it, and maybe more.
    bool isOwnImage(ImageStamp unitImage) const;
    // True when the record knows any image of the unit's: a unit copy that
    // is not one of them is then known to be another console's. False after
    // the record lost track (nothing known).
    bool knowsImages() const { return state.exchanged.isKnown() || !state.attempted.isEmpty(); }

    // A change of the database was stored. While the record's last write
    // failed, it is written again.
    void noteChange();
    // An export of an image began.
    void noteSending(ImageStamp image);
    // The unit acknowledged the whole of `image`, a copy made when
    // changeCount() was `changeCountAtCopy`: the changes are sent unless more
    // were stored after the copy was made.
    void noteSent(ImageStamp image, quint64 changeCountAtCopy);
    // The unit's `image` was taken in place of this computer's database.
    void noteTaken(ImageStamp image);
    // An import kept this computer's database as the file `kept` and is
    // about to put `candidate`, the unit's `image`, in its place: noted
    // before the move, so that a start after a stop between the two names
    // the kept file. Ended by noteTaken, noteMadeAnew or noteImportGivenUp.
    void noteImporting(FileIdentity kept, FileIdentity candidate, ImageStamp image, bool another);
    // The import noted by noteImporting did not put the unit's copy in
    // place; this computer's database is still the one in use.
    void noteImportGivenUp();
    // What load() found of an import cut short, once; None afterwards.
    InterruptedImport takeInterruptedImport();
    // The database was made anew (no file, or the one there had to make
    // way): it holds nothing the unit lacks, and nothing was exchanged.
    void noteMadeAnew(FileIdentity database);
    // This program put the database file `database` in place itself (an
    // import, a restore, the database kept before demo mode put back); what
    // the record says holds for it.
    void noteReplaced(FileIdentity database);
    // Nothing is known of the database any more: changes unsent, no image
    // known, so that it is never sent over the unit's copy without being
    // kept first.
    void noteNothingKnown();
    // The program closed the database file for good, leaving it as
    // `fingerprint` says.
    void noteLeft(FileFingerprint fingerprint);
    // Demo mode began with the database kept as the file `kept`; unknown:
    // no database is kept for demo mode (any more).
    void noteKeptForDemo(FileIdentity kept);
    // The database kept for demo mode is back in place as the file
    // `database`: what the record says holds for it again.
    void noteBackFromDemo(FileIdentity database);
    // Demo mode is over and the database kept for it did not come back: the
    // one in use holds what demo mode changed, and nothing of it is known.
    void noteDemoLost();
    FileIdentity keptForDemo() const { return state.kept; }
    // The database file the record speaks for.
    FileIdentity file() const { return state.file; }
    FileFingerprint left() const { return state.left; }

    // False when the last write of the file failed (logged); the state in
    // memory is right all the same.
    bool isStored() const { return stored; }
    // False while this computer has changes the unit lacks and the file
    // does not say so (no room for it, or it cannot be written): a crash now
    // would lose track of them, and the next pairing would take the unit's
    // copy over them. A file that cannot be read says "changes unsent".
    bool isUnsentNoted() const { return filePath.isEmpty() || !state.unsent || fileSaysUnsent; }
    // Runs each time isUnsentNoted() comes true after it was false: a later
    // write stored the record, or the changes reached the unit.
    void setNotedObserver(std::function<void()> observer) { notedObserver = std::move(observer); }
    // Writes the file again when its last write failed; for the end of the
    // program, the last chance to note what the file lacks.
    void storeAgain();
    QString path() const { return filePath; }

    // The file's content for a state; exposed for the tests of the format.
    static QByteArray encode(const State& state);
    // False when `content` is no whole record. A record of an earlier layout
    // reads with what it did not hold unknown.
    static bool decode(const QByteArray& content, State* state);

private:
    void save();
    // A new file renamed over the record; false (with the system's reason)
    // when it could not be, the record as it was.
    bool saveReplacing(const QByteArray& content, QString* error) const;
    // Over the record file in place, from its start; false (with the
    // system's reason) when it could not be, part of it written or not.
    bool saveInPlace(const QByteArray& content, QString* error) const;
    // Whether the next start would read the file as changes unsent.
    bool fileReadsUnsent() const;
    // Nothing is known, as a record that cannot be believed reads.
    void forget();
    // Runs the observer when isUnsentNoted() came true.
    void tellNoted();

    // An import cut short: the unit's copy is in place when the database
    // is `database`, and the record then speaks for it.
    void finishInterruptedImport(FileIdentity database);

    QString filePath;
    State state;
    InterruptedImport interrupted;
    quint64 changes = 0;
    bool stored = true;
    // Whether the file, read as the next start reads it, says changes
    // unsent (a missing file says not, one that cannot be read says so).
    bool fileSaysUnsent = false;
    bool wasNoted = true;
    std::function<void()> notedObserver;
};
