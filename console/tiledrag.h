#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <cmath>
#include <optional>

// Where a dragged station tile goes: pure arithmetic, no widgets.
namespace tiledrag {

// Tiles snap to this grid while the room layout is edited.
constexpr int GRID = 16;

// The nearest grid line, halves going up, so that a value up to 7 pixels
// below the clamp may end on the line past it.
constexpr int snapToGrid(int value)
{
    const int r = value % GRID;
    return r < GRID / 2 ? value - r : value - r + GRID;
}

// The tile at `tile` (its top-left corner) moved by `delta` within a page of
// `page` size: truncated, kept on the page and snapped to the grid. No place
// when the page is smaller than the tile.
inline std::optional<QPoint> target(QPoint tile, QSize tileSize, QPointF delta, QSize page)
{
    int x = std::max(0, int(std::trunc(tile.x() + delta.x())));
    int y = std::max(0, int(std::trunc(tile.y() + delta.y())));
    x = std::min(x, page.width() - tileSize.width());
    y = std::min(y, page.height() - tileSize.height());
    if (x < 0 || y < 0) {
        return std::nullopt;
    }
    return QPoint(snapToGrid(x), snapToGrid(y));
}

} // namespace tiledrag
