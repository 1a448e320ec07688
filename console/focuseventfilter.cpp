#include "console/focuseventfilter.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMetaObject>

FocusEventFilter::FocusEventFilter(QObject* parent) : QObject(parent) {}

namespace {

// All of the text selected, with the cursor at its start: a long name shows
// from its start, not from its end.
void selectFromStart(QLineEdit* edit)
{
    const int length = edit->text().size();
    edit->setSelection(length, -length);
}

} // namespace

bool FocusEventFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            selectFromStart(edit);
            // A click gives the focus before the edit handles its press,
            // which places the cursor and drops the selection; select again
            // once the press has been handled.
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason) {
                QMetaObject::invokeMethod(
                    edit, [edit] { selectFromStart(edit); }, Qt::QueuedConnection);
            }
        }
    }
    return QObject::eventFilter(watched, e);
}
