/*
 * Paints the room's parent with the room's gradient and repaints it whenever the room moves or is
 * resized, through one event filter installed on both widgets.
 */
#include "console/roomsurround.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

RoomSurround::RoomSurround(QWidget* surround, QWidget* room)
    : QObject(surround), surround(surround), room(room)
{
    surround->installEventFilter(this);
    room->installEventFilter(this);
}

bool RoomSurround::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == room) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            surround->update();
        }
        // Returning false lets the room handle its own events as usual.
        return false;
    }
    if (watched == surround && event->type() == QEvent::Paint) {
        // Painted before the frame's own (empty) painting; the gradient pads
        // with its end colours above and below the room.
        QPainter painter(surround);
        const QRect r = room->geometry();
        // The gradient spans only the room's height; a room at top 100 with height 500 gets
        // ROOM_TOP at y 100 and ROOM_BOTTOM at y 600.
        QLinearGradient gradient(0, r.top(), 0, r.top() + r.height());
        gradient.setColorAt(0, QColor(ROOM_TOP));
        gradient.setColorAt(1, QColor(ROOM_BOTTOM));
        painter.fillRect(surround->rect(), gradient);
    }
    return false;
}
