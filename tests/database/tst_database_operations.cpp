/*
 * Exercises TavikDatabase against a new database in a fresh temporary data location: init creates
 * the location and opens the database for each test, and cleanup closes it before the location is
 * dropped. A new database holds a built-in teacher and class, both id 1, and the class has six
 * group presets. Tests drive the public API and check the results through the forEach visitors
 * wrapped by the list helpers, through getters that return a record with a found flag, and through
 * raw SQL on the default connection. Failures are provoked with SQL triggers or with an
 * EngineRefusal predicate over SQLite action codes, and LogCapture checks what was logged. Several
 * tests close and reopen the database to show that changes were committed and that no transaction
 * was left open.
 */
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "enginerefusal.h"
#include "logcapture.h"
#include "tempdatalocation.h"

#include <QSqlQuery>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

// Teachers, classes, students and stations on a new database.
class TestDatabaseOperations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deletionCascades_data();
    void deletionCascades();
    void teacherLimit_data();
    void teacherLimit();
    void classLimit_data();
    void classLimit();
    void classForMissingTeacherIsRefused();
    void iterationsStopAtSixteen();
    void addStudentBoxMakesStationAndStudents();
    void addStudentBoxFailureWritesNothing_data();
    void addStudentBoxFailureWritesNothing();
    void studentNameUpdates_data();
    void studentNameUpdates();
    void splitNamesFailureChangesNeither_data();
    void splitNamesFailureChangesNeither();
    void importNameUpdates_data();
    void importNameUpdates();
    void defaultClassForTeacher_data();
    void defaultClassForTeacher();
    void singleReads();
    void columnValues();
    void classAndTeacherUpdates();
    void stationPositionsInOneTransaction();
    void failedStatementRollsBackTheBatch();
    void failedCommitIsReported();
    void engineRollbackEndsTheBatch_data();
    void engineRollbackEndsTheBatch();
    void rollbackAfterTheEngineRolledBack();
    void hostileNamesStayData_data();
    void hostileNamesStayData();

private:
    QList<Teacher> teachers() const;
    QList<Class> classes(int teacherId) const;
    QList<Student> students(int classId) const;
    QList<Station> stations(int classId) const;
    QList<StudentStation> studentStations(int classId) const;
    int stationId(int classId, int port) const;

    // Replaced in each init and reset in cleanup, only after db has been closed.
    std::unique_ptr<TempDataLocation> location;
    // One object for the whole run; each test opens it with initializeDatabase and closes it again
    // in cleanup.
    TavikDatabase db;
};

QList<Teacher> TestDatabaseOperations::teachers() const
{
    QList<Teacher> list;
    // Unlike the other helpers, this one returns an empty list when the iteration reports failure,
    // instead of the rows collected so far.
    const bool ok = db.forEachTeacher([&](const Teacher& t) { list << t; });
    return ok ? list : QList<Teacher>();
}

QList<Class> TestDatabaseOperations::classes(int teacherId) const
{
    QList<Class> list;
    // The return value of forEachClass is ignored, so a failed iteration yields whatever rows were
    // visited before it failed.
    db.forEachClass(teacherId, [&](const Class& c) { list << c; });
    return list;
}

QList<Student> TestDatabaseOperations::students(int classId) const
{
    QList<Student> list;
    db.forEachStudent(classId, [&](const Student& s) { list << s; });
    return list;
}

QList<Station> TestDatabaseOperations::stations(int classId) const
{
    QList<Station> list;
    db.forEachStation(classId, [&](const Station& s) { list << s; });
    return list;
}

QList<StudentStation> TestDatabaseOperations::studentStations(int classId) const
{
    QList<StudentStation> list;
    db.forEachStudentStation(classId, [&](const StudentStation& s) { list << s; });
    return list;
}

// Returns the id of the first station of the class at the given port, or 0 when none matches;
// callers check for a value above 0 before using it.
int TestDatabaseOperations::stationId(int classId, int port) const
{
    for (const Station& s : stations(classId)) {
        if (s.port == port) {
            return s.id;
        }
    }
    return 0;
}

void TestDatabaseOperations::initTestCase()
{
    // Set once, before any test's init creates a TempDataLocation and opens the database.
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
}

void TestDatabaseOperations::init()
{
    // A fresh location per test, so each test starts from a database that holds only the built-in
    // rows.
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    QVERIFY(db.initializeDatabase());
}

void TestDatabaseOperations::cleanup()
{
    // The connection is closed first, so nothing still refers to the location when it is reset.
    db.closeDatabase();
    location.reset();
}

void TestDatabaseOperations::deletionCascades_data()
{
    QTest::addColumn<bool>("deleteTeacher");
    QTest::newRow("delete teacher 1") << true;
    QTest::newRow("delete class 1") << false;
}

