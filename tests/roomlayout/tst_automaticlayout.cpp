/*
 * Data-driven checks of the first room layout helpers. automaticLayoutIndices turns a requested
 * count, or the present station indices, into zero-based indices. automaticLayout turns those
 * indices into ports and positions on a page of a given size, skipping ports that already have a
 * tile. typedStationCount parses the count typed into the wizard. Each layout row feeds the output
 * of the first call into the second, so a row states the whole path from count to placements.
 */
#include "console/automaticlayout.h"

#include <QtTest>

// Lets QVector<AutomaticPlacement> serve as a data column and a QFETCH target.
Q_DECLARE_METATYPE(QVector<AutomaticPlacement>)

namespace QTest {
// QCOMPARE prints a mismatched placement through this function; testlib frees the returned string
// with delete[], hence qstrdup.
template <> char* toString(const AutomaticPlacement& p)
{
    return qstrdup(qPrintable(QStringLiteral("port %1 at (%2, %3)").arg(p.port).arg(p.x).arg(p.y)));
}
} // namespace QTest

// The first room layout's arithmetic: which stations the wizard's count or the
// present stations give, where the cursor puts them on the room page, and the
// typed count the wizard accepts.
class TestAutomaticLayout : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void typedCount_data();
    void typedCount();
};

namespace {

// Builds a row of count cells numbered from firstPort up, with x stepping by 192 from 32; row(6,
// 1, 96) gives port 6 at (32, 96).
QVector<AutomaticPlacement> row(int firstPort, int count, int y)
{
    QVector<AutomaticPlacement> placements;
    for (int i = 0; i < count; ++i) {
        placements.append({firstPort + i, 32 + 192 * i, y});
    }
    return placements;
}

} // namespace

void TestAutomaticLayout::layout_data()
{
    QTest::addColumn<int>("numStations");
    QTest::addColumn<QVector<int>>("present");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QVector<int>>("shownPorts");
    QTest::addColumn<QVector<AutomaticPlacement>>("expected");

    const QSize page(1024, 600);
    QTest::newRow("five on one row")
        << 5 << QVector<int>() << page << QVector<int>() << row(1, 5, 16);
    // 800 + 352 > 1024: the sixth starts the next row.
    QTest::newRow("sixth on the next row")
        << 6 << QVector<int>() << page << QVector<int>() << (row(1, 5, 16) << row(6, 1, 96));
    // Present indices are zero-based, so bits 1 and 6 give ports 2 and 7 at the first two cells.
    QTest::newRow("present stations only")
        << 0 << QVector<int>({1, 6}) << page << QVector<int>()
        << QVector<AutomaticPlacement>({{2, 32, 16}, {7, 224, 16}});
    // Rows at 16, 96 and 176 hold 15; 256 + 64 > 300 sends the 16th to the top,
    // on top of the first.
    QTest::newRow("back to the top")
        << 20 << QVector<int>() << QSize(1024, 300) << QVector<int>()
        << (row(1, 5, 16) << row(6, 5, 96) << row(11, 5, 176) << row(16, 5, 16));
    // A port that already has a tile keeps its place; the cursor still moves.
    QTest::newRow("a port already shown")
        << 4 << QVector<int>() << page << QVector<int>({2})
        << QVector<AutomaticPlacement>({{1, 32, 16}, {3, 416, 16}, {4, 608, 16}});
    // Every requested port already has a tile, so nothing is placed.
    QTest::newRow("every port shown")
        << 3 << QVector<int>() << page << QVector<int>({1, 2, 3}) << QVector<AutomaticPlacement>();
    // A negative count places nothing, and the present bits given with it are not used either.
    QTest::newRow("negative count")
        << -1 << QVector<int>({0, 1}) << page << QVector<int>() << QVector<AutomaticPlacement>();
    // A zero count with no present bits gives no placements.
    QTest::newRow("no station present")
        << 0 << QVector<int>() << page << QVector<int>() << QVector<AutomaticPlacement>();
    // The unit has no port above 32.
    QTest::newRow("forty asked, thirty-two made")
        << 40 << QVector<int>() << page << QVector<int>()
        << (row(1, 5, 16) << row(6, 5, 96) << row(11, 5, 176) << row(16, 5, 256) << row(21, 5, 336)
                          << row(26, 5, 416) << row(31, 2, 496));
    // Only 3 is a real index, so port 4 takes the first cell; -1, 32 and 40 are dropped.
    QTest::newRow("present bits beyond the ports")
        << 0 << QVector<int>({-1, 3, 32, 40}) << page << QVector<int>()
        << QVector<AutomaticPlacement>({{4, 32, 16}});
    // A page narrower than two cells: every station on a row of its own.
    QTest::newRow("narrow page") << 3 << QVector<int>() << QSize(300, 600) << QVector<int>()
                                 << QVector<AutomaticPlacement>(
                                        {{1, 32, 16}, {2, 32, 96}, {3, 32, 176}});
}

void TestAutomaticLayout::layout()
{
    QFETCH(int, numStations);
    QFETCH(QVector<int>, present);
    QFETCH(QSize, page);
    QFETCH(QVector<int>, shownPorts);
    QFETCH(QVector<AutomaticPlacement>, expected);

    // Each index must lie between 0 and HIGHEST_STATION_PORT − 1 before placement, and the message
    // names any index that does not.
    const QVector<int> indices = automaticLayoutIndices(numStations, present);
    for (const int index : indices) {
        QVERIFY2(index >= 0 && index < HIGHEST_STATION_PORT, qPrintable(QString::number(index)));
    }
    const QVector<AutomaticPlacement> placements = automaticLayout(indices, page, shownPorts);
    // Sizes are compared first, then element by element, so a failure shows the first differing
    // placement through toString.
    QCOMPARE(placements.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(placements.at(i), expected.at(i));
    }
}

void TestAutomaticLayout::typedCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    // Any text other than decimal digits worth 1 to 32 reads as 0, and empty text does too.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("one") << QStringLiteral("1") << 1;
    QTest::newRow("five") << QStringLiteral("5") << 5;
    QTest::newRow("leading zero") << QStringLiteral("07") << 7;
    QTest::newRow("thirty-two") << QStringLiteral("32") << 32;
    // A value above 32 is refused as a whole and gives 0, not 32.
    QTest::newRow("thirty-three") << QStringLiteral("33") << 0;
    QTest::newRow("ninety-nine") << QStringLiteral("99") << 0;
    QTest::newRow("letters") << QStringLiteral("ab") << 0;
    QTest::newRow("digit and letter") << QStringLiteral("5a") << 0;
    QTest::newRow("negative") << QStringLiteral("-5") << 0;
    QTest::newRow("hexadecimal") << QStringLiteral("0x") << 0;
}

void TestAutomaticLayout::typedCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(typedStationCount(text), count);
}

// Runs with no application object, since these slots use only arithmetic and no widgets or event
// loop.
QTEST_APPLESS_MAIN(TestAutomaticLayout)
#include "tst_automaticlayout.moc"
