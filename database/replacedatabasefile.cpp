#include "database/replacedatabasefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The files SQLite keeps beside a database and applies to it when it opens.
constexpr const char* SIDE_FILE_SUFFIXES[] = {"-wal", "-shm", "-journal"};
constexpr char REPLACEMENT_SUFFIX[] = ".import";
// Where an old side file waits until the new database is in place.
constexpr char SET_ASIDE_SUFFIX[] = ".replaced";

void setError(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames over an existing file in one step (QFile::rename refuses to).
bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Makes the rename itself durable, so that after a power cut the directory
// names the new file.
void syncDirectory(const QString& directory)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(directory)
#endif
}

} // namespace

QString databaseReplacementPath(const QString& path)
{
    return path + QLatin1String(REPLACEMENT_SUFFIX);
}

bool writeDatabaseReplacement(const QString& temporary, const QByteArray& content, QString* error)
{
#ifdef Q_OS_UNIX
    // Plain system calls: their errno is the true cause of a failure, which a
    // buffered file would report as an unknown error.
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, QStringLiteral("cannot create %1: %2").arg(temporary, systemError()));
        return false;
    }
    const char* data = content.constData();
    qint64 left = content.size();
    QString failure;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failure = written < 0 ? systemError() : QStringLiteral("nothing written");
            break;
        }
        data += written;
        left -= written;
    }
    if (failure.isEmpty() && ::fsync(fd) != 0) {
        failure = systemError();
    }
    if (::close(fd) != 0 && failure.isEmpty()) {
        failure = systemError();
    }
    if (!failure.isEmpty()) {
        QFile::remove(temporary);
        setError(error, QStringLiteral("cannot write %1: %2").arg(temporary, failure));
        return false;
    }
    return true;
#else
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(temporary);
        setError(error, QStringLiteral("cannot write %1: %2").arg(temporary, reason));
        return false;
    }
    return true;
#endif
}

bool moveDatabaseFileOver(const QString& source, const QString& path, QString* error)
{
    // The old side files go out of the way first: should the program stop
    // between this and the rename, the old database is still whole (as of its
    // last checkpoint), and never the new file with the old log.
    QStringList setAside;
    for (const char* suffix : SIDE_FILE_SUFFIXES) {
        const QString side = path + QLatin1String(suffix);
        if (!QFileInfo::exists(side) && !QFileInfo(side).isSymLink()) {
            continue;
        }
        const QString aside = side + QLatin1String(SET_ASIDE_SUFFIX);
        if (!renameOver(side, aside)) {
            const QString reason = systemError();
            for (const QString& moved : setAside) {
                renameOver(moved + QLatin1String(SET_ASIDE_SUFFIX), moved);
            }
            setError(error, QStringLiteral("cannot move %1 aside: %2").arg(side, reason));
            return false;
        }
        setAside.append(side);
    }

    if (!renameOver(source, path)) {
        const QString reason = systemError();
        for (const QString& moved : setAside) {
            renameOver(moved + QLatin1String(SET_ASIDE_SUFFIX), moved);
        }
        setError(error, QStringLiteral("cannot rename %1 to %2: %3").arg(source, path, reason));
        return false;
    }
    syncDirectory(QFileInfo(path).absolutePath());

    // Those moved aside just now, and any that a move stopped between the
    // two steps left: they belong to no file at the path any more.
    for (const char* suffix : SIDE_FILE_SUFFIXES) {
        QFile::remove(path + QLatin1String(suffix) + QLatin1String(SET_ASIDE_SUFFIX));
    }
    return true;
}

bool syncFile(const QString& path, QString* error)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(path, systemError()));
        return false;
    }
    QString failure;
    if (::fsync(fd) != 0) {
        failure = systemError();
    }
    if (::close(fd) != 0 && failure.isEmpty()) {
        failure = systemError();
    }
    if (!failure.isEmpty()) {
        setError(error, QStringLiteral("cannot write %1 to the disk: %2").arg(path, failure));
        return false;
    }
    return true;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.flush()) {
        setError(error,
                 QStringLiteral("cannot write %1 to the disk: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
#endif
}
