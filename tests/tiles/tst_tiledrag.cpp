/*
 * Tests where a dragged tile lands on the room page: the dragged-to position is truncated to whole
 * pixels, kept within the page less the tile's size, then snapped to the 16-pixel grid.
 * Data-driven rows feed tiledrag::target with a fixed 162 by 66 tile and tiledrag::snapToGrid with
 * single coordinates. An empty optional stands for a page too small to hold the tile.
 */
#include "console/tiledrag.h"

#include <QtTest>

// Where a dragged tile goes: kept on the room page and snapped to the
// 16-pixel grid.
class TestTileDrag : public QObject {
    Q_OBJECT

private slots:
    void target_data();
    void target();
    void snapToGrid_data();
    void snapToGrid();
};

// Lets std::optional<QPoint> be a QTest column, so a row can expect no move at all.
Q_DECLARE_METATYPE(std::optional<QPoint>)

void TestTileDrag::target_data()
{
    QTest::addColumn<QPoint>("tile");
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<std::optional<QPoint>>("expected");

    const QSize room(1024, 650);
    QTest::newRow("x + dx = 23 goes down to 16")
        << QPoint(20, 32) << QPointF(3, 0) << room << std::optional<QPoint>(QPoint(16, 32));
    QTest::newRow("x + dx = 24 goes up to 32")
        << QPoint(20, 32) << QPointF(4, 0) << room << std::optional<QPoint>(QPoint(32, 32));
    QTest::newRow("fractions are truncated: 23.9 is 23")
        << QPoint(20, 32) << QPointF(3.9, 0.99) << room << std::optional<QPoint>(QPoint(16, 32));
    QTest::newRow("y snaps the same way")
        << QPoint(32, 100) << QPointF(0, 3) << room << std::optional<QPoint>(QPoint(32, 96));
    QTest::newRow("negative goes to 0")
        << QPoint(10, 10) << QPointF(-50.5, -11) << room << std::optional<QPoint>(QPoint(0, 0));
    // 1024 - 162 = 862 is the highest x; 862 is 14 past 848, so it rounds up.
    QTest::newRow("the largest x on a 1024 page, 862, snaps up to 864")
        << QPoint(800, 0) << QPointF(500, 0) << room << std::optional<QPoint>(QPoint(864, 0));
    // 1000 - 162 = 838 is only 6 past 832, so it rounds down.
    QTest::newRow("the largest x on a 1000 page, 838, snaps down to 832")
        << QPoint(800, 0) << QPointF(500, 0) << QSize(1000, 650)
        << std::optional<QPoint>(QPoint(832, 0));
    // 650 - 66 = 584 is exactly 8 past 576, and 8 rounds up.
    QTest::newRow("the largest y on a 650 page, 584, snaps up to 592")
        << QPoint(0, 500) << QPointF(0, 500) << room << std::optional<QPoint>(QPoint(0, 592));
    QTest::newRow("a page exactly the tile's size: 0")
        << QPoint(0, 0) << QPointF(30, 30) << QSize(162, 66) << std::optional<QPoint>(QPoint(0, 0));
    // 161 - 162 is negative, so no x fits and target gives no value.
    QTest::newRow("a page narrower than the tile: no move")
        << QPoint(0, 0) << QPointF(30, 0) << QSize(161, 650) << std::optional<QPoint>();
    QTest::newRow("a page lower than the tile: no move")
        << QPoint(0, 0) << QPointF(0, 0) << QSize(1024, 65) << std::optional<QPoint>();
}

void TestTileDrag::target()
{
    QFETCH(QPoint, tile);
    QFETCH(QPointF, delta);
    QFETCH(QSize, page);
    QFETCH(std::optional<QPoint>, expected);
    const std::optional<QPoint> place = tiledrag::target(tile, QSize(162, 66), delta, page);
    // Checking presence first keeps the dereference below to rows where both sides hold a value.
    QCOMPARE(place.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(*place, *expected);
    }
}

void TestTileDrag::snapToGrid_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("on the grid") << 48 << 48;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("7 past: down") << 55 << 48;
    // Half the grid, 8, is where rounding turns upward.
    QTest::newRow("8 past: up") << 56 << 64;
    QTest::newRow("15 past: up") << 63 << 64;
}

void TestTileDrag::snapToGrid()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(tiledrag::snapToGrid(value), expected);
}

// No QApplication is created; the functions under test need none.
QTEST_APPLESS_MAIN(TestTileDrag)
#include "tst_tiledrag.moc"
