#pragma once

#include "database/tavikdatabase.h"

#include <QFile>
#include <QLatin1String>
#include <QString>
#include <sqlite3.h>

// The program's database, whose copies for the Teacher Unit (or those kept
// before the unit's copy is taken) can be refused as a full disk or damage
// would refuse them; it counts the copies for the unit asked for.
class RefusingDatabase : public TavikDatabase {
public:
    bool backupDatabaseToFile(QString path) const override
    {
        if (path.endsWith(QLatin1String("ondrel-export.db"))) {
            ++exportCopies;
            if (refuseExportCopy) {
                return false;
            }
        }
        if (refuseKeptCopy && path.contains(QLatin1String("/ondrel-unsent-"))) {
            return false;
        }
        return TavikDatabase::backupDatabaseToFile(path);
    }
    // The factory reset stopped as a kill would stop it: the new file begun
    // and not one table made yet. Once.
    bool factoryResetDatabase() override
    {
        if (!cutFactoryReset) {
            return TavikDatabase::factoryResetDatabase();
        }
        cutFactoryReset = false;
        closeDatabase();
        const QString path = getDBPath(QStringLiteral("ondrel.db"));
        removeDatabaseFile(path);
        sqlite3* begun = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &begun) == SQLITE_OK) {
            sqlite3_exec(begun, "PRAGMA journal_mode = WAL; VACUUM;", nullptr, nullptr, nullptr);
        }
        sqlite3_close(begun);
        return false;
    }
    bool refuseExportCopy = false;
    bool cutFactoryReset = false;
    // Copies of this computer's database kept before the unit's is taken.
    bool refuseKeptCopy = false;
    mutable int exportCopies = 0;
};
