#pragma once

#include <QString>
#include <QVector>

class TavikDatabaseInterface;

// One seat of the room as a group preset stores it: the student who sits there
// (each half of a split station its own) and the seat's group (-1 none).
struct SeatGroup {
    int studentId = 0;
    int group = -1;
};

// The database work of saving the room's groups into a preset: the preset's
// members are replaced by one row per seat, in seat order; with `global` the
// preset at the same position in each of the teacher's other classes gets the
// seats' groups by position (as far as the shorter of the two lists goes);
// the preset, or with `global` the preset at that position in every class of
// the teacher, gets the new name. `rowIndex` is the preset's 0-based position
// among its class's presets.
//
// All of it is one transaction: the first statement that fails (logged by the
// database) ends it and rolls it back whole, so every preset keeps its members
// and name. True when everything was stored.
bool storeGroupPreset(TavikDatabaseInterface& db, int teacherId, int presetId, int rowIndex,
                      const QString& name, bool global, const QVector<SeatGroup>& seats);
