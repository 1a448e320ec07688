#include "database/tavikdatabase.h"
#include "databasefiles.h"
#include "enginerefusal.h"
#include "logcapture.h"
#include "screens/storegrouppreset.h"
#include "tempdatalocation.h"

#include <QtTest>
#include <memory>
#include <sqlite3.h>

// The database work of saving a group preset, against a real database file:
// the rows it stores for the room's seats, the copies into the teacher's
// other classes with the global-preset flag, and that a statement the engine
// refuses leaves every preset as it was. Pure: no widgets, no network.
class TestStoreGroupPreset : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsForEverySeat_data();
    void rowsForEverySeat();
    void globalFlag_data();
    void globalFlag();
    void refusedStatementStoresNothing_data();
    void refusedStatementStoresNothing();

private:
    QList<GroupPreset> presets(int classId) const;
    // (student, group) of every member row of a preset, in insertion order.
    QList<QPair<int, int>> members(int presetId) const;
    QList<int> students(int classId, bool all) const;
    // A class of the teacher with `stations` stations at ports 1, 2, ...
    int makeClass(const QString& name, int teacher, int split, int stations);
    // Teacher 2 with classes A (10 whole stations, the room), B and C, and
    // teacher 3's class X made between A and B; the third preset of B, C and
    // X and the second of A hold rows of their own beforehand.
    void makeSchool(int stationsB, int splitB, int stationsC);
    QVector<SeatGroup> roomOfA() const;

    std::unique_ptr<TempDataLocation> location;
    TavikDatabase db;
    int classA = 0;
    int classB = 0;
    int classC = 0;
    int classX = 0;
};

namespace {

constexpr int TEACHER = 2;
constexpr int OTHER_TEACHER = 3;
// The groups of the ten seats of A's room.
const QVector<int> ROOM_GROUPS{0, 0, 1, 1, -1, 2, 2, -1, 3, 3};
constexpr int THIRD = 2; // 0-based position of the third preset

} // namespace

QList<GroupPreset> TestStoreGroupPreset::presets(int classId) const
{
    QList<GroupPreset> list;
    db.forEachGroupPreset(classId, [&](const GroupPreset& p) { list << p; });
    return list;
}

QList<QPair<int, int>> TestStoreGroupPreset::members(int presetId) const
{
    QList<QPair<int, int>> list;
    const QStringList rows =
        rowsOf(QStringLiteral("SELECT student, index_ FROM group_preset_student "
                              "WHERE group_preset = %1 ORDER BY id;")
                   .arg(presetId));
    for (const QString& row : rows) {
        const QStringList columns = row.split(QLatin1Char('|'));
        list << qMakePair(columns.at(0).toInt(), columns.at(1).toInt());
    }
    return list;
}

QList<int> TestStoreGroupPreset::students(int classId, bool all) const
{
    QList<int> ids;
    db.forEachStudentInClass(classId, all, [&](int id) { ids << id; });
    return ids;
}

int TestStoreGroupPreset::makeClass(const QString& name, int teacher, int split, int stations)
{
    const int id = db.addClassForTeacher(name, teacher, Class::MUSIC_TYPE, split);
    for (int port = 1; port <= stations; ++port) {
        db.addStudentBox(port, 32 * port, 16, id);
    }
    return id;
}

void TestStoreGroupPreset::makeSchool(int stationsB, int splitB, int stationsC)
{
    db.addTeacher(QStringLiteral("Ms Achterberg"));
    db.addTeacher(QStringLiteral("Mr Ruiz"));
    classA = makeClass(QStringLiteral("A"), TEACHER, 0, 10);
    classX = makeClass(QStringLiteral("X"), OTHER_TEACHER, 0, 10);
    classB = makeClass(QStringLiteral("B"), TEACHER, splitB, stationsB);
    classC = makeClass(QStringLiteral("C"), TEACHER, 0, stationsC);
    QVERIFY(classA > 0 && classB > 0 && classC > 0 && classX > 0);

    // Rows that a save of A's third preset must replace or leave alone.
    for (int classId : {classB, classC, classX}) {
        const int preset = presets(classId).at(THIRD).id;
        const QList<int> ids = students(classId, true);
        db.addGroupPresetStudent(preset, ids.first(), 6);
        db.addGroupPresetStudent(preset, ids.last(), 6);
    }
    db.addGroupPresetStudent(presets(classA).at(1).id, students(classA, false).first(), 4);
}

