#include "screens/storegrouppreset.h"

#include "database/tavikdatabaseinterface.h"

#include <QDebug>
#include <algorithm>

namespace {

// The seats' groups, by position, into preset p of another class: the k-th
// seat gives its group to the k-th student of that class (every student of a
// split class, else the first student of each station).
void copyCurrentGroupsToPreset(TavikDatabaseInterface& db, const GroupPreset& p,
                               const QVector<SeatGroup>& seats)
{
    const Class theClass = db.getClass(p.classId).first;
    QVector<int> ids;
    db.forEachStudentInClass(p.classId, theClass.split != 0, [&ids](int id) { ids.append(id); });
    if (db.transactionFailed()) {
        return;
    }
    db.deleteGroupPresetStudent(p.id);
    const int count = std::min(seats.size(), ids.size());
    for (int k = 0; k < count && !db.transactionFailed(); ++k) {
        db.addGroupPresetStudent(p.id, ids.at(k), seats.at(k).group);
    }
}

// Everything of the save inside the open transaction; stops at the first
// failed statement. False when one failed.
bool writeGroupPreset(TavikDatabaseInterface& db, int teacherId, int presetId, int rowIndex,
                      const QString& name, bool global, const QVector<SeatGroup>& seats)
{
    if (db.transactionFailed()) {
        return false;
    }
    db.deleteGroupPresetStudent(presetId);
    for (const SeatGroup& seat : seats) {
        if (db.transactionFailed()) {
            return false;
        }
        db.addGroupPresetStudent(presetId, seat.studentId, seat.group);
    }
    if (db.transactionFailed()) {
        return false;
    }

    // Positions are 1-based in the database.
    const int position = rowIndex + 1;
    if (global) {
        db.forEachGroupPresetForTeacher(teacherId, presetId, position,
                                        [&db, &seats](const GroupPreset& p) {
                                            if (!db.transactionFailed()) {
                                                copyCurrentGroupsToPreset(db, p, seats);
                                            }
                                        });
        if (db.transactionFailed()) {
            return false;
        }
    }

    db.updateGroupPresetName(presetId, name);
    if (global && !db.transactionFailed()) {
        db.updateGroupPresetNamesForTeacher(teacherId, position, name);
    }
    return !db.transactionFailed();
}

} // namespace

bool storeGroupPreset(TavikDatabaseInterface& db, int teacherId, int presetId, int rowIndex,
                      const QString& name, bool global, const QVector<SeatGroup>& seats)
{
    db.startTransaction();
    if (writeGroupPreset(db, teacherId, presetId, rowIndex, name, global, seats) &&
        db.commitTransaction()) {
        return true;
    }
    qWarning() << "saving group preset {" << presetId
               << "} failed: rolled back, every preset is as it was";
    db.rollbackTransaction();
    return false;
}
