/*
 * Exercises TavikDatabase's group presets, the per-position lookup and rename across one teacher's
 * classes, preset membership rows, per-class student listing and the stored microphone-gain
 * selection. Every test runs against a fresh database. init creates a new TempDataLocation and
 * then initializes db, and cleanup closes db before the location is released. presets() collects a
 * class's presets in the order they are visited. makeThreeClasses builds the teacher layout that
 * the position tests index into, and the data-driven tests take their rows from the matching _data
 * slot.
 */
#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "logcapture.h"
#include "tempdatalocation.h"

#include <QSqlQuery>
#include <QtTest>
#include <memory>

// Group presets, their positions across a teacher's classes, and the global
// microphone-gain setting.
class TestDatabasePresets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newClassHasSixPresets_data();
    void newClassHasSixPresets();
    void presetsAtPositionForTeacher_data();
    void presetsAtPositionForTeacher();
    void renamePositionForTeacher_data();
    void renamePositionForTeacher();
    void presetMembersAreReplaced();
    void getGroupPreset();
    void studentsInClass_data();
    void studentsInClass();
    void globalSettings_data();
    void globalSettings();

private:
    QList<GroupPreset> presets(int classId) const;
    // Teacher 2 with classes A, B and C; teacher 3's class X is made between A
    // and B so that preset ids are not contiguous across the teacher's classes.
    void makeThreeClasses();

    // Owns the temporary data directory for one test; it is reset in cleanup only after the
    // database has been closed.
    std::unique_ptr<TempDataLocation> location;
    TavikDatabase db;
    QList<int> teacherClasses; // A, B, C
    int otherClass = 0;        // X
};

// Keeps forEachGroupPreset's visit order, which the tests treat as positions 1 to 6 (list index i
// is position i + 1).
QList<GroupPreset> TestDatabasePresets::presets(int classId) const
{
    QList<GroupPreset> list;
    db.forEachGroupPreset(classId, [&](const GroupPreset& p) { list << p; });
    return list;
}

void TestDatabasePresets::makeThreeClasses()
{
    // The class calls below assume these two teachers get ids 2 and 3.
    db.addTeacher("Ms Achterberg");
    db.addTeacher("Mr Ruiz");
    teacherClasses.clear();
    teacherClasses << db.addClassForTeacher("A", 2, Class::MUSIC_TYPE, 0);
    otherClass = db.addClassForTeacher("X", 3, Class::MUSIC_TYPE, 0);
    teacherClasses << db.addClassForTeacher("B", 2, Class::MUSIC_TYPE, 1);
    teacherClasses << db.addClassForTeacher("C", 2, Class::LANGUAGE_TYPE, 0);
    // A zero id is treated as a failed insert.
    QVERIFY(otherClass > 0);
    QVERIFY(!teacherClasses.contains(0));
}

void TestDatabasePresets::initTestCase()
{
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
}

void TestDatabasePresets::init()
{
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    QVERIFY(db.initializeDatabase());
}

void TestDatabasePresets::cleanup()
{
    db.closeDatabase();
    location.reset();
}

void TestDatabasePresets::newClassHasSixPresets_data()
{
    QTest::addColumn<bool>("builtIn");
    QTest::newRow("built-in class") << true;
    QTest::newRow("new class") << false;
}

void TestDatabasePresets::newClassHasSixPresets()
{
    QFETCH(bool, builtIn);
    // Class 1 already exists in a freshly initialized database; teacher 1 owns the added class.
    const int classId = builtIn ? 1 : db.addClassForTeacher("Brass", 1, Class::MUSIC_TYPE, 0);

    const QList<GroupPreset> list = presets(classId);
    QCOMPARE(list.size(), 6);
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].name, QStringLiteral("Custom Preset %1").arg(i + 1));
        QCOMPARE(list[i].classId, classId);
        if (i > 0) {
            // Ids strictly increase in visit order, so creation order and position order agree.
            QVERIFY(list[i].id > list[i - 1].id);
        }
    }
}

void TestDatabasePresets::presetsAtPositionForTeacher_data()
{
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<int>("excludedClass"); // 0..2 for A..C, -1: exclude no preset

    QTest::newRow("position 2, saving in B") << 2 << 1;
    QTest::newRow("position 1, saving in A") << 1 << 0;
    QTest::newRow("position 6, saving in C") << 6 << 2;
    QTest::newRow("position 3, nothing excluded") << 3 << -1;
    // Every class has only six presets, so position 7 yields no expected ids, and the query must
    // still succeed with no visits.
    QTest::newRow("position 7 does not exist") << 7 << 0;
}

