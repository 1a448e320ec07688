#pragma once

#include "database/tavikdatabase.h"

#include <QLatin1String>
#include <QString>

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
    bool refuseExportCopy = false;
    // Copies of this computer's database kept before the unit's is taken.
    bool refuseKeptCopy = false;
    mutable int exportCopies = 0;
};
