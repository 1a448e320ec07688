#include "screens/groupsbystride.h"

#include <QtTest>
#include <algorithm>

// Automatic grouping of the room's seats by blocks, in list order and
// shuffled. Pure: no widgets, no database.
class TestGroupsByStride : public QObject {
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void shuffledDuets_data();
    void shuffledDuets();
    void shuffleFollowsTheEngine();
    void randomlySeededEnginesDiffer();
    void processEngineIsOneAndAssignable();
};

namespace {

QVector<int> repeated(int value, int count)
{
    return QVector<int>(count, value);
}

// Number of seats in each group 0 to 31, then the ungrouped ones.
QVector<int> groupSizes(const QVector<int>& groups)
{
    QVector<int> sizes(33, 0);
    for (int g : groups) {
        sizes[g == -1 ? 32 : g] += 1;
    }
    return sizes;
}

} // namespace

void TestGroupsByStride::blocks_data()
{
    QTest::addColumn<QVector<int>>("current");
    QTest::addColumn<int>("stride");
    QTest::addColumn<QVector<int>>("expected");

    QTest::newRow("Duet over 5 seats") << repeated(-1, 5) << 2 << QVector<int>{0, 0, 1, 1, -1};
    QTest::newRow("Duet: the remainder leaves its group")
        << QVector<int>{4, 4, 4, 4, 4} << 2 << QVector<int>{0, 0, 1, 1, -1};
    QTest::newRow("Quartet over 10 seats")
        << repeated(-1, 10) << 4 << QVector<int>{0, 0, 0, 0, 1, 1, 1, 1, -1, -1};
    QTest::newRow("Quartet over 8 seats")
        << repeated(3, 8) << 4 << QVector<int>{0, 0, 0, 0, 1, 1, 1, 1};
    QTest::newRow("Quartet over 3 seats: all remainder")
        << QVector<int>{1, 2, 3} << 4 << QVector<int>{-1, -1, -1};
    QTest::newRow("no seats") << QVector<int>() << 2 << QVector<int>();

    // 33 pairs: the 32nd pair gets group 31, and the seats behind it keep
    // theirs.
    QVector<int> duet66;
    for (int g = 0; g < 32; ++g) {
        duet66 << g << g;
    }
    duet66 << 7 << 7;
    QTest::newRow("Duet over 66 seats") << repeated(7, 66) << 2 << duet66;

    QVector<int> quartet130;
    for (int g = 0; g < 32; ++g) {
        quartet130 << g << g << g << g;
    }
    quartet130 << -1 << 5;
    QTest::newRow("Quartet over 130 seats") << (repeated(5, 128) << -1 << 5) << 4 << quartet130;
    QTest::newRow("stride 0 changes nothing") << QVector<int>{1, -1} << 0 << QVector<int>{1, -1};
}

void TestGroupsByStride::blocks()
{
    QFETCH(QVector<int>, current);
    QFETCH(int, stride);
    QFETCH(QVector<int>, expected);

    QCOMPARE(groupsByStride(current, stride), expected);
}

void TestGroupsByStride::shuffledDuets_data()
{
    QTest::addColumn<int>("seats");
    QTest::addColumn<QVector<int>>("sizes"); // groups 0, 1, 2, then ungrouped

    QTest::newRow("6 seats make three pairs") << 6 << QVector<int>{2, 2, 2, 0};
    QTest::newRow("7 seats leave one ungrouped") << 7 << QVector<int>{2, 2, 2, 1};
}

void TestGroupsByStride::shuffledDuets()
{
    QFETCH(int, seats);
    QFETCH(QVector<int>, sizes);

    for (std::mt19937::result_type seed = 1; seed <= 50; ++seed) {
        std::mt19937 engine(seed);
        const QVector<int> groups = groupsByStride(repeated(9, seats), 2, &engine);
        // Each seat is placed once: every seat has a new group or none, and
        // the groups have exactly the sizes of the plain Duet.
        QCOMPARE(groups.size(), seats);
        const QVector<int> all = groupSizes(groups);
        QCOMPARE(all.mid(3, 29), QVector<int>(29, 0));
        QCOMPARE((QVector<int>{all[0], all[1], all[2], all[32]}), sizes);
    }
}

void TestGroupsByStride::shuffleFollowsTheEngine()
{
    const QVector<int> plain = groupsByStride(repeated(-1, 12), 2);
    int differing = 0;
    for (std::mt19937::result_type seed = 1; seed <= 20; ++seed) {
        std::mt19937 first(seed);
        std::mt19937 second(seed);
        const QVector<int> shuffled = groupsByStride(repeated(-1, 12), 2, &first);
        // The same seed gives the same pairs: the order comes from the engine.
        QCOMPARE(groupsByStride(repeated(-1, 12), 2, &second), shuffled);
        if (shuffled != plain) {
            ++differing;
        }
    }
    // The chance of a shuffle of 12 seats giving the plain pairs is below 1
    // in 10,000; 20 seeds never all do.
    QVERIFY(differing > 0);
}

void TestGroupsByStride::randomlySeededEnginesDiffer()
{
    // Two engines seeded the way the program seeds its own order 32 seats
    // differently (the chance that they pair them alike is below 1 in 10^25).
    std::mt19937 first = randomlySeededEngine();
    std::mt19937 second = randomlySeededEngine();
    QVERIFY(groupsByStride(repeated(-1, 32), 2, &first) !=
            groupsByStride(repeated(-1, 32), 2, &second));
}

void TestGroupsByStride::processEngineIsOneAndAssignable()
{
    std::mt19937& engine = groupShuffleEngine();
    QCOMPARE(&groupShuffleEngine(), &engine);

    engine = std::mt19937(42);
    std::mt19937 expected(42);
    const QVector<int> viaProcessEngine =
        groupsByStride(repeated(-1, 10), 2, &groupShuffleEngine());
    QCOMPARE(viaProcessEngine, groupsByStride(repeated(-1, 10), 2, &expected));
}

QTEST_APPLESS_MAIN(TestGroupsByStride)
#include "tst_groupsbystride.moc"
