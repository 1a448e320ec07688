#include "console/childwindowfont.h"

#include <QChildEvent>
#include <QWidget>

ChildWindowFont::ChildWindowFont(QObject* parent) : QObject(parent) {}

bool ChildWindowFont::eventFilter(QObject* watched, QEvent* event)
{
    // A child is polished once it is whole and before it is first shown.
    if (event->type() == QEvent::ChildPolished) {
        auto* owner = qobject_cast<QWidget*>(watched);
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (owner != nullptr && child != nullptr && child->isWindow()) {
            child->setFont(owner->font());
        }
    }
    return QObject::eventFilter(watched, event);
}