void TestDatabasePresets::presetsAtPositionForTeacher()
{
    QFETCH(int, rowIndex);
    QFETCH(int, excludedClass);
    makeThreeClasses();

    // Stays 0 when excludedClass is -1 or the position does not exist; the expected list then
    // holds every visited id.
    int excluded = 0;
    QList<int> expected;
    for (int k = 0; k < teacherClasses.size(); ++k) {
        const QList<GroupPreset> list = presets(teacherClasses[k]);
        // Skips a class whose preset list is shorter than the position; with six presets per class
        // only row 7 reaches this.
        if (rowIndex > list.size()) {
            continue;
        }
        // Positions are 1-based. For example, rowIndex 2 with excludedClass 1 sends B's second
        // preset id to excluded and A's and C's second ids to expected, in A, C order.
        const int id = list[rowIndex - 1].id;
        if (k == excludedClass) {
            excluded = id;
        } else {
            expected << id;
        }
    }
    if (rowIndex <= 6 && excludedClass >= 0) {
        QVERIFY(excluded > 0);
    }

    QList<int> visited;
    // Teacher 2's presets at this position, minus the excluded id, must come back in class order.
    // Class X belongs to teacher 3 and must never be visited.
    QVERIFY(db.forEachGroupPresetForTeacher(2, excluded, rowIndex, [&](const GroupPreset& p) {
        visited << p.id;
        QVERIFY(teacherClasses.contains(p.classId));
        QCOMPARE(p.name, QStringLiteral("Custom Preset %1").arg(rowIndex));
    }));
    QCOMPARE(visited, expected);
}

void TestDatabasePresets::renamePositionForTeacher_data()
{
    QTest::addColumn<int>("rowIndex");
    QTest::newRow("position 1") << 1;
    QTest::newRow("position 2") << 2;
    QTest::newRow("position 6") << 6;
}

void TestDatabasePresets::renamePositionForTeacher()
{
    QFETCH(int, rowIndex);
    makeThreeClasses();

    // Only teacher 2's presets at rowIndex should take the new name.
    db.updateGroupPresetNamesForTeacher(2, rowIndex, "Quartets");

    // Includes built-in class 1 and teacher 3's class X, which must keep every default name.
    for (int classId : {1, teacherClasses[0], otherClass, teacherClasses[1], teacherClasses[2]}) {
        const bool teachers = teacherClasses.contains(classId);
        const QList<GroupPreset> list = presets(classId);
        QCOMPARE(list.size(), 6);
        for (int i = 0; i < list.size(); ++i) {
            // For example, rowIndex 2 renames list[1] in A, B and C and nowhere else.
            const bool renamed = teachers && i + 1 == rowIndex;
            QCOMPARE(list[i].name, renamed ? QStringLiteral("Quartets")
                                           : QStringLiteral("Custom Preset %1").arg(i + 1));
        }
    }
}

void TestDatabasePresets::presetMembersAreReplaced()
{
    // Adds two stations to class 1; the assertion below expects two students per station, four ids
    // in all.
    db.addStudentBox(1, 0, 0, 1);
    db.addStudentBox(2, 0, 0, 1);
    QList<int> ids;
    db.forEachStudentInClass(1, true, [&](int id) { ids << id; });
    QCOMPARE(ids.size(), 4);
    const QList<GroupPreset> list = presets(1);

    for (int i = 0; i < ids.size(); ++i) {
        // i / 2 puts ids[0] and ids[1] in group 0 and ids[2] and ids[3] in group 1.
        db.addGroupPresetStudent(list[0].id, ids[i], i / 2);
    }
    // A member of a different preset, so the later delete can be shown to touch only list[0]'s
    // preset.
    db.addGroupPresetStudent(list[1].id, ids[0], 5);

    QList<GroupPresetStudent> members;
    QVERIFY(db.forEachGroupPresetStudent(ids[2], list[0].id,
                                         [&](const GroupPresetStudent& m) { members << m; }));
    QCOMPARE(members.size(), 1);
    QVERIFY(members[0].id > 0);
    QCOMPARE(members[0].student, ids[2]);
    QCOMPARE(members[0].groupPreset, list[0].id);
    // ids[2] was added with index 2 / 2 = 1.
    QCOMPARE(members[0].index, 1);

    // Refill the preset: only the new members remain, the other preset keeps its own.
    db.startTransaction();
    // Removes every member row of list[0]'s preset before the single new member is added.
    db.deleteGroupPresetStudent(list[0].id);
    db.addGroupPresetStudent(list[0].id, ids[3], 7);
    db.commitTransaction();

    int visits = 0;
    QVERIFY(db.forEachGroupPresetStudent(ids[2], list[0].id,
                                         [&](const GroupPresetStudent&) { ++visits; }));
    QCOMPARE(visits, 0); // the student is in no group of that preset
    members.clear();
    db.forEachGroupPresetStudent(ids[3], list[0].id,
                                 [&](const GroupPresetStudent& m) { members << m; });
    QCOMPARE(members.size(), 1);
    QCOMPARE(members[0].index, 7);
    // Direct SQL confirms that one row is left for the refilled preset and that the other preset's
    // row still has index 5.
    QCOMPARE(
        scalar(QStringLiteral("SELECT COUNT(*) FROM group_preset_student WHERE group_preset = %1;")
                   .arg(list[0].id)),
        1);
    QCOMPARE(
        scalar(QStringLiteral("SELECT index_ FROM group_preset_student WHERE group_preset = %1;")
                   .arg(list[1].id)),
        5);
}