QVector<SeatGroup> TestStoreGroupPreset::roomOfA() const
{
    QVector<SeatGroup> seats;
    const QList<int> ids = students(classA, false);
    for (int k = 0; k < ids.size(); ++k) {
        seats.append({ids.at(k), ROOM_GROUPS.at(k)});
    }
    return seats;
}

void TestStoreGroupPreset::initTestCase()
{
    QCoreApplication::setApplicationName(QLatin1String(TempDataLocation::APPLICATION_NAME));
}

void TestStoreGroupPreset::init()
{
    location = std::make_unique<TempDataLocation>();
    QVERIFY(location->isValid());
    QVERIFY(db.initializeDatabase());
}

void TestStoreGroupPreset::cleanup()
{
    db.closeDatabase();
    location.reset();
}

void TestStoreGroupPreset::rowsForEverySeat_data()
{
    QTest::addColumn<int>("split");
    QTest::newRow("whole stations") << 0;
    QTest::newRow("split stations: each half under its own student") << 1;
}

void TestStoreGroupPreset::rowsForEverySeat()
{
    QFETCH(int, split);
    const int classId = makeClass(QStringLiteral("Strings"), 1, split, 3);
    const int preset = presets(classId).at(0).id;

    // The seats as the room lists them: per station its whole frame, or its
    // first and then its second half.
    QVector<SeatGroup> seats;
    const QList<int> ids = students(classId, split != 0);
    const QVector<int> groups{5, -1, 5, 0, -1, 0};
    for (int k = 0; k < ids.size(); ++k) {
        seats.append({ids.at(k), groups.at(k)});
    }
    QCOMPARE(seats.size(), split != 0 ? 6 : 3);

    // Old rows go; one row per seat, ungrouped seats included.
    db.addGroupPresetStudent(preset, 999, 7);
    QVERIFY(storeGroupPreset(db, 1, preset, 0, QStringLiteral("Trios"), false, seats));

    QList<QPair<int, int>> expected;
    for (const SeatGroup& seat : seats) {
        expected << qMakePair(seat.studentId, seat.group);
    }
    QCOMPARE(members(preset), expected);
    QCOMPARE(db.getGroupPreset(preset).first.name, QStringLiteral("Trios"));
    QCOMPARE(presets(classId).at(1).name, QStringLiteral("Custom Preset 2"));

    // Saving again replaces the rows, it does not add to them.
    seats[0].group = 1;
    QVERIFY(storeGroupPreset(db, 1, preset, 0, QStringLiteral("Trios"), false, seats));
    expected[0].second = 1;
    QCOMPARE(members(preset), expected);
}

void TestStoreGroupPreset::globalFlag_data()
{
    QTest::addColumn<bool>("global");
    QTest::addColumn<int>("stationsB");
    QTest::addColumn<int>("splitB");
    QTest::addColumn<int>("rowsB");
    QTest::addColumn<int>("rowsC");

    // A's room has 10 seats; C has 20 whole stations.
    QTest::newRow("flag on: 6 whole stations take the first 6 seats") << true << 6 << 0 << 6 << 10;
    QTest::newRow("flag on: a split class takes both students of each station")
        << true << 4 << 1 << 8 << 10;
    QTest::newRow("flag off: only the preset itself") << false << 6 << 0 << 2 << 2;
}

