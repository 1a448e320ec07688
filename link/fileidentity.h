#pragma once

#include <QString>
#include <QtGlobal>

// Which file a path names on the disk: its device and its number there
// (inode). A file written in place keeps its identity; one that a rename,
// or a removal and a new file, put at the path has another. Unknown where
// the platform does not say.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    bool isKnown() const { return inode != 0; }
    // The file at `path` now; unknown when there is none.
    static FileIdentity of(const QString& path);

    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.device == b.device && a.inode == b.inode;
    }
    friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};
