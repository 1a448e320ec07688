#pragma once

#include <QColor>
#include <QObject>

class QWidget;

// The room keeps its fixed size in a larger window; the space around it is
// painted in the room's own colours, so that the window shows one dark room
// rather than a light window around a box: above the room its top colour,
// below it its bottom colour, beside it the same top-to-bottom gradient.
class RoomSurround : public QObject {
    Q_OBJECT

public:
    // The room's gradient, as its style sheet draws it.
    static constexpr QRgb ROOM_TOP = qRgb(37, 43, 51);
    static constexpr QRgb ROOM_BOTTOM = qRgb(105, 112, 122);

    // Paints `surround`, the room's parent; follows `room`'s place in it.
    RoomSurround(QWidget* surround, QWidget* room);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* surround = nullptr;
    QWidget* room = nullptr;
};
