/*
 * Gives a path's device and inode via stat on Unix; elsewhere, or when stat fails, the unknown
 * identity.
 */
#include "link/fileidentity.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

FileIdentity FileIdentity::of(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        return {quint64(status.st_dev), quint64(status.st_ino)};
    }
#else
    Q_UNUSED(path)
#endif
    return {};
}