void TestDatabaseOperations::deletionCascades()
{
    QFETCH(bool, deleteTeacher);

    // The arguments are port, x, y and class: ports 1 and 2 in built-in class 1, each station with
    // two students.
    db.addStudentBox(1, 32, 16, 1);
    db.addStudentBox(2, 224, 16, 1);
    const QList<Station> own = stations(1);
    QCOMPARE(own.size(), 2);
    // These are the only group_preset_student rows, so the zero count below shows that they went
    // with class 1.
    db.addGroupPresetStudent(1, own[0].student0, 0);
    db.addGroupPresetStudent(1, own[1].student0, 1);
    // Another teacher's class must survive.
    db.addTeacher("Ms Lindqvist");
    // The new teacher is id 2, and its class gets its own six presets, which are counted below.
    const int other = db.addClassForTeacher("Strings", 2, Class::MUSIC_TYPE, 0);
    QVERIFY(other > 0);
    db.addStudentBox(1, 32, 16, other);

    // Both rows end the same way for class 1; the only difference is whether teacher 1 survives.
    if (deleteTeacher) {
        db.deleteTeacher(1);
        QVERIFY(!db.getTeacher(1).second);
    } else {
        db.deleteClass(1);
        QVERIFY(db.getTeacher(1).second);
    }

    QVERIFY(!db.getClass(1).second);
    // Deletion reaches every table that refers to class 1: presets, preset members, stations and
    // students.
    QCOMPARE(scalar("SELECT COUNT(*) FROM group_preset WHERE class = 1;"), 0);
    QCOMPARE(scalar("SELECT COUNT(*) FROM group_preset_student;"), 0);
    QCOMPARE(scalar("SELECT COUNT(*) FROM station WHERE class = 1;"), 0);
    QCOMPARE(scalar("SELECT COUNT(*) FROM student WHERE class = 1;"), 0);
    QVERIFY(classes(1).isEmpty());

    // The other teacher's class keeps its six presets, its station and both of its students.
    QVERIFY(db.getClass(other).second);
    QCOMPARE(
        scalar(QStringLiteral("SELECT COUNT(*) FROM group_preset WHERE class = %1;").arg(other)),
        6);
    QCOMPARE(stations(other).size(), 1);
    QCOMPARE(students(other).size(), 2);
    // getStationCount counts across all classes, so 1 means only the other class's station is
    // left.
    QCOMPARE(db.getStationCount(), 1);
}

void TestDatabaseOperations::teacherLimit_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("added");
    QTest::newRow("15 teachers") << 15 << true;
    QTest::newRow("16 teachers") << 16 << false;
}

void TestDatabaseOperations::teacherLimit()
{
    QFETCH(int, existing);
    QFETCH(bool, added);

    // Counting starts from the teachers already there, the built-in one included, so existing = 16
    // adds 15 more.
    for (int i = teachers().size(); i < existing; ++i) {
        db.addTeacher(QStringLiteral("Teacher %1").arg(i + 1));
    }
    QCOMPARE(teachers().size(), existing);

    LogCapture log;
    // A 16th teacher is accepted and a 17th is refused and logged, so the limit is 16 teachers.
    db.addTeacher("Newcomer");
    const QList<Teacher> after = teachers();
    QCOMPARE(after.size(), added ? existing + 1 : existing);
    // When the teacher is refused, after.last() is still the previous teacher, so the name
    // comparison is false.
    QCOMPARE(after.last().name == "Newcomer", added);
    QCOMPARE(log.count(QtDebugMsg, "max teachers reached"), added ? 0 : 1);
    if (!added) {
        QVERIFY(
            log.contains(QtDebugMsg, "cannot add teacher{ \"Newcomer\" }, max teachers reached"));
    } else {
        QCOMPARE(after.last().globalPreset, false);
        QVERIFY(classes(after.last().id).isEmpty());
    }
}

void TestDatabaseOperations::classLimit_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("added");
    QTest::newRow("7 classes") << 7 << true;
    QTest::newRow("8 classes") << 8 << false;
}

void TestDatabaseOperations::classLimit()
{
    QFETCH(int, existing);
    QFETCH(bool, added);

    // Teacher 2 starts with no classes, so the loop gives it exactly existing classes; eight is
    // the most allowed.
    db.addTeacher("Mr Brandt");
    for (int i = 0; i < existing; ++i) {
        QVERIFY(db.addClassForTeacher(QStringLiteral("Class %1").arg(i + 1), 2,
                                      Class::LANGUAGE_TYPE, 0) > 0);
    }

    LogCapture log;
    // The split value 1 is stored as given; a refused class returns id 0 rather than a negative
    // id.
    const int id = db.addClassForTeacher("One More", 2, Class::MUSIC_TYPE, 1);
    QCOMPARE(id > 0, added);
    QCOMPARE(classes(2).size(), added ? existing + 1 : existing);
    QCOMPARE(log.count(QtDebugMsg, "cannot add class for teacher, max class count reached"),
             added ? 0 : 1);
    if (added) {
        const auto [record, found] = db.getClass(id);
        QVERIFY(found);
        QCOMPARE(record.name, QStringLiteral("One More"));
        QCOMPARE(record.split, 1);
        QCOMPARE(record.type, Class::MUSIC_TYPE);
        QStringList names;
        // Every new class comes with six numbered presets, listed in order.
        db.forEachGroupPreset(id, [&](const GroupPreset& p) { names << p.name; });
        QCOMPARE(names, (QStringList{"Custom Preset 1", "Custom Preset 2", "Custom Preset 3",
                                     "Custom Preset 4", "Custom Preset 5", "Custom Preset 6"}));
    } else {
        QCOMPARE(id, 0);
    }
}

