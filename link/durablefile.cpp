/*
 * Writes, syncs and renames files with raw POSIX calls, so each failure keeps the errno that
 * explains it. writeSynced and syncFile share one pattern: the write or fsync failure is reported
 * first, and a failing close counts only when everything before it succeeded, so the earliest
 * cause is the one recorded.
 */
#include "link/durablefile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace durablefile {

namespace {

// All of `content` to `fd` from its offset; false (errno set) when the
// system refused part of it.
bool writeAll(int fd, const QByteArray& content)
{
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        // An interrupted call wrote nothing and is repeated.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write would never make progress, so it fails with EIO to give the caller a
        // cause.
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        // A short write moves past the bytes taken and loops for the rest.
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeSynced(const QString& path, const QByteArray& content, bool create, QString* error)
{
    // Without create the file is neither made nor truncated, so bytes beyond the new content's end
    // stay as they were.
    const int flags = O_WRONLY | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (fd < 0) {
        *error =
            (create ? QStringLiteral("cannot create %1: %2") : QStringLiteral("cannot open %1: %2"))
                .arg(path, systemError());
        return false;
    }
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    // errno is captured here, before close() can overwrite it.
    QString failure = ok ? QString() : systemError();
    if (::close(fd) != 0 && ok) {
        failure = systemError();
        ok = false;
    }
    if (!ok) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, failure);
    }
    return ok;
}

bool syncFile(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    QString failure = ok ? QString() : systemError();
    if (::close(fd) != 0 && ok) {
        failure = systemError();
        ok = false;
    }
    if (!ok) {
        *error = failure;
    }
    return ok;
}

bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void syncDirectory(const QString& directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace durablefile
