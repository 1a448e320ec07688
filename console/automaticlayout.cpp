/*
 * Turns the wizard's answers into station tiles: typedStationCount reads the typed count,
 * automaticLayoutIndices turns a count or the present stations into indices, and automaticLayout
 * walks those indices with one shared cursor.
 */
#include "console/automaticlayout.h"

namespace {

constexpr int FIRST_X = 32;
constexpr int FIRST_Y = 16;
constexpr int STEP_X = 192;
constexpr int STEP_Y = 80;
// The cursor moves right only while a further cell of 160 pixels would fit
// after this one: 192 for the step plus 160.
constexpr int ROW_END_ROOM = STEP_X + 160;
constexpr int CELL_HEIGHT = 64;

bool isStationIndex(int index)
{
    return index >= 0 && index < HIGHEST_STATION_PORT;
}

} // namespace

QVector<int> automaticLayoutIndices(int numStations, const QVector<int>& present)
{
    QVector<int> indices;
    if (numStations > 0) {
        // The cap means a count of 40 still yields only indices 0 to 31.
        const int count = qMin(numStations, HIGHEST_STATION_PORT);
        indices.reserve(count);
        for (int i = 0; i < count; ++i) {
            indices.append(i);
        }
    } else if (numStations == 0) {
        for (const int index : present) {
            if (isStationIndex(index)) {
                indices.append(index);
            }
        }
    }
    return indices;
}

QVector<AutomaticPlacement> automaticLayout(const QVector<int>& indices, QSize page,
                                            const QVector<int>& shownPorts)
{
    QVector<AutomaticPlacement> placements;
    int x = FIRST_X;
    int y = FIRST_Y;
    for (const int index : indices) {
        if (!isStationIndex(index)) {
            continue;
        }
        // Index 0 is port 1, so shownPorts is compared in ports.
        const int port = index + 1;
        if (!shownPorts.contains(port)) {
            placements.append({port, x, y});
        }
        // On a page 800 wide, x runs 32, 224, 416, 608; at 608, 608 + 352 = 960 exceeds 800, so
        // the fifth station starts the next row.
        if (x + ROW_END_ROOM > page.width()) {
            x = FIRST_X;
            y += STEP_Y;
        } else {
            x += STEP_X;
        }
        if (y + CELL_HEIGHT > page.height()) {
            // Placement starts again at the top; tiles may then lie on top of
            // each other.
            y = FIRST_Y;
        }
    }
    return placements;
}

int typedStationCount(const QString& text)
{
    bool ok = false;
    // Base 10 means text such as 0x10 is not read as a number.
    const uint number = text.toUInt(&ok, 10);
    if (!ok || number < 1 || number > uint(HIGHEST_STATION_PORT)) {
        return 0;
    }
    return int(number);
}
