/*
 * Draws the frame as usual, then the named picture at its top left corner.
 */
#include "console/bgframe.h"

#include "console/retinapixmap.h"

#include <QPainter>
#include <QVariant>

BGFrame::BGFrame(QWidget* parent) : QFrame(parent) {}

BGFrame::~BGFrame() = default;

void BGFrame::paintEvent(QPaintEvent* event)
{
    // A null pixmap is looked up again on each paint, so a later property still takes effect.
    if (pixmap.isNull()) {
        const QString path = property("retinaPixmapRes").toString();
        if (!path.isEmpty()) {
            pixmap = retinaPixmap(path);
        }
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap);
}
