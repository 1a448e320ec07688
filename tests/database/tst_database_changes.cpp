/*
 * Checks the database's change observer: every operation that stores rows must notify it, and no
 * read, opening, conversion or no-op statement may. init() gives each test a fresh data location
 * and a seeded database and records a station and student id. observe() installs an observer that
 * only counts calls, and cleanup() clears it, closes the database and drops the location, in that
 * order. The operations test finds an entry of operationList() by name and compares snapshots to
 * confirm the rows really changed or stayed.
 */
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "tempdatalocation.h"

#include <QDir>
#include <QSqlQuery>
#include <QVector>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

// The change observer: what the program hears of every change stored in the
// database, so that it knows what the Teacher Unit has not got yet. Every
// stored change is heard of, and nothing that stored none.
class TestDatabaseChanges : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void operations_data();
    void operations();
    void batches_data();
    void batches();
    void heardBeforeTheChangeIsStored();
    void openingWritesNoChange_data();
    void openingWritesNoChange();
    void observerStaysOverAReopening();

private:
    // The name is both the row tag in operations_data() and the key operations() looks the entry
    // up by. The writes flag says whether the rows must differ afterwards and so whether a
    // notification is required.
    struct Operation {
        const char* name;
        bool writes;
        std::function<void()> run;
    };
    // The database's operations, on the rows that init() makes.
    QVector<Operation> operationList();
    void observe();

    // Made anew in init() and dropped in cleanup() only after the database is closed, since the
    // database file lies inside its temporary directory.
    std::unique_ptr<TempDataLocation> location;
    TavikDatabase db;
    // The test object lives through every test function, so init() zeroes this after seeding; only
    // the observer from observe() increments it.
    int changes = 0;
    int station = 0;
    int student = 0;
};

void TestDatabaseChanges::initTestCase()
{
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
}

void TestDatabaseChanges::init()
{
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    QVERIFY(db.initializeDatabase());
    // Something for every operation to work on: a second teacher with a
    // class, a station with its students, a preset member.
    db.addTeacher(QStringLiteral("Ms Novak"));
    QCOMPARE(db.addClassForTeacher(QStringLiteral("Strings"), 2, Class::MUSIC_TYPE, 1), 2);
    QVERIFY(db.addStudentBox(1, 32, 16, 1));
    db.forEachStation(1, [this](const Station& s) {
        station = s.id;
        student = s.student0;
    });
    QVERIFY(station > 0);
    db.addGroupPresetStudent(1, student, 0);
    changes = 0;
}

void TestDatabaseChanges::cleanup()
{
    // Cleared first because db outlives each test and keeps its observer across closing and
    // reopening. A counter from one test would otherwise keep running in the next.
    db.setChangeObserver(nullptr);
    db.closeDatabase();
    location.reset();
}

void TestDatabaseChanges::observe()
{
    // Counts calls only, so batches() can tell one notification per committed batch from one per
    // statement.
    db.setChangeObserver([this] { ++changes; });
}

