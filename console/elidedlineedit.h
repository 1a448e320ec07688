#pragma once

#include "console/elidedname.h"

#include <QLineEdit>
#include <QSize>
#include <QString>

// A line edit for a name that comes from outside (a class's, a student's).
// While it is not being edited (it has no keyboard focus) the name is shown
// on one line, whole where it fits, else elided with "…" at its logical end
// (on the left of a right-to-left name; ElidedName), and the whole name is
// then the tooltip. When it gets the focus, the name shows from its start
// (the cursor at the start, a selection of the whole name kept) until the
// teacher edits it. text() is always the whole name.
class ElidedLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ElidedLineEdit(QWidget* parent = nullptr);

    // The text as it is drawn: while not being edited on one line, whole or
    // elided with "…"; isElided() is true only while the elided form is
    // drawn.
    QString shownText() const;
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QRect textArea() const;
    // Whether the field draws the name itself: while not being edited, a
    // name elided or with a line break.
    bool drawsName() const;

    ElidedName shown;
    bool editing = false;
};
