#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points the per-user data location (XDG_DATA_HOME) at a fresh temporary
// directory for the life of the object, so that TavikDatabase::getDBPath lands
// there. The application name must be "Zelvor Ondrel", as the program sets it.
class TempDataLocation {
public:
    TempDataLocation();
    ~TempDataLocation();
    TempDataLocation(const TempDataLocation&) = delete;
    TempDataLocation& operator=(const TempDataLocation&) = delete;

    bool isValid() const { return dir.isValid(); }
    // The XDG data home; backups and other files of a test go here.
    QString root() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }
    // The application's data directory and its database file.
    QString dataDir() const;
    QString databasePath() const;
    // Files that the database set aside instead of deleting them.
    QStringList discardedFiles() const;

    static constexpr const char* APPLICATION_NAME = "Zelvor Ondrel";

private:
    QTemporaryDir dir;
    QByteArray previous;
    bool hadPrevious = false;
};
