#pragma once

#include <QObject>

// Gives the windows that the widget it watches opens over itself (the
// questions that Qt's file dialog asks in message boxes) that widget's own
// font: Qt passes a font on to child widgets but not to child windows, which
// would keep the application's text of one pixel per point. Never takes an
// event.
class ChildWindowFont : public QObject {
    Q_OBJECT

public:
    explicit ChildWindowFont(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
};
