#pragma once

#include <QByteArray>
#include <QString>

// A file a teacher chose (a backup to restore, a class list), read whole
// only when it is a regular file. A named pipe, a device or a folder is
// refused at once without waiting: the open of a pipe would block until
// something writes to it, and the window with it.
class RegularFile {
public:
    // Larger than any file a teacher chooses here (a backup of the classroom
    // database, a class list) can be: not read into memory.
    static constexpr qint64 LARGEST = 64 * 1024 * 1024;

    enum class Result {
        Read,     // the bytes are the whole file
        NotAFile, // a folder, a pipe, a device or a socket: not opened, or not read
        TooLarge, // larger than LARGEST: not read
        Failed,   // missing, not allowed, or the read failed (`error`)
    };

    // The bytes of the file at `path` into `bytes`; `error` (when given)
    // says why not, in the system's words.
    static Result read(const QString& path, QByteArray* bytes, QString* error = nullptr);
};
