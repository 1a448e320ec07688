/*
 * Reads a chosen file whole only when it is a regular file of at most LARGEST bytes. Its type is
 * checked by path before the open and again on the open descriptor. On any result other than Read
 * the bytes are left empty, and the optional error text says why.
 */
#include "console/regularfile.h"

#include "link/durablefile.h"

#include <QFile>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setError(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

} // namespace

RegularFile::Result RegularFile::read(const QString& path, QByteArray* bytes, QString* error)
{
    bytes->clear();
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may do something.
    struct stat status {};
    // stat follows a symbolic link, so a link to a regular file passes this check.
    if (::stat(name.constData(), &status) != 0) {
        setError(error, durablefile::systemError());
        return Result::Failed;
    }
    if (!S_ISREG(status.st_mode)) {
        setError(error, QStringLiteral("not a regular file"));
        return Result::NotAFile;
    }
    // Without blocking, and looked at again once open: something else may
    // stand at the path by now.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, durablefile::systemError());
        return Result::Failed;
    }
    Result result = Result::Read;
    if (::fstat(fd, &status) != 0) {
        setError(error, durablefile::systemError());
        result = Result::Failed;
    } else if (!S_ISREG(status.st_mode)) {
        setError(error, QStringLiteral("not a regular file"));
        result = Result::NotAFile;
    } else if (status.st_size > LARGEST) {
        setError(error, QStringLiteral("larger than %1 bytes").arg(LARGEST));
        result = Result::TooLarge;
    }
    char buffer[64 * 1024];
    while (result == Result::Read) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            setError(error, durablefile::systemError());
            result = Result::Failed;
        } else if (got == 0) {
            break;
        } else if (bytes->size() + got > LARGEST) {
            // It grew while it was read.
            setError(error, QStringLiteral("larger than %1 bytes").arg(LARGEST));
            result = Result::TooLarge;
        } else {
            bytes->append(buffer, int(got));
        }
    }
    ::close(fd);
    // Bytes from a failed or oversized read are dropped, so a caller never receives part of a
    // file.
    if (result != Result::Read) {
        bytes->clear();
    }
    return result;
}
