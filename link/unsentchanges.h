#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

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
// has not got yet, and which images the two last exchanged. The unit holds
// the lab's copy and a console takes it when it pairs; without this record a
// change whose export never completed (a full disk, a unit that does not
// answer, a quit) would be overwritten by the unit's older copy at the next
// pairing, and nobody would know.
//
// It lives in a small file of the console's own beside the database, never
// sent to the unit, and is written anew at each change of state: atomically
// (a new file renamed over the old one) where the disk allows, else, on a
// full disk, over the old file in place, which needs no new space. The file
// is always the same size and carries a check, so a torn or damaged one is
// recognised and read as "changes unsent": the safe side.
class UnsentChanges {
public:
    static constexpr char FILE_NAME[] = "ondrel-unsent.state";
    // Every record file is padded to this size, so that an update in place
    // never needs more room than the file already has.
    static constexpr int FILE_SIZE = 256;

    // `path`: the record's file; empty keeps it in memory only.
    explicit UnsentChanges(QString path = QString());

    // Reads the file. No file: nothing unsent, no image known (a file is made
    // now, while there is room for it). A file that cannot be read or does
    // not pass its check: changes unsent, no image known, logged.
    void load();

    // Changes stored here that the unit has not acknowledged.
    bool isUnsent() const { return unsent; }
    // Counts every change noted since the program started; an export knows
    // which count its copy holds.
    quint64 changeCount() const { return changes; }
    // The image last sent whole to the unit or taken from it.
    ImageStamp exchanged() const { return lastExchanged; }
    // The image of the last export begun, completed or not.
    ImageStamp attempted() const { return lastAttempted; }
    // True when `unitImage` is one that this computer made: the one last
    // exchanged or the last one it began to send. This computer's database
    // then holds all of it, and maybe more.
    bool isOwnImage(ImageStamp unitImage) const;

    // A change of the database was stored.
    void noteChange();
    // An export of an image began.
    void noteSending(ImageStamp image);
    // The unit acknowledged the whole of `image`, a copy made when
    // changeCount() was `changeCountAtCopy`: the changes are sent unless more
    // were stored after the copy was made.
    void noteSent(ImageStamp image, quint64 changeCountAtCopy);
    // The unit's `image` was taken in place of this computer's database.
    void noteTaken(ImageStamp image);

    // False when the last write of the file failed (logged); the state in
    // memory is right all the same.
    bool isStored() const { return stored; }
    QString path() const { return filePath; }

    // The file's content for a state; exposed for the tests of the format.
    static QByteArray encode(bool unsent, ImageStamp exchanged, ImageStamp attempted);
    // False when `content` is no whole record.
    static bool decode(const QByteArray& content, bool* unsent, ImageStamp* exchanged,
                       ImageStamp* attempted);

private:
    void save();
    bool saveInPlace(const QByteArray& content, QString* error);

    QString filePath;
    bool unsent = false;
    quint64 changes = 0;
    ImageStamp lastExchanged;
    ImageStamp lastAttempted;
    bool stored = true;
};
