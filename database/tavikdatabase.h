#pragma once

#include "database/tavikdatabaseinterface.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The classroom database: the SQLite file "ondrel.db" in the per-user data
// directory, reached through Qt's default "QSQLITE" connection. Every query
// runs on that default connection; `connection` is only used to open, close,
// back up and run transactions.
class TavikDatabase : public TavikDatabaseInterface {
public:
    // Schema version stored in the file's user_version field.
    static constexpr unsigned short USER_VERSION = 12;
    static constexpr int MAX_TEACHERS = 16;
    static constexpr int MAX_CLASSES_PER_TEACHER = 8;

    // Statements that create a new database at USER_VERSION, in order.
    static const std::array<const char*, 12> sql_init;
    // Version -> statements that bring a database of that version to the next.
    static const QMap<unsigned short, QStringList> CONVERSION_MAP;

    TavikDatabase() = default;
    ~TavikDatabase() override = default;
    TavikDatabase(const TavikDatabase&) = delete;
    TavikDatabase& operator=(const TavikDatabase&) = delete;

    // Full path of fileName in the per-user application data directory, which
    // is created when missing.
    static QString getDBPath(QString fileName);
    // Deletes a database file together with the log, index and journal files
    // SQLite may have left beside it, so that a new file at the same path
    // never picks up pages of the old one; false when one of them stays.
    static bool removeDatabaseFile(const QString& path);
    // A file name that nothing uses yet for a database kept aside:
    // `stem` (a path and the start of a name), the date and time, ".db";
    // "-2", "-3"... before ".db" when that is taken.
    static QString datedFilePath(const QString& stem);

    bool initializeDatabase() override;
    Opening lastOpening() const override { return opening; }
    void closeDatabase() override;
    // The copy is written beside the file and takes its name only once whole
    // and checked (BackupFileWriter).
    bool backupDatabaseToFile(QString path) const override;
    bool factoryResetDatabase() override;
    void startTransaction() override;
    bool commitTransaction() override;
    bool addStudentBox(int port, int x, int y, int classId) override;
    void updateClassType(int classId, const QString& type) override;
    void updateClassSplit(int classId, int split) override;
    void updateClassName(int classId, const QString& name) override;
    void updateTeacherGlobalPreset(int teacherId, bool globalPreset) override;
    void updateTeacherName(int teacherId, const QString& name) override;
    bool forEachClass(int teacherId, std::function<void(const Class&)> visitor) const override;
    bool updateStudentName(int stationId, const QString& name) override;
    bool updateSplitStudentNames(int stationId, const QString& name0,
                                 const QString& name1) override;
    std::pair<Class, bool> getClass(int classId) const override;
    bool forEachStation(int classId, std::function<void(const Station&)> visitor) const override;
    std::pair<Teacher, bool> getTeacher(int teacherId) const override;
    void addTeacher(const QString& name) override;
    void deleteTeacher(int teacherId) override;
    int addClassForTeacher(const QString& name, int teacherId, const QString& type,
                           int split) override;
    void deleteClass(int classId) override;
    int getDefaultClassForTeacher(int teacherId) const override;
    bool forEachTeacher(std::function<void(const Teacher&)> visitor) const override;
    bool forEachStudent(int classId, std::function<void(const Student&)> visitor) const override;
    bool forEachStudentStation(int classId,
                               std::function<void(const StudentStation&)> visitor) const override;
    bool updateStation(int stationId, int x, int y) override;
    int getStationCount() const override;
    bool forEachGroupPreset(int classId,
                            std::function<void(const GroupPreset&)> visitor) const override;
    bool forEachGroupPresetStudent(
        int studentId, int groupPresetId,
        std::function<void(const GroupPresetStudent&)> visitor) const override;
    std::pair<GroupPreset, bool> getGroupPreset(int presetId) const override;
    void deleteGroupPresetStudent(int groupPresetId) override;
    void addGroupPresetStudent(int groupPresetId, int studentId, int index) override;
    void updateGroupPresetName(int presetId, const QString& name) override;
    bool
    forEachGroupPresetForTeacher(int teacherId, int excludedPresetId, int rowIndex,
                                 std::function<void(const GroupPreset&)> visitor) const override;
    void updateGroupPresetNamesForTeacher(int teacherId, int rowIndex,
                                          const QString& name) override;
    bool forEachStudentInClass(int classId, bool allStudents,
                               std::function<void(int)> visitor) const override;
    MIC_GAIN_SELECTION getGlobalSettings() const override;
    void updateGlobalSettings(MIC_GAIN_SELECTION selection) override;
    bool rollbackTransaction() override;
    bool transactionFailed() const override;
    void setChangeObserver(std::function<void()> observer) override;
    void setOpeningObserver(std::function<void()> observer) override;

    // For the tests: the steps of each backup (BackupFileWriter::proceed).
    std::function<bool(const char* step)> backupProceed;

private:
    // The online backup of the open database into the new file `temporary`.
    bool copyInto(const QString& temporary) const;
    bool openDatabase();
    // Hands the connection's row changes to changeObserver.
    void watchChanges();
    // Runs a prepared statement, noting a failure inside an open transaction.
    bool execute(QSqlQuery& query) const;
    bool execute(QSqlQuery& query, const QString& statement) const;
    // False (and the batch marked failed) while a transaction of this object
    // is open in name only: never begun, or rolled back by the engine.
    bool batchStillOpen() const;
    // Rolls back the open transaction; `begun`: one that this object began,
    // which the engine may have rolled back by itself already.
    bool rollBack(bool begun);
    bool applyConversion(unsigned short version, QSqlError* error = nullptr);
    void setUserVersion(unsigned short version);
    // The schema version; false (`error` set, `version` 0) when the engine
    // could not read it, which is never a version of its own.
    bool getUserVersion(unsigned short* version, QSqlError* error);
    // True when the open file reads as a database without a single table.
    bool holdsNoTable();
    // The opening ends without touching the file: it cannot be read now.
    bool cannotReadNow(const QString& what, const QSqlError& error);

    QSqlDatabase connection;
    std::function<void()> changeObserver;
    std::function<void()> openingObserver;
    Opening opening;
    // Rows changed by the transaction that is open, not yet committed.
    bool uncommittedChange = false;
    bool transactionOpen = false;
    mutable bool statementFailed = false;
};
