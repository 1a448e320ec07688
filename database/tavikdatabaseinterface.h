#pragma once

#include "database/class.h"

#include <QString>
#include <functional>
#include <utility>

// The classroom database as the rest of the program sees it. The order of the
// operations is part of the interface.
class TavikDatabaseInterface {
public:
    virtual ~TavikDatabaseInterface() = default;

    // What the last initializeDatabase() found: whether it made the file
    // anew (there was none, or the one there was set aside or removed), and
    // where a file that had to make way was kept (empty when none was).
    struct Opening {
        bool madeAnew = false;
        QString setAside;
        // Why the file could not be read or written just now (a full disk,
        // an I/O error, a lock, no permission): nothing was set aside or
        // made anew, the file is as it was, and the opening failed. Empty
        // otherwise.
        QString cannotReadNow;
    };

    virtual bool initializeDatabase() = 0;
    virtual Opening lastOpening() const = 0;
    virtual void closeDatabase() = 0;
    // True when the whole database was copied into the file at `path`; a copy
    // that failed is logged.
    virtual bool backupDatabaseToFile(QString path) const = 0;
    virtual bool factoryResetDatabase() = 0;
    virtual void startTransaction() = 0;
    // False when the commit failed (logged); the transaction may then still be
    // open, so the caller rolls it back.
    virtual bool commitTransaction() = 0;
    // True when the station and its two students were stored. Inside a batch
    // of the caller's (startTransaction) they become part of it; otherwise
    // they are committed at once, and a failure leaves nothing behind.
    virtual bool addStudentBox(int port, int x, int y, int classId) = 0;
    virtual void updateClassType(int classId, const QString& type) = 0;
    virtual void updateClassSplit(int classId, int split) = 0;
    virtual void updateClassName(int classId, const QString& name) = 0;
    virtual void updateTeacherGlobalPreset(int teacherId, bool globalPreset) = 0;
    virtual void updateTeacherName(int teacherId, const QString& name) = 0;
    virtual bool forEachClass(int teacherId, std::function<void(const Class&)> visitor) const = 0;
    virtual bool updateStudentName(int stationId, const QString& name) = 0;
    // Both names in one transaction; false (logged, rolled back) when either
    // update or the commit failed.
    virtual bool updateSplitStudentNames(int stationId, const QString& name0,
                                         const QString& name1) = 0;
    virtual std::pair<Class, bool> getClass(int classId) const = 0;
    virtual bool forEachStation(int classId, std::function<void(const Station&)> visitor) const = 0;
    virtual std::pair<Teacher, bool> getTeacher(int teacherId) const = 0;
    virtual void addTeacher(const QString& name) = 0;
    virtual void deleteTeacher(int teacherId) = 0;
    virtual int addClassForTeacher(const QString& name, int teacherId, const QString& type,
                                   int split) = 0;
    virtual void deleteClass(int classId) = 0;
    virtual int getDefaultClassForTeacher(int teacherId) const = 0;
    virtual bool forEachTeacher(std::function<void(const Teacher&)> visitor) const = 0;
    virtual bool forEachStudent(int classId, std::function<void(const Student&)> visitor) const = 0;
    virtual bool
    forEachStudentStation(int classId,
                          std::function<void(const StudentStation&)> visitor) const = 0;
    virtual bool updateStation(int stationId, int x, int y) = 0;
    virtual int getStationCount() const = 0;
    virtual bool forEachGroupPreset(int classId,
                                    std::function<void(const GroupPreset&)> visitor) const = 0;
    virtual bool
    forEachGroupPresetStudent(int studentId, int groupPresetId,
                              std::function<void(const GroupPresetStudent&)> visitor) const = 0;
    virtual std::pair<GroupPreset, bool> getGroupPreset(int presetId) const = 0;
    virtual void deleteGroupPresetStudent(int groupPresetId) = 0;
    virtual void addGroupPresetStudent(int groupPresetId, int studentId, int index) = 0;
    virtual void updateGroupPresetName(int presetId, const QString& name) = 0;
    virtual bool
    forEachGroupPresetForTeacher(int teacherId, int excludedPresetId, int rowIndex,
                                 std::function<void(const GroupPreset&)> visitor) const = 0;
    virtual void updateGroupPresetNamesForTeacher(int teacherId, int rowIndex,
                                                  const QString& name) = 0;
    virtual bool forEachStudentInClass(int classId, bool allStudents,
                                       std::function<void(int)> visitor) const = 0;
    virtual MIC_GAIN_SELECTION getGlobalSettings() const = 0;
    virtual void updateGlobalSettings(MIC_GAIN_SELECTION selection) = 0;

    // For batches that must be stored whole or not at all: undo everything since
    // startTransaction(); false when the rollback itself failed (logged).
    virtual bool rollbackTransaction() = 0;
    // True while a transaction is open and one of its statements failed (or it
    // could not be begun), so the caller can roll back instead of committing
    // part of its batch; cleared by a commit or a rollback.
    virtual bool transactionFailed() const = 0;

    // `observer` runs for every commit of a transaction (a batch, or a single
    // statement) that inserted, updated or deleted rows of the open database,
    // as the commit begins; from now on and after every opening, but not for
    // what an opening itself writes (a new database's defaults, a
    // conversion). Empty stops it.
    virtual void setChangeObserver(std::function<void()> observer) = 0;
    // `observer` runs after every opening (initializeDatabase, also within a
    // factory reset), whatever it found; empty stops it.
    virtual void setOpeningObserver(std::function<void()> observer) = 0;
};
