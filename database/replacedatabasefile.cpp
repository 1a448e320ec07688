#include "database/replacedatabasefile.h"

#include "link/durablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

} // namespace

QString databaseReplacementPath(const QString& path)
{
    return path + QLatin1String(REPLACEMENT_SUFFIX);
}

bool writeDatabaseReplacement(const QString& temporary, const QByteArray& content, QString* error)
{
    QString failure;
    if (!durablefile::writeSynced(temporary, content, true, &failure)) {
        QFile::remove(temporary);
        setError(error, failure);
        return false;
    }
    return true;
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
        if (!durablefile::renameOver(side, aside)) {
            const QString reason = durablefile::systemError();
            for (const QString& moved : setAside) {
                durablefile::renameOver(moved + QLatin1String(SET_ASIDE_SUFFIX), moved);
            }
            setError(error, QStringLiteral("cannot move %1 aside: %2").arg(side, reason));
            return false;
        }
        setAside.append(side);
    }

    if (!durablefile::renameOver(source, path)) {
        const QString reason = durablefile::systemError();
        for (const QString& moved : setAside) {
            durablefile::renameOver(moved + QLatin1String(SET_ASIDE_SUFFIX), moved);
        }
        setError(error, QStringLiteral("cannot rename %1 to %2: %3").arg(source, path, reason));
        return false;
    }
    durablefile::syncDirectory(QFileInfo(path).absolutePath());

    // Those moved aside just now, and any that a move stopped between the
    // two steps left: they belong to no file at the path any more.
    for (const char* suffix : SIDE_FILE_SUFFIXES) {
        QFile::remove(path + QLatin1String(suffix) + QLatin1String(SET_ASIDE_SUFFIX));
    }
    return true;
}