void TestDatabaseOperations::classForMissingTeacherIsRefused()
{
    LogCapture log;
    // Teacher 99 does not exist, and the counts show that neither the class nor any preset was
    // kept: only the built-in class and its six presets remain.
    QCOMPARE(db.addClassForTeacher("Nobody's", 99, Class::MUSIC_TYPE, 0), 0);
    QVERIFY(log.contains(QtWarningMsg, "failed to insert class for teacher { 99 } class {"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM class;"), 1);
    QCOMPARE(scalar("SELECT COUNT(*) FROM group_preset;"), 6);
}

void TestDatabaseOperations::iterationsStopAtSixteen()
{
    // Files from elsewhere may hold more rows than the program would add.
    QSqlQuery query;
    // These rows bypass the API's limits, giving 21 teachers and 21 classes for teacher 1 once the
    // built-in rows are counted.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(query.exec(QStringLiteral("INSERT INTO teacher (name) VALUES ('T%1');").arg(i)));
        QVERIFY(query.exec(
            QStringLiteral("INSERT INTO class (name, teacher) VALUES ('C%1', 1);").arg(i)));
    }
    // Both visitors stop after 16 rows, and the class listing starts at the built-in class, id 1.
    QCOMPARE(teachers().size(), 16);
    QCOMPARE(classes(1).size(), 16);
    QCOMPARE(classes(1).first().id, 1);
}

void TestDatabaseOperations::addStudentBoxMakesStationAndStudents()
{
    const int classId = db.addClassForTeacher("Piano", 1, Class::MUSIC_TYPE, 0);
    QVERIFY(classId > 0);
    QCOMPARE(db.getStationCount(), 0);

    // Port 5 at x 100, y 200 in the new class.
    db.addStudentBox(5, 100, 200, classId);

    const QList<Student> made = students(classId);
    QCOMPARE(made.size(), 2);
    // Both students are named after the port until they are renamed.
    QCOMPARE(made[0].name, QStringLiteral("Student 5"));
    QCOMPARE(made[1].name, QStringLiteral("Student 5"));
    QCOMPARE(made[0].classId, classId);

    const QList<Station> list = stations(classId);
    QCOMPARE(list.size(), 1);
    const Station& s = list.first();
    QCOMPARE(s.port, 5);
    QCOMPARE(s.x, 100);
    QCOMPARE(s.y, 200);
    QCOMPARE(s.classId, classId);
    QCOMPARE(s.student0, made[0].id); // the first-created student
    QCOMPARE(s.student1, made[1].id);
    QVERIFY(s.student0 < s.student1);

    LogCapture log;
    // A joined view of each station with its two student names; the ids match the plain station
    // read.
    const QList<StudentStation> named = studentStations(classId);
    QCOMPARE(named.size(), 1);
    QCOMPARE(named[0].id, s.id);
    QCOMPARE(named[0].port, 5);
    QCOMPARE(named[0].x, 100);
    QCOMPARE(named[0].y, 200);
    QCOMPARE(named[0].classId, classId);
    QCOMPARE(named[0].student0, s.student0);
    QCOMPARE(named[0].student1, s.student1);
    QCOMPARE(named[0].name0, QStringLiteral("Student 5"));
    QCOMPARE(named[0].name1, QStringLiteral("Student 5"));
    // Every row is logged with its printer before the visitor sees it.
    QVERIFY(log.contains(QtDebugMsg, "Student Station:{ Station { id: "));

    QCOMPARE(db.getStationCount(), 1);
    // The box went to the new class, so built-in class 1 has no station.
    QVERIFY(stations(1).isEmpty());
}

void TestDatabaseOperations::addStudentBoxFailureWritesNothing_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("class does not exist") << "missing class";
    QTest::newRow("station row refused after both students") << "station refused";
    // As a full or busy disk refuses it; the transaction would stay open.
    QTest::newRow("commit refused") << "commit refused";
    // Inside a caller's batch, which is then rolled back.
    QTest::newRow("in a batch rolled back") << "batch";
}

