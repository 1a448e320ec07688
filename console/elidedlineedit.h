#pragma once

#include <QLineEdit>
#include <QSize>
#include <QString>

// A line edit for a name that comes from outside (a class's, a student's).
// While it is not being edited (it has no keyboard focus) the name is shown
// whole where it fits, else elided with "…" at its logical end (on the left
// of a right-to-left name), and the whole name is then the tooltip. When it
// gets the focus, the name shows from its start (the cursor at the start, a
// selection of the whole name kept) until the teacher edits it. text() is
// always the whole name.
class ElidedLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ElidedLineEdit(QWidget* parent = nullptr);

    // The text as it is drawn while not being edited: whole, or elided with
    // "…"; isElided() is true only while the elided form is drawn.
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

    // What was measured: the text, the size and font it was measured in,
    // and whether the edit was being edited.
    QString measuredText;
    QSize measuredSize;
    QString measuredFont;
    bool measuredEditing = false;
    QString shown;
    bool elided = false;
};
