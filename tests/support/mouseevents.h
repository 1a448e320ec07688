#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

// Mouse events with a timestamp chosen by the test. The seat frames and the
// performance button tell clicks apart by the events' own timestamps, and
// QTest's mouse functions stamp them themselves (the first at about 1 ms, then
// 500 ms more after every release), so timing-sensitive tests build their
// events here instead. Timestamps are in milliseconds; keep them at 10,000 ms
// and more so that a fresh frame's stored release time of 0 is far behind.
namespace mouse {

inline void send(QWidget* widget, QEvent::Type type, QPoint pos, ulong timestampMs,
                 Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    event.setTimestamp(timestampMs);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, ulong timestampMs, QPoint pos = QPoint(5, 5))
{
    send(widget, QEvent::MouseButtonPress, pos, timestampMs, Qt::LeftButton, Qt::LeftButton);
}

inline void release(QWidget* widget, ulong timestampMs, QPoint pos = QPoint(5, 5))
{
    send(widget, QEvent::MouseButtonRelease, pos, timestampMs, Qt::LeftButton, Qt::NoButton);
}

// A move with the left button held, as a drag sends it.
inline void drag(QWidget* widget, ulong timestampMs, QPoint pos)
{
    send(widget, QEvent::MouseMove, pos, timestampMs, Qt::NoButton, Qt::LeftButton);
}

// A press and its release `heldMs` later.
inline void click(QWidget* widget, ulong timestampMs, QPoint pos = QPoint(5, 5), ulong heldMs = 50)
{
    press(widget, timestampMs, pos);
    release(widget, timestampMs + heldMs, pos);
}

} // namespace mouse