void TestDatabaseOperations::addStudentBoxFailureWritesNothing()
{
    QFETCH(QString, failure);

    // Class 1 is the built-in class; only the missing-class row changes the target.
    int classId = 1;
    std::unique_ptr<EngineRefusal> refusal;
    if (failure == "missing class") {
        classId = 99;
    } else if (failure == "station refused") {
        // The predicate returns true for the actions to refuse: here only inserts into the station
        // table.
        refusal = std::make_unique<EngineRefusal>([](int action, const char* table, const char*) {
            return action == SQLITE_INSERT && qstrcmp(table, "station") == 0;
        });
    } else if (failure == "commit refused") {
        refusal =
            std::make_unique<EngineRefusal>([](int action, const char* operation, const char*) {
                // For SQLITE_TRANSACTION the second argument is the operation, so only COMMIT is
                // refused while BEGIN and ROLLBACK pass.
                return action == SQLITE_TRANSACTION && qstrcmp(operation, "COMMIT") == 0;
            });
    }
    // The connection is reopened only when a refusal was set up, so the refusal is in place for
    // the calls below.
    if (refusal) {
        db.closeDatabase();
        QVERIFY(db.initializeDatabase());
    }

    if (failure == "batch") {
        // Inside the caller's transaction each addStudentBox reports success and leaves the flag
        // clear; the caller's rollback then discards both boxes.
        db.startTransaction();
        QVERIFY(db.addStudentBox(5, 100, 200, classId));
        QVERIFY(db.addStudentBox(6, 300, 200, classId));
        QVERIFY(!db.transactionFailed());
        QVERIFY(db.rollbackTransaction());
    } else {
        LogCapture log;
        // Outside a batch the call reports the failure itself and logs a warning.
        QVERIFY(!db.addStudentBox(5, 100, 200, classId));
        QVERIFY(log.contains(QtWarningMsg, "adding student box failed to execute transaction: "));
    }
    // No student without its station: they would shift every later student
    // of the class out of line with its seat.
    QCOMPARE(scalar("SELECT COUNT(*) FROM student;"), 0);
    QCOMPARE(scalar("SELECT COUNT(*) FROM station;"), 0);

    // No transaction was left open: the next station is stored for good.
    refusal.reset();
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    QVERIFY(db.addStudentBox(6, 0, 0, 1));
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    QCOMPARE(stations(1).size(), 1);
    QCOMPARE(students(1).size(), 2);
}

void TestDatabaseOperations::studentNameUpdates_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("name0");
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("expected1");

    // expected1 is the second student's name after the call: a whole-station rename leaves it at
    // its default.
    QTest::newRow("whole station renames the first student") << false << "Lea"
                                                             << ""
                                                             << "Student 3";
    QTest::newRow("split station renames both") << true << "Lea"
                                                << "Tomás"
                                                << "Tomás";
    QTest::newRow("empty names are stored as typed") << true << ""
                                                     << ""
                                                     << "";
}

void TestDatabaseOperations::studentNameUpdates()
{
    QFETCH(bool, split);
    QFETCH(QString, name0);
    QFETCH(QString, name1);
    QFETCH(QString, expected1);

    // Two stations, so the test can show that the second one is untouched.
    db.addStudentBox(3, 32, 16, 1);
    db.addStudentBox(4, 224, 16, 1);
    const int station = stationId(1, 3);
    QVERIFY(station > 0);

    // split selects which update runs; name1 is not passed in the whole-station case.
    const bool result = split ? db.updateSplitStudentNames(station, name0, name1)
                              : db.updateStudentName(station, name0);
    QVERIFY(result);

    // The first row is the station at port 3, which was added first.
    const QList<StudentStation> list = studentStations(1);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].name0, name0);
    QCOMPARE(list[0].name1, expected1);
    // The neighbouring station keeps its names.
    QCOMPARE(list[1].name0, QStringLiteral("Student 4"));
    QCOMPARE(list[1].name1, QStringLiteral("Student 4"));
}

void TestDatabaseOperations::splitNamesFailureChangesNeither_data()
{
    QTest::addColumn<QString>("refused");
    // student_0 and student_1 choose which of the station's students the trigger refuses; COMMIT
    // refuses the commit instead.
    QTest::newRow("first name refused") << "student_0";
    QTest::newRow("second name refused") << "student_1";
    QTest::newRow("commit refused") << "COMMIT";
}

