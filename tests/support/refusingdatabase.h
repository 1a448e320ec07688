#pragma once

#include "database/tavikdatabase.h"

#include <QLatin1String>
#include <QString>

// The program's database, whose copies for the Teacher Unit can be refused
// as a full disk or damage would refuse them; it counts the copies asked for.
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
        return TavikDatabase::backupDatabaseToFile(path);
    }
    bool refuseExportCopy = false;
    mutable int exportCopies = 0;
};