QVector<TestDatabaseChanges::Operation> TestDatabaseChanges::operationList()
{
    // The lambdas read station and student only when run. Building the list in operations_data(),
    // before init(), just collects names and flags; operations() builds it again and runs one
    // entry.
    constexpr bool WRITES = true;
    constexpr bool READS = false;
    return {
        {"addTeacher", WRITES, [this] { db.addTeacher(QStringLiteral("Mr Brandt")); }},
        {"deleteTeacher", WRITES, [this] { db.deleteTeacher(2); }},
        {"addClassForTeacher", WRITES,
         [this] { db.addClassForTeacher(QStringLiteral("Choir"), 1, Class::LANGUAGE_TYPE, 0); }},
        {"deleteClass", WRITES, [this] { db.deleteClass(2); }},
        {"updateClassName", WRITES,
         [this] { db.updateClassName(1, QStringLiteral("Year 9 French")); }},
        {"updateClassType", WRITES, [this] { db.updateClassType(1, Class::LANGUAGE_TYPE); }},
        {"updateClassSplit", WRITES, [this] { db.updateClassSplit(1, 1); }},
        {"updateTeacherName", WRITES,
         [this] { db.updateTeacherName(1, QStringLiteral("Mrs Oyelaran")); }},
        {"updateTeacherGlobalPreset", WRITES, [this] { db.updateTeacherGlobalPreset(1, true); }},
        {"updateStudentName", WRITES,
         [this] { db.updateStudentName(station, QStringLiteral("Lea")); }},
        {"updateSplitStudentNames", WRITES,
         [this] {
             db.updateSplitStudentNames(station, QStringLiteral("Lea"), QStringLiteral("Tom"));
         }},
        {"addStudentBox", WRITES, [this] { db.addStudentBox(2, 224, 16, 1); }},
        {"updateStation", WRITES, [this] { db.updateStation(station, 64, 64); }},
        {"addGroupPresetStudent", WRITES, [this] { db.addGroupPresetStudent(2, student, 1); }},
        {"deleteGroupPresetStudent", WRITES, [this] { db.deleteGroupPresetStudent(1); }},
        {"updateGroupPresetName", WRITES,
         [this] { db.updateGroupPresetName(1, QStringLiteral("Pairs")); }},
        {"updateGroupPresetNamesForTeacher", WRITES,
         [this] { db.updateGroupPresetNamesForTeacher(1, 2, QStringLiteral("Trios")); }},
        {"updateGlobalSettings", WRITES,
         [this] { db.updateGlobalSettings(MIC_GAIN_OTHER_HEADSETS); }},
        // The screens' own SQL on the program's connection counts as well.
        {"own SQL", WRITES,
         [] {
             // A QSqlQuery built without a database runs on the default connection, the one the
             // program's database opens.
             QSqlQuery().exec(QStringLiteral("UPDATE student SET name = 'Mira' WHERE id = 1;"));
         }},
        {"getClass", READS, [this] { db.getClass(1); }},
        {"getTeacher", READS, [this] { db.getTeacher(1); }},
        {"getGroupPreset", READS, [this] { db.getGroupPreset(1); }},
        {"getGlobalSettings", READS, [this] { db.getGlobalSettings(); }},
        {"getStationCount", READS, [this] { db.getStationCount(); }},
        {"getDefaultClassForTeacher", READS, [this] { db.getDefaultClassForTeacher(2); }},
        {"forEachTeacher", READS, [this] { db.forEachTeacher([](const Teacher&) {}); }},
        {"forEachClass", READS, [this] { db.forEachClass(1, [](const Class&) {}); }},
        {"forEachStation", READS, [this] { db.forEachStation(1, [](const Station&) {}); }},
        {"forEachStudent", READS, [this] { db.forEachStudent(1, [](const Student&) {}); }},
        {"forEachStudentStation", READS,
         [this] { db.forEachStudentStation(1, [](const StudentStation&) {}); }},
        {"forEachStudentInClass", READS, [this] { db.forEachStudentInClass(1, true, [](int) {}); }},
        {"forEachGroupPreset", READS,
         [this] { db.forEachGroupPreset(1, [](const GroupPreset&) {}); }},
        {"forEachGroupPresetStudent", READS,
         [this] { db.forEachGroupPresetStudent(student, 1, [](const GroupPresetStudent&) {}); }},
        {"forEachGroupPresetForTeacher", READS,
         [this] { db.forEachGroupPresetForTeacher(1, 0, 1, [](const GroupPreset&) {}); }},
        // A backup writes another file, not this database.
        {"backupDatabaseToFile", READS,
         [this] { QVERIFY(db.backupDatabaseToFile(location->filePath("backup.db"))); }},
    };
}

void TestDatabaseChanges::operations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("writes");
    for (const Operation& operation : operationList()) {
        QTest::newRow(operation.name) << QString::fromLatin1(operation.name) << operation.writes;
    }
}

void TestDatabaseChanges::operations()
{
    QFETCH(QString, operation);
    QFETCH(bool, writes);
    const QVector<Operation> list = operationList();
    const auto found = std::find_if(list.cbegin(), list.cend(), [&](const Operation& candidate) {
        return operation == QLatin1String(candidate.name);
    });
    QVERIFY(found != list.cend());
    const QStringList before = snapshot();
    observe();

    found->run();

    // The rows really changed, or really did not: what is heard follows.
    QCOMPARE(snapshot() != before, writes);
    if (writes) {
        // At least one, not exactly one: an operation may notify more than once, and only silence
        // is wrong.
        QVERIFY2(changes >= 1, "the change was not heard of");
    } else {
        QCOMPARE(changes, 0);
    }
}

void TestDatabaseChanges::batches_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("heard");
    // Heard of once, when the batch is stored, not statement by statement.
    QTest::newRow("committed") << "commit" << 1;
    QTest::newRow("rolled back by the caller") << "rollback" << 0;
    // As on a full disk.
    QTest::newRow("rolled back by the engine") << "engine" << 0;
}