void TestDatabaseOperations::splitNamesFailureChangesNeither()
{
    QFETCH(QString, refused);
    db.addStudentBox(3, 32, 16, 1);
    const int station = stationId(1, 3);
    QVERIFY(station > 0);
    const QList<Student> before = students(1);
    QCOMPARE(before.size(), 2);

    // Created on the default connection and used only in the trigger branch.
    QSqlQuery trigger;
    std::unique_ptr<EngineRefusal> refusal;
    if (refused == "COMMIT") {
        refusal =
            std::make_unique<EngineRefusal>([](int action, const char* operation, const char*) {
                return action == SQLITE_TRANSACTION && qstrcmp(operation, "COMMIT") == 0;
            });
        db.closeDatabase();
        QVERIFY(db.initializeDatabase());
    } else {
        // before is in creation order, so [0] is the station's first student.
        const int student = refused == "student_0" ? before[0].id : before[1].id;
        QVERIFY(trigger.exec(
            QStringLiteral("CREATE TRIGGER refuse_name BEFORE UPDATE ON student WHEN OLD.id = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(student)));
    }

    {
        LogCapture log;
        // A single refused update or commit must leave both names unchanged.
        QVERIFY(!db.updateSplitStudentNames(station, "Lea", "Tomás"));
        QVERIFY(
            log.contains(QtWarningMsg, QStringLiteral("updating the student names of station {")));
    }
    // No caller batch was open, so the failure does not mark one as failed.
    QVERIFY(!db.transactionFailed());
    // Neither name, also after a reopening, and the next change is stored by
    // itself: no transaction was left open.
    refusal.reset();
    // The trigger is dropped so that the later update can succeed; in the COMMIT row there is no
    // trigger and the drop does nothing.
    QSqlQuery().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_name;"));
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    const QList<StudentStation> list = studentStations(1);
    QCOMPARE(list[0].name0, QStringLiteral("Student 3"));
    QCOMPARE(list[0].name1, QStringLiteral("Student 3"));
    QVERIFY(db.updateSplitStudentNames(station, "Lea", "Tomás"));
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    QCOMPARE(studentStations(1)[0].name1, QStringLiteral("Tomás"));
}

void TestDatabaseOperations::importNameUpdates_data()
{
    // split is the new class's split setting; port0 and port1 are the port labels an import gives,
    // which carry a trailing letter for split stations.
    QTest::addColumn<int>("split");
    QTest::addColumn<QString>("port0");
    QTest::addColumn<QString>("port1");
    QTest::addColumn<QString>("expected1");

    QTest::newRow("whole stations") << 0 << "2"
                                    << "2"
                                    << "Student 2";
    QTest::newRow("split stations") << 1 << "2a"
                                    << "2b"
                                    << "Tomás";
}

void TestDatabaseOperations::importNameUpdates()
{
    QFETCH(int, split);
    QFETCH(QString, port0);
    QFETCH(QString, port1);
    QFETCH(QString, expected1);

    // The class import names students through SQL of its own on the default
    // connection, finding each station by class and port given as text.
    for (int port = 1; port <= 3; ++port) {
        // Ports 1 to 3 at x 32, 64 and 96 in the built-in class.
        db.addStudentBox(port, 32 * port, 16, 1);
    }
    const int classId = db.addClassForTeacher("Imported", 1, Class::LANGUAGE_TYPE, split);
    // Copies each station of class 1 to the new class at the same port and position, adding the
    // boxes from inside the visitor.
    db.forEachStation(1, [&](const Station& s) { db.addStudentBox(s.port, s.x, s.y, classId); });

    // The raw statements below run inside a batch opened through the API, on the same default
    // connection.
    db.startTransaction();
    QSqlQuery first;
    // The subquery finds the station by class and port; the port is bound as text and must still
    // match the stored port 2, as the checks below require.
    QVERIFY(first.prepare("UPDATE student SET name = :name WHERE id = (SELECT student_0 FROM "
                          "station WHERE class = :class AND port = :port);"));
    QSqlQuery second;
    QVERIFY(second.prepare("UPDATE student SET name = :name WHERE id = (SELECT student_1 FROM "
                           "station WHERE class = :class AND port = :port);"));
    // For split classes the letter is chopped off, so "2a" and "2b" both become "2" and address
    // the two students of one station.
    if (split == 1) {
        port0.chop(1);
        port1.chop(1);
        second.bindValue(":name", "Tomás");
        second.bindValue(":class", classId);
        second.bindValue(":port", port1);
        QVERIFY(second.exec());
    }
    first.bindValue(":name", "Lea");
    first.bindValue(":class", classId);
    first.bindValue(":port", port0);
    QVERIFY(first.exec());
    db.commitTransaction();

    const QList<StudentStation> imported = studentStations(classId);
    QCOMPARE(imported.size(), 3);
    // imported[1] is the station at port 2; its neighbours keep their default names.
    QCOMPARE(imported[1].port, 2);
    QCOMPARE(imported[1].name0, QStringLiteral("Lea"));
    QCOMPARE(imported[1].name1, expected1);
    QCOMPARE(imported[0].name0, QStringLiteral("Student 1"));
    QCOMPARE(imported[2].name0, QStringLiteral("Student 3"));
    // The built-in class at the same port is not touched.
    QCOMPARE(studentStations(1)[1].name0, QStringLiteral("Student 2"));
}

void TestDatabaseOperations::defaultClassForTeacher_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("teacherId");
    QTest::addColumn<int>("expected");

    // expected is the first of the teacher's classes by id, or 0 when the teacher has none or does
    // not exist.
    QTest::newRow("built-in teacher") << "" << 1 << 1;
    QTest::newRow("teacher with two classes") << "two classes" << 2 << 2;
    QTest::newRow("teacher without classes") << "no classes" << 2 << 0;
    QTest::newRow("after the first class was deleted") << "delete first" << 1 << 2;
    QTest::newRow("unknown teacher") << "" << 42 << 0;
}

void TestDatabaseOperations::defaultClassForTeacher()
{
    QFETCH(QString, setup);
    QFETCH(int, teacherId);
    QFETCH(int, expected);

    if (setup == "two classes") {
        db.addTeacher("Ms Novak");
        // Ids 2 and 3 follow the built-in class 1.
        QCOMPARE(db.addClassForTeacher("First", 2, Class::MUSIC_TYPE, 0), 2);
        QCOMPARE(db.addClassForTeacher("Second", 2, Class::MUSIC_TYPE, 0), 3);
    } else if (setup == "no classes") {
        db.addTeacher("Ms Novak");
    } else if (setup == "delete first") {
        QCOMPARE(db.addClassForTeacher("Another", 1, Class::MUSIC_TYPE, 0), 2);
        QCOMPARE(db.addClassForTeacher("Yet another", 1, Class::MUSIC_TYPE, 0), 3);
        // Deleting class 1 leaves classes 2 and 3 to teacher 1, so the first one remaining is 2.
        db.deleteClass(1);
    }
    QCOMPARE(db.getDefaultClassForTeacher(teacherId), expected);
}

void TestDatabaseOperations::singleReads()
{
    // The built-in class is a whole music class named "Default Class".
    const auto [builtIn, foundClass] = db.getClass(1);
    QVERIFY(foundClass);
    QCOMPARE(builtIn.id, 1);
    QCOMPARE(builtIn.name, QStringLiteral("Default Class"));
    QCOMPARE(builtIn.split, 0);
    QCOMPARE(builtIn.type, Class::MUSIC_TYPE);

    const auto [teacher, foundTeacher] = db.getTeacher(1);
    QVERIFY(foundTeacher);
    QCOMPARE(teacher.id, 1);
    QCOMPARE(teacher.name, QStringLiteral("Default Teacher"));
    QCOMPARE(teacher.globalPreset, false);

    LogCapture log;
    // A missing id gives a default record with id 0 and an empty name, found false, and a debug
    // message.
    const auto [noClass, classFound] = db.getClass(77);
    QVERIFY(!classFound);
    QCOMPARE(noClass.id, 0);
    QVERIFY(noClass.name.isEmpty());
    QVERIFY(log.contains(QtDebugMsg, "failed to retrieve class{ 77 }: "));

    const auto [noTeacher, teacherFound] = db.getTeacher(77);
    QVERIFY(!teacherFound);
    QCOMPARE(noTeacher.id, 0);
    QVERIFY(noTeacher.name.isEmpty());
    QCOMPARE(noTeacher.globalPreset, false);
    QVERIFY(log.contains(QtDebugMsg, "failed to find teacher{ 77 }: "));
}

void TestDatabaseOperations::columnValues()
{
    db.addStudentBox(1, 32, 16, 1);
    const Station station = stations(1).first();
    QSqlQuery query;
    // A NULL name reads as empty; any non-zero flag reads as set.
    QVERIFY(query.exec(
        QStringLiteral("UPDATE student SET name = NULL WHERE id = %1;").arg(station.student0)));
    QVERIFY(query.exec("UPDATE teacher SET global_preset = 7 WHERE id = 1;"));
    QCOMPARE(students(1).first().name, QString());
    QVERIFY(students(1).first().name.isEmpty());
    // 7 is neither 0 nor 1; both getTeacher and the teacher visitor must read it as set.
    QVERIFY(db.getTeacher(1).first.globalPreset);
    QVERIFY(teachers().first().globalPreset);

    // A station whose student row went missing is still listed.
    QVERIFY(query.exec("PRAGMA foreign_keys = OFF;"));
    QVERIFY(query.exec(QStringLiteral("DELETE FROM student WHERE id = %1;").arg(station.student1)));
    QVERIFY(query.exec("PRAGMA foreign_keys = ON;"));
    // The station is still listed with empty names: name0 because it was set to NULL above, and
    // name1 because its row is gone, while student1 keeps the stale id.
    const QList<StudentStation> list = studentStations(1);
    QCOMPARE(list.size(), 1);
    QVERIFY(list[0].name0.isEmpty());
    QVERIFY(list[0].name1.isEmpty());
    QCOMPARE(list[0].student1, station.student1);
}

void TestDatabaseOperations::classAndTeacherUpdates()
{
    db.updateClassType(1, Class::LANGUAGE_TYPE);
    db.updateClassSplit(1, 1);
    db.updateClassName(1, "Year 9 French");
    const Class updated = db.getClass(1).first;
    QCOMPARE(updated.type, Class::LANGUAGE_TYPE);
    QCOMPARE(updated.split, 1);
    QCOMPARE(updated.name, QStringLiteral("Year 9 French"));

    db.updateTeacherGlobalPreset(1, true);
    // The flag is stored as 1 and 0.
    QCOMPARE(scalar("SELECT global_preset FROM teacher WHERE id = 1;"), 1);
    QVERIFY(db.getTeacher(1).first.globalPreset);
    db.updateTeacherGlobalPreset(1, false);
    QCOMPARE(scalar("SELECT global_preset FROM teacher WHERE id = 1;"), 0);

    db.updateTeacherName(1, "Mrs Oyelaran");
    QCOMPARE(db.getTeacher(1).first.name, QStringLiteral("Mrs Oyelaran"));
}

void TestDatabaseOperations::stationPositionsInOneTransaction()
{
    for (int port = 1; port <= 4; ++port) {
        db.addStudentBox(port, 0, 0, 1);
    }
    const int other = db.addClassForTeacher("Second room", 1, Class::MUSIC_TYPE, 0);
    db.addStudentBox(1, 0, 0, other);
    QCOMPARE(db.getStationCount(), 5);

    db.startTransaction();
    for (const Station& s : stations(1)) {
        // Port 1 lands at x 32 and port 4 at 32 + 192 * 3 = 608; y is 16 plus the port.
        db.updateStation(s.id, 32 + 192 * (s.port - 1), 16 + s.port);
    }
    db.commitTransaction();

    for (const Station& s : stations(1)) {
        QCOMPARE(s.x, 32 + 192 * (s.port - 1));
        QCOMPARE(s.y, 16 + s.port);
    }
    // The other class's station, also at port 1, keeps x 0.
    QCOMPARE(stations(other).first().x, 0);

    // Committed, not only visible on this connection.
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    // The last station of class 1 is port 4, hence 608 after the reopen.
    QCOMPARE(stations(1).last().x, 32 + 192 * 3);
}

// A batch that must be stored whole: a refused update is noticed, the batch is
// rolled back, and the next transaction starts with a clean record.
void TestDatabaseOperations::failedStatementRollsBackTheBatch()
{
    for (int port = 1; port <= 3; ++port) {
        db.addStudentBox(port, 0, 0, 1);
    }
    const QList<Station> before = stations(1);
    QCOMPARE(before.size(), 3);
    QVERIFY(!db.transactionFailed());

    QSqlQuery trigger;
    // Only updates of the middle station are refused; RAISE(ABORT) fails that statement and leaves
    // the transaction open.
    QVERIFY(trigger.exec(
        QStringLiteral("CREATE TRIGGER refuse_move BEFORE UPDATE ON station WHEN NEW.id = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
            .arg(before[1].id)));

    db.startTransaction();
    QVERIFY(db.updateStation(before[0].id, 48, 96));
    QVERIFY(!db.transactionFailed());
    {
        LogCapture log;
        QVERIFY(!db.updateStation(before[1].id, 64, 96));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("failed to update coordinates")));
    }
    // The third update still succeeds and returns true; the earlier failure is remembered only by
    // transactionFailed.
    QVERIFY(db.updateStation(before[2].id, 80, 96));
    QVERIFY(db.transactionFailed());
    // The rollback also undoes the first and third updates and clears the failure flag.
    QVERIFY(db.rollbackTransaction());
    QVERIFY(!db.transactionFailed());

    for (const Station& s : stations(1)) {
        QCOMPARE(s.x, 0);
        QCOMPARE(s.y, 0);
    }

    // Outside a transaction a failure is only the statement's own.
    QVERIFY(!db.updateStation(before[1].id, 64, 96));
    QVERIFY(!db.transactionFailed());

    // The failure belonged to the batch that had it.
    QVERIFY(trigger.exec(QStringLiteral("DROP TRIGGER refuse_move;")));
    // With the trigger dropped, the new batch starts with a clear flag and its update commits.
    db.startTransaction();
    QVERIFY(!db.transactionFailed());
    QVERIFY(db.updateStation(before[1].id, 64, 96));
    QVERIFY(db.commitTransaction());
    QVERIFY(!db.transactionFailed());
    QCOMPARE(stations(1)[1].x, 64);
}

void TestDatabaseOperations::failedCommitIsReported()
{
    // Nothing to commit: the engine refuses, and the caller hears of it.
    LogCapture log;
    // With no transaction open, commit and rollback both return false and log a warning.
    QVERIFY(!db.commitTransaction());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("failed to commit transaction: ")));
    QVERIFY(!db.rollbackTransaction());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("failed to roll back transaction: ")));
}

