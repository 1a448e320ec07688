#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>
// The header defines the file system's block size as a macro, which would
// stand in for the transfer packets' constant of that name in whatever is
// included after it.
#undef BLOCK_SIZE

// A file that nobody can write while this exists, root included (the tests
// run as root in CI, for whom permissions are no obstacle): the file mounted
// read-only over itself, as a locked file or one on a read-only volume. Its
// writes fail with EROFS, and a rename over it with EBUSY. Only inside the
// private mount namespace that zo-netns-run gives a test with SMALL_FS,
// where the mount is the test's own and goes with it.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path) : name(QFile::encodeName(path))
    {
        if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted = true;
        if (::mount(nullptr, name.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                    nullptr) != 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            release();
            return;
        }
        readOnly = true;
    }
    ~ReadOnlyFile() { release(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False, with the system's reason, when the file could not be made
    // read-only.
    bool isReadOnly() const { return readOnly; }
    QString failure() const { return reason; }
    // Writable again, as when its owner gives the permission back.
    void release()
    {
        if (mounted && ::umount2(name.constData(), MNT_DETACH) == 0) {
            mounted = false;
            readOnly = false;
        }
    }

private:
    QByteArray name;
    QString reason;
    bool mounted = false;
    bool readOnly = false;
};