void TestStoreGroupPreset::globalFlag()
{
    QFETCH(bool, global);
    QFETCH(int, stationsB);
    QFETCH(int, splitB);
    QFETCH(int, rowsB);
    QFETCH(int, rowsC);
    makeSchool(stationsB, splitB, 20);

    const QList<QPair<int, int>> xBefore = members(presets(classX).at(THIRD).id);
    const QList<QPair<int, int>> secondOfABefore = members(presets(classA).at(1).id);
    const int preset = presets(classA).at(THIRD).id;

    QVERIFY(
        storeGroupPreset(db, TEACHER, preset, THIRD, QStringLiteral("Pairs"), global, roomOfA()));

    // The preset itself: one row per seat of the room.
    QList<QPair<int, int>> own;
    const QList<int> idsA = students(classA, false);
    for (int k = 0; k < idsA.size(); ++k) {
        own << qMakePair(idsA.at(k), ROOM_GROUPS.at(k));
    }
    QCOMPARE(members(preset), own);

    // The same position of B and C: by position, as far as the shorter list
    // goes, or left alone without the flag.
    const QList<QPair<int, std::pair<int, int>>> others{{classB, {rowsB, splitB}},
                                                        {classC, {rowsC, 0}}};
    for (const auto& other : others) {
        const int classId = other.first;
        const QList<QPair<int, int>> rows = members(presets(classId).at(THIRD).id);
        QCOMPARE(rows.size(), other.second.first);
        if (global) {
            const QList<int> ids = students(classId, other.second.second != 0);
            for (int k = 0; k < rows.size(); ++k) {
                QCOMPARE(rows.at(k), qMakePair(ids.at(k), ROOM_GROUPS.at(k)));
            }
        }
    }

    // Names: the third preset of every class of the teacher with the flag,
    // else only A's; every other preset keeps its name.
    for (int classId : {classA, classB, classC, classX}) {
        const QList<GroupPreset> list = presets(classId);
        QCOMPARE(list.size(), 6);
        for (int i = 0; i < list.size(); ++i) {
            const bool renamed = i == THIRD && classId != classX && (global || classId == classA);
            QCOMPARE(list.at(i).name, renamed ? QStringLiteral("Pairs")
                                              : QStringLiteral("Custom Preset %1").arg(i + 1));
        }
    }

    // Another teacher's class and the other presets keep their rows.
    QCOMPARE(members(presets(classX).at(THIRD).id), xBefore);
    QCOMPARE(members(presets(classA).at(1).id), secondOfABefore);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM group_preset_student;")),
             qlonglong(own.size() + rowsB + rowsC + xBefore.size() + secondOfABefore.size()));
}

void TestStoreGroupPreset::refusedStatementStoresNothing_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("nth"); // which statement of that kind is refused, from 1
    QTest::addColumn<bool>("global");

    // A's room has 10 seats: inserts 1 to 10 go into A's own preset, then 6
    // into B's and 10 into C's.
    QTest::newRow("an insert into the preset itself")
        << SQLITE_INSERT << "group_preset_student" << 4 << false;
    QTest::newRow("the last insert into the preset itself")
        << SQLITE_INSERT << "group_preset_student" << 10 << true;
    QTest::newRow("an insert into another class's preset")
        << SQLITE_INSERT << "group_preset_student" << 13 << true;
    QTest::newRow("the delete of another class's rows")
        << SQLITE_DELETE << "group_preset_student" << 2 << true;
    QTest::newRow("the renaming across the teacher's classes")
        << SQLITE_UPDATE << "group_preset" << 2 << true;
    QTest::newRow("the renaming of the preset itself")
        << SQLITE_UPDATE << "group_preset" << 1 << false;
}

void TestStoreGroupPreset::refusedStatementStoresNothing()
{
    QFETCH(int, action);
    QFETCH(QString, table);
    QFETCH(int, nth);
    QFETCH(bool, global);
    makeSchool(6, 0, 20);
    const int preset = presets(classA).at(THIRD).id;
    // A name stored before, so that a lost rename would show.
    db.updateGroupPresetNamesForTeacher(TEACHER, THIRD + 1, QStringLiteral("Old"));
    const QStringList before = snapshot();

    static int seen = 0;
    static bool armed = false;
    static int refusedAction = 0;
    static QByteArray refusedTable;
    static int refusedNth = 0;
    seen = 0;
    armed = false;
    refusedAction = action;
    refusedTable = table.toLatin1();
    refusedNth = nth;
    // Counted per statement: an update is authorised once per column it
    // sets, and this one sets only the name.
    EngineRefusal refusal([](int code, const char* first, const char*) {
        if (!armed || code != refusedAction || qstrcmp(first, refusedTable.constData()) != 0) {
            return false;
        }
        return ++seen == refusedNth;
    });
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    armed = true;

    {
        LogCapture log;
        QVERIFY(!storeGroupPreset(db, TEACHER, preset, THIRD, QStringLiteral("Pairs"), global,
                                  roomOfA()));
        QCOMPARE(seen, nth);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("saving group preset {")));
    }
    armed = false;

    // Every preset keeps its members and its name, also after reopening.
    QCOMPARE(snapshot(), before);
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    QCOMPARE(snapshot(), before);

    // No transaction was left open: the next save is stored for good.
    QVERIFY(
        storeGroupPreset(db, TEACHER, preset, THIRD, QStringLiteral("Pairs"), global, roomOfA()));
    db.closeDatabase();
    QVERIFY(db.initializeDatabase());
    QCOMPARE(db.getGroupPreset(preset).first.name, QStringLiteral("Pairs"));
    QCOMPARE(members(preset).size(), 10);
}

QTEST_GUILESS_MAIN(TestStoreGroupPreset)
#include "tst_storegrouppreset.moc"