namespace {

// The engine rolls a whole transaction back by itself on some failures (a
// full disk, an I/O error); a trigger raising ROLLBACK leaves the same state.
constexpr char ENGINE_ROLLBACK_TRIGGER[] =
    "CREATE TRIGGER engine_rollback BEFORE UPDATE ON teacher WHEN NEW.name = 'Disk Full' "
    "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END;";

} // namespace

void TestDatabaseOperations::engineRollbackEndsTheBatch_data()
{
    // A write of the caller's batch after the engine's rollback; each would
    // be committed by itself if it ran.
    QTest::addColumn<QString>("later");
    QTest::newRow("class name") << "class name";
    QTest::newRow("teacher") << "teacher";
    QTest::newRow("student box") << "student box";
    QTest::newRow("station position") << "station";
    QTest::newRow("global settings") << "settings";
}

void TestDatabaseOperations::engineRollbackEndsTheBatch()
{
    QFETCH(QString, later);
    // One station exists before the snapshot, so the student box row would add a second one at
    // port 2.
    QVERIFY(db.addStudentBox(1, 0, 0, 1));
    const int station = stationId(1, 1);
    QVERIFY(QSqlQuery().exec(QLatin1String(ENGINE_ROLLBACK_TRIGGER)));
    // A snapshot of the whole database before the batch, compared after the rollback.
    const QStringList before = snapshot();

    db.startTransaction();
    db.updateClassName(1, QStringLiteral("Undone by the engine"));
    // This update fires the trigger, whose RAISE(ROLLBACK) ends the whole transaction, including
    // the class rename just before it.
    db.updateTeacherName(1, QStringLiteral("Disk Full"));
    QVERIFY(db.transactionFailed());
    // The snapshot checks below require each of these writes to store nothing, and the box and
    // station calls must also return false.
    if (later == "class name") {
        db.updateClassName(1, QStringLiteral("Written after the rollback"));
    } else if (later == "teacher") {
        db.addTeacher(QStringLiteral("Written after the rollback"));
    } else if (later == "student box") {
        QVERIFY(!db.addStudentBox(2, 64, 64, 1));
    } else if (later == "station") {
        QVERIFY(!db.updateStation(station, 64, 64));
    } else {
        db.updateGlobalSettings(MIC_GAIN_OTHER_HEADSETS);
    }
    // The flag stays set through the later write until the caller rolls back.
    QVERIFY(db.transactionFailed());
    QVERIFY(db.rollbackTransaction());

    // Nothing of the batch, also for a connection of its own.
    QCOMPARE(snapshot(), before);
    // Reading the file through a separate connection shows that nothing of the batch was stored.
    QCOMPARE(snapshotOfFile(location->databasePath()), before);

    // The next batch is a batch again.
    db.startTransaction();
    db.updateClassName(1, QStringLiteral("Next batch"));
    // After the rollback a new batch starts with a clear flag and commits normally.
    QVERIFY(!db.transactionFailed());
    QVERIFY(db.commitTransaction());
    QCOMPARE(db.getClass(1).first.name, QStringLiteral("Next batch"));
}

