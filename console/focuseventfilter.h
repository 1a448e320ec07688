#pragma once

#include <QObject>

// Selects the whole text of the line edit it watches whenever the edit gets
// the keyboard focus, so that a name can be typed over at once; the cursor
// stands at the start, so that a long name shows from its start. Never takes
// an event.
class FocusEventFilter : public QObject {
    Q_OBJECT

public:
    explicit FocusEventFilter(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* e) override;
};
