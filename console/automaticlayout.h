#pragma once

#include <QSize>
#include <QString>
#include <QVector>

// The first room layout of the built-in class: which stations the room-layout
// wizard has created, and where on the room page they go. Pure arithmetic of
// indices and sizes, so it is tested without a window.

// The Teacher Unit has ports 1 to 32 and no others.
constexpr int HIGHEST_STATION_PORT = 32;

// A station the automatic layout creates: its port and the top left corner of
// its tile on the room page.
struct AutomaticPlacement {
    int port = 0;
    int x = 0;
    int y = 0;

    bool operator==(const AutomaticPlacement& other) const
    {
        return port == other.port && x == other.x && y == other.y;
    }
};

// The station indices (port - 1) the layout walks, in order: 0 to n - 1 for a
// count n above 0, but never past the unit's last port; the present stations
// (indices, ascending) for 0; none for a negative count.
QVector<int> automaticLayoutIndices(int numStations, const QVector<int>& present);

// Walks `indices` with a cursor that starts at (32, 16) and steps 192 pixels
// to the right while the next 160-pixel cell fits on a page `page` in size,
// else to the start of the next row 80 pixels down, back to the top once a
// row would not fit. Each index whose port is not in `shownPorts` becomes a
// station at the cursor; a port that already has a tile keeps its place, but
// the cursor moves on all the same. Indices outside the unit's ports are left
// out without moving the cursor.
QVector<AutomaticPlacement> automaticLayout(const QVector<int>& indices, QSize page,
                                            const QVector<int>& shownPorts);

// The number of students typed into the room-layout wizard, read as an
// unsigned decimal number: 1 to 32, or 0 when the text is empty, not a
// number, or a number no unit has stations for.
int typedStationCount(const QString& text);