void TestDatabasePresets::getGroupPreset()
{
    // Preset 3 belongs to class 1, as the classId check below confirms.
    db.updateGroupPresetName(3, "Sections");
    const auto [preset, found] = db.getGroupPreset(3);
    QVERIFY(found);
    QCOMPARE(preset.id, 3);
    QCOMPARE(preset.name, QStringLiteral("Sections"));
    QCOMPARE(preset.classId, 1);

    // Collects log messages while in scope, so the miss below can be checked for its debug line.
    LogCapture log;
    // No preset has id 600; the miss gives a zeroed GroupPreset with found false.
    const auto [missing, missingFound] = db.getGroupPreset(600);
    QVERIFY(!missingFound);
    QCOMPARE(missing.id, 0);
    QCOMPARE(missing.classId, 0);
    QVERIFY(missing.name.isEmpty());
    QVERIFY(log.contains(QtDebugMsg, "failed to retrieve group preset { 600 }: "));
}

void TestDatabasePresets::studentsInClass_data()
{
    QTest::addColumn<bool>("allStudents");
    QTest::newRow("every student") << true;
    QTest::newRow("first student of each station") << false;
}

void TestDatabasePresets::studentsInClass()
{
    QFETCH(bool, allStudents);

    // A new class of teacher 1 with four stations, on ports 1 to 4.
    const int classId = db.addClassForTeacher("Four seats", 1, Class::MUSIC_TYPE, 1);
    for (int port = 1; port <= 4; ++port) {
        db.addStudentBox(port, 0, 0, classId);
    }
    // A station in class 1, which must not appear in this class's listing.
    db.addStudentBox(1, 0, 0, 1); // another class's station

    QList<int> expected;
    // forEachStation's order sets the expected order: both students per station when allStudents
    // is true, otherwise only student0.
    db.forEachStation(classId, [&](const Station& s) {
        expected << s.student0;
        if (allStudents) {
            expected << s.student1;
        }
    });
    // Four stations give 4 × 2 = 8 ids, or 4 with one student each.
    QCOMPARE(expected.size(), allStudents ? 8 : 4);

    QList<int> ids;
    QVERIFY(db.forEachStudentInClass(classId, allStudents, [&](int id) { ids << id; }));
    QCOMPARE(ids, expected);
}

void TestDatabasePresets::globalSettings_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<bool>("rowMissing");
    QTest::addColumn<int>("expected");

    QTest::newRow("new database") << QList<int>() << false << 0;
    QTest::newRow("other headsets") << QList<int>{1} << false << 1;
    // Values 1 then 0 are written; the last write wins, so 0 is read back.
    QTest::newRow("back to HB40") << QList<int>{1, 0} << false << 0;
    // With the row deleted, each read logs one warning and yields 1, and reopening does not
    // recreate the row.
    QTest::newRow("row missing") << QList<int>() << true << 1;
}

void TestDatabasePresets::globalSettings()
{
    QFETCH(QList<int>, stored);
    QFETCH(bool, rowMissing);
    QFETCH(int, expected);

    for (int value : stored) {
        // Each update overwrites the single stored row.
        db.updateGlobalSettings(static_cast<MIC_GAIN_SELECTION>(value));
    }
    if (rowMissing) {
        QSqlQuery query;
        QVERIFY(query.exec("DELETE FROM globalsettings;"));
    }

    // The second pass reads after a close and reopen, so the value must survive a restart.
    for (int pass = 0; pass < 2; ++pass) {
        LogCapture log;
        QCOMPARE(int(db.getGlobalSettings()), expected);
        QCOMPARE(log.count(QtWarningMsg, "selecting global settings query failed: "),
                 rowMissing ? 1 : 0);
        // The value lasts beyond a restart.
        db.closeDatabase();
        QVERIFY(db.initializeDatabase());
    }
    // Runs on the reopened database, showing whether the row exists after both restarts.
    QCOMPARE(scalar("SELECT COUNT(*) FROM globalsettings;"), rowMissing ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestDatabasePresets)
#include "tst_database_presets.moc"
