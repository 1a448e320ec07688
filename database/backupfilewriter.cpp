#include "database/backupfilewriter.h"

#include "database/probebackupfile.h"
#include "database/replacedatabasefile.h"
#include "database/tavikdatabase.h"
#include "link/durablefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

constexpr char TEMPORARY_PREFIX[] = ".";
constexpr char TEMPORARY_SUFFIX[] = ".part";
// The longest file name most file systems take, in bytes.
constexpr int LONGEST_NAME = 255;

} // namespace

BackupFileWriter::BackupFileWriter(QString path) : path(std::move(path)) {}

QString BackupFileWriter::temporaryPath(const QString& path)
{
    const QFileInfo chosen(path);
    QString name =
        QLatin1String(TEMPORARY_PREFIX) + chosen.fileName() + QLatin1String(TEMPORARY_SUFFIX);
    if (QFile::encodeName(name).size() > LONGEST_NAME) {
        // Still the same name for the same file each time.
        name = QLatin1String(TEMPORARY_PREFIX) +
               QString::fromLatin1(
                   QCryptographicHash::hash(chosen.fileName().toUtf8(), QCryptographicHash::Sha1)
                       .toHex()) +
               QLatin1String(TEMPORARY_SUFFIX);
    }
    return chosen.dir().filePath(name);
}

bool BackupFileWriter::fail(const QString& temporary, const QString& reason)
{
    why = reason;
    TavikDatabase::removeDatabaseFile(temporary);
    return false;
}

bool BackupFileWriter::write(const std::function<bool(const QString& temporary)>& copyTo)
{
    why.clear();
    const QString temporary = temporaryPath(path);
    // Left by a copy that was stopped: never part of anything.
    if (!TavikDatabase::removeDatabaseFile(temporary)) {
        why = QStringLiteral("cannot remove %1, left by an earlier copy").arg(temporary);
        return false;
    }
    if (!step("copy")) {
        return false;
    }
    if (!copyTo(temporary)) {
        return fail(temporary, QStringLiteral("the copy into %1 failed").arg(temporary));
    }
    if (!step("sync")) {
        return false;
    }
    QString error;
    if (!durablefile::syncFile(temporary, &error)) {
        return fail(temporary,
                    QStringLiteral("cannot write %1 to the disk: %2").arg(temporary, error));
    }
    if (!step("check")) {
        return false;
    }
    const BackupCheck check = checkBackupFile(temporary);
    if (!check.accepted()) {
        return fail(temporary, QStringLiteral("the copy is refused: %1").arg(check.reason));
    }
    if (!step("rename")) {
        return false;
    }
    // The earlier file's side files go with it, so that the engine never
    // applies its journal or log to the new copy.
    if (!moveDatabaseFileOver(temporary, path, &error)) {
        return fail(temporary, error);
    }
    return true;
}
