#pragma once

#include "console/elidedname.h"

#include <QPushButton>
#include <QString>

// A push button for a name that comes from outside (a teacher's, a class's,
// a preset's). The name is shown on one line, in its own direction, whole
// where it fits, else elided with "…" at its logical end (ElidedName), and
// the whole name is then the tooltip. The button's text is the name on one
// line with every '&' doubled, so that no letter of it becomes a keyboard
// shortcut; name() gives the name back as it was set.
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

    // The name as set, while the text is still the one made of it.
    QString givenName;
    ElidedName shown;
};
