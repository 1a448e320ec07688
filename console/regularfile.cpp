#include "console/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

void setError(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

#ifdef Q_OS_UNIX
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
#endif

} // namespace

RegularFile::Result RegularFile::read(const QString& path, QByteArray* bytes, QString* error)
{
    bytes->clear();
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may do something.
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {
        setError(error, systemError());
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
        setError(error, systemError());
        return Result::Failed;
    }
    Result result = Result::Read;
    if (::fstat(fd, &status) != 0) {
        setError(error, systemError());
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
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            setError(error, systemError());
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
    if (result != Result::Read) {
        bytes->clear();
    }
    return result;
#else
    if (!QFileInfo(path).isFile()) {
        setError(error, QFileInfo::exists(path) ? QStringLiteral("not a regular file")
                                                : QStringLiteral("no such file"));
        return QFileInfo::exists(path) ? Result::NotAFile : Result::Failed;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return Result::Failed;
    }
    if (file.size() > LARGEST) {
        setError(error, QStringLiteral("larger than %1 bytes").arg(LARGEST));
        return Result::TooLarge;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        bytes->clear();
        return Result::Failed;
    }
    return Result::Read;
#endif
}
