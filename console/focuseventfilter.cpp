#include "console/focuseventfilter.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMetaObject>

FocusEventFilter::FocusEventFilter(QObject* parent) : QObject(parent) {}

bool FocusEventFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            edit->selectAll();
            // A click gives the focus before the edit handles its press,
            // which places the cursor and drops the selection; select again
            // once the press has been handled.
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason) {
                QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
            }
        }
    }
    return QObject::eventFilter(watched, e);
}