void TestDatabaseOperations::rollbackAfterTheEngineRolledBack()
{
    QVERIFY(QSqlQuery().exec(QLatin1String(ENGINE_ROLLBACK_TRIGGER)));
    db.startTransaction();
    db.updateTeacherName(1, QStringLiteral("Disk Full"));
    QVERIFY(db.transactionFailed());

    // There is nothing left to undo: the caller's rollback has what it asked
    // for, and is not told that it failed.
    LogCapture log;
    QVERIFY(db.rollbackTransaction());
    QVERIFY(!db.transactionFailed());
    // The already-rolled-back case is logged at debug level, with no warning.
    QVERIFY(log.contains(QtDebugMsg, "the engine has rolled the transaction back already"));
    QCOMPARE(log.count(QtWarningMsg, "failed to roll back transaction"), 0);
    // The name is the built-in teacher's again, because the engine undid the update.
    QCOMPARE(db.getTeacher(1).first.name, QStringLiteral("Default Teacher"));
}

void TestDatabaseOperations::hostileNamesStayData_data()
{
    QTest::addColumn<QString>("name");

    // Each name goes through every call that takes text; quotes, SQL keywords and placeholder-like
    // tokens must be stored literally.
    QTest::newRow("closing quote and statement") << "Robert'); DROP TABLE teacher;--";
    QTest::newRow("double quotes and delete") << "\"; DELETE FROM class WHERE 1=1; --";
    QTest::newRow("apostrophe") << "Mrs O'Brien";
    QTest::newRow("placeholder lookalikes") << ":name :id @x ?1";
    QTest::newRow("non-ASCII, backslash, wildcards") << "Zoë 日本 \\ % _ ' \"";
    QTest::newRow("empty") << "";
}

