/*
 * Points XDG_DATA_HOME at a fresh temporary directory while the object lives. It first records
 * whether the variable was set and to what, keeping an empty value apart from an unset one, so the
 * destructor can restore the old value or unset it.
 */
#include "tempdatalocation.h"

#include <QDir>

TempDataLocation::TempDataLocation()
    : previous(qgetenv("XDG_DATA_HOME")), hadPrevious(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
}

TempDataLocation::~TempDataLocation()
{
    if (hadPrevious) {
        qputenv("XDG_DATA_HOME", previous);
    } else {
        qunsetenv("XDG_DATA_HOME");
    }
}

QString TempDataLocation::dataDir() const
{
    return dir.filePath(QLatin1String(APPLICATION_NAME));
}

QString TempDataLocation::databasePath() const
{
    return dataDir() + QStringLiteral("/ondrel.db");
}

QStringList TempDataLocation::discardedFiles() const
{
    QStringList paths;
    const QDir data(dataDir());
    // Sorted by name and limited to regular files; if the data directory was never made, the list
    // is empty.
    const QStringList names =
        data.entryList({QStringLiteral("ondrel-discarded-*.db")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        paths << data.filePath(name);
    }
    return paths;
}
