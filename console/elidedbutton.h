#pragma once

#include <QPushButton>
#include <QSize>
#include <QString>

// A push button for a name that comes from outside (a teacher's, a class's).
// The name is shown whole where it fits, else elided with "…" at its
// logical end (on the left of a right-to-left name), and the whole name is
// then the tooltip. The button's text is the name with every '&' doubled, so
// that no letter of it becomes a keyboard shortcut; name() gives the name
// back as it was set.
class ElidedButton : public QPushButton {
    Q_OBJECT

public:
    explicit ElidedButton(QWidget* parent = nullptr);

    void setName(const QString& name);
    QString name() const;

    // The name as it is drawn: whole, or elided with "…".
    QString shownName() const;
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    int textRoom() const;

    // What was measured: the text, and the size and font it was measured in.
    QString measuredText;
    QSize measuredSize;
    QString measuredFont;
    QString shown;
    bool elided = false;
};