void TestDatabaseOperations::hostileNamesStayData()
{
    QFETCH(QString, name);
    // The list of schema objects before the writes, compared at the end.
    const QStringList schema = rowsOf("SELECT type, name FROM sqlite_master ORDER BY name;");

    db.addTeacher(name);
    QCOMPARE(teachers().size(), 2);
    QCOMPARE(teachers().last().name, name);
    db.updateTeacherName(1, name);
    QCOMPARE(db.getTeacher(1).first.name, name);

    // The name also serves as the class type, which is stored and read back as given.
    const int classId = db.addClassForTeacher(name, 2, name, 1);
    QVERIFY(classId > 0);
    QCOMPARE(db.getClass(classId).first.name, name);
    QCOMPARE(db.getClass(classId).first.type, name);
    db.updateClassName(1, name);
    db.updateClassType(1, name);
    QCOMPARE(db.getClass(1).first.name, name);
    QCOMPARE(db.getClass(1).first.type, name);

    db.addStudentBox(1, 0, 0, classId);
    db.addStudentBox(2, 0, 0, classId);
    // The station at port 1 is renamed whole and the one at port 2 is split, so it gets two
    // distinct names.
    QVERIFY(db.updateStudentName(stationId(classId, 1), name));
    QVERIFY(db.updateSplitStudentNames(stationId(classId, 2), name, name + "b"));
    const QList<StudentStation> list = studentStations(classId);
    QCOMPARE(list[0].name0, name);
    QCOMPARE(list[1].name0, name);
    QCOMPARE(list[1].name1, name + "b");

    db.updateGroupPresetName(1, name);
    // Checked below through the third preset of the new class, which belongs to teacher 2.
    db.updateGroupPresetNamesForTeacher(2, 3, name + "!");
    QCOMPARE(db.getGroupPreset(1).first.name, name);
    QStringList presetNames;
    db.forEachGroupPreset(classId, [&](const GroupPreset& p) { presetNames << p.name; });
    QCOMPARE(presetNames.at(2), name + "!");

    // Nothing but the values changed.
    QCOMPARE(rowsOf("SELECT type, name FROM sqlite_master ORDER BY name;"), schema);
    // Two classes and two teachers, the built-in ones plus those added here, so no name added or
    // deleted rows.
    QCOMPARE(scalar("SELECT COUNT(*) FROM class;"), 2);
    QCOMPARE(scalar("SELECT COUNT(*) FROM teacher;"), 2);
}

QTEST_GUILESS_MAIN(TestDatabaseOperations)
#include "tst_database_operations.moc"
