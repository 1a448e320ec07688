#pragma once

#include <QString>
#include <QtGlobal>

// What a file holds, in brief: its length and the CRC-32 of its bytes. A file
// copied over another in place keeps that one's identity (FileIdentity) but,
// unless it is the same bytes, not its fingerprint. Unknown for a file that
// is missing or cannot be read.
struct FileFingerprint {
    quint64 size = 0;
    quint32 crc = 0;

    bool isKnown() const { return size != 0; }
    // The file at `path` as it is now.
    static FileFingerprint of(const QString& path);
    // The database at `path` as the engine reads it: the file, and after it
    // the log the engine keeps beside it ("-wal"), whose changes belong to
    // the database until they are copied into the file. A database left
    // without a log (the only way this program notes one) and found with a
    // log that holds anything is not as it was left; an empty log adds
    // nothing. Unknown when either cannot be read.
    static FileFingerprint ofDatabase(const QString& path);

    friend bool operator==(const FileFingerprint& a, const FileFingerprint& b)
    {
        return a.size == b.size && a.crc == b.crc;
    }
    friend bool operator!=(const FileFingerprint& a, const FileFingerprint& b) { return !(a == b); }
};
