// zelvor-seeddb OUTPUT: writes a new classroom database (the built-in teacher
// and class, schema as the program makes it) to OUTPUT.
#include "database/tavikdatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // The database lives in the per-user data directory; point that at a
    // directory of our own so the user's own database is never touched.
    QTemporaryDir home;
    if (!home.isValid()) {
        QTextStream(stderr) << "zelvor-seeddb: cannot make a temporary directory\n";
        return 1;
    }
    qputenv("XDG_DATA_HOME", home.path().toUtf8());

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: zelvor-seeddb OUTPUT\n";
        return 2;
    }
    const QString output = QFileInfo(arguments.at(1)).absoluteFilePath();

    TavikDatabase database;
    if (!database.initializeDatabase()) {
        QTextStream(stderr) << "zelvor-seeddb: the database could not be created\n";
        return 1;
    }
    const bool written = database.backupDatabaseToFile(output);
    database.closeDatabase();
    if (!written || !QFileInfo::exists(output)) {
        QTextStream(stderr) << "zelvor-seeddb: nothing was written to " << output << "\n";
        return 1;
    }
    return 0;
}