void TestDatabaseChanges::batches()
{
    QFETCH(QString, end);
    QFETCH(int, heard);
    // RAISE(ROLLBACK) in a trigger makes SQLite abort the statement and roll back the whole open
    // transaction. The WHEN clause limits this to renaming a teacher to 'Disk Full', so the
    // batch's other statements pass.
    QVERIFY(QSqlQuery().exec(
        QStringLiteral("CREATE TRIGGER engine_rollback BEFORE UPDATE ON teacher WHEN NEW.name = "
                       "'Disk Full' BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); "
                       "END;")));
    observe();

    db.startTransaction();
    db.updateClassName(1, QStringLiteral("Year 9 French"));
    db.addTeacher(QStringLiteral("Mr Brandt"));
    QVERIFY(db.updateStation(station, 64, 64));
    // Three statements are stored inside the open transaction, yet none is heard: notification
    // waits for the commit.
    QCOMPARE(changes, 0);
    if (end == "commit") {
        QVERIFY(db.commitTransaction());
    } else {
        if (end == "engine") {
            // This rename fires the trigger, which undoes the whole batch before the caller
            // decides. transactionFailed() must report that, and the later rollbackTransaction()
            // must still succeed.
            db.updateTeacherName(1, QStringLiteral("Disk Full"));
            QVERIFY(db.transactionFailed());
        }
        QVERIFY(db.rollbackTransaction());
    }
    // One for the commit and zero for either rollback, however many statements the batch held.
    QCOMPARE(changes, heard);

    // A later statement that stores nothing is no change either: the undone
    // rows are not counted with it.
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE teacher SET name = 'x' WHERE id = 99;")));
    // Unchanged: id 99 matches no teacher, so the update runs without error but stores nothing.
    QCOMPARE(changes, heard);
}

void TestDatabaseChanges::heardBeforeTheChangeIsStored()
{
    // A program that ends between the two must find the change noted.
    const QString path = location->databasePath();
    QStringList storedWhenHeard;
    // Reads the file from disk at the moment of notification, so it records what a crash right
    // then would leave.
    db.setChangeObserver([&] { storedWhenHeard = snapshotOfFile(path); });
    const QStringList before = snapshotOfFile(path);

    db.addTeacher(QStringLiteral("Mr Brandt"));

    // Equal to the earlier snapshot: the notification came before the new teacher reached the
    // file, and the next check shows that the teacher did reach it.
    QCOMPARE(storedWhenHeard, before);
    QVERIFY(snapshotOfFile(path) != before);
}

void TestDatabaseChanges::openingWritesNoChange_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("expectedTeachers");
    // Version 0 writes no file, so the database is created with its defaults (one teacher). The
    // school rows hold two teachers.
    QTest::newRow("a new database") << 0 << 1;
    QTest::newRow("a file converted from version 11") << 11 << 2;
    QTest::newRow("a current file") << 12 << 2;
}

void TestDatabaseChanges::openingWritesNoChange()
{
    QFETCH(int, version);
    QFETCH(int, expectedTeachers);
    // The file init() made is closed and removed, so initializeDatabase() starts from the shape
    // this row asks for.
    db.closeDatabase();
    QVERIFY(TavikDatabase::removeDatabaseFile(location->databasePath()));
    if (version != 0) {
        QVERIFY(writeDatabaseFile(
            location->databasePath(),
            (version == 11 ? version11Schema() : version12Schema()) + schoolRows(), version));
    }
    // Set while the database is closed, as the program does before it opens
    // it.
    observe();

    QVERIFY(db.initializeDatabase());

    // The defaults, or the conversion's new row, were written.
    QCOMPARE(scalar("SELECT COUNT(*) FROM globalsettings;"), 1);
    QCOMPARE(scalar("SELECT COUNT(*) FROM teacher;"), expectedTeachers);
    QCOMPARE(scalar("PRAGMA user_version;"), 12);
    // Creating defaults, converting and setting the version all wrote to the file, yet none of it
    // counts as a change.
    QCOMPARE(changes, 0);
    // And what is changed after the opening is heard of.
    db.addTeacher(QStringLiteral("Mr Brandt"));
    QCOMPARE(changes, 1);
}

void TestDatabaseChanges::observerStaysOverAReopening()
{
    // Installed once and kept through closeDatabase() and initializeDatabase(), so the rename
    // after reopening is heard.
    observe();
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    db.updateClassName(1, QStringLiteral("Year 9 French"));
    QCOMPARE(changes, 1);

    // An empty observer stops it.
    db.setChangeObserver(nullptr);
    // Neither this rename nor the one after reopening is heard, so reopening does not bring back a
    // cleared observer.
    db.updateClassName(1, QStringLiteral("Year 10 French"));
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    db.updateClassName(1, QStringLiteral("Year 11 French"));
    QCOMPARE(changes, 1);
}

QTEST_GUILESS_MAIN(TestDatabaseChanges)
#include "tst_database_changes.moc"
