#pragma once

#include "console/elidedname.h"

#include <QLabel>
#include <QString>
#include <QStringList>

// A label for a name that comes from outside (a teacher's, a class's, a
// preset's, a student's), alone or in a sentence ("Select a class for
// NAME."). The name is drawn with a line break or other control character
// as a space, in its own direction; one that does not fit is drawn elided
// with "…" at its logical end (ElidedName), or, when the label wraps words,
// on as many lines as fit with the last one elided.
// The whole name is then the label's tooltip. text() is always the whole
// text, as set.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // As QLabel::setText: the name alone. Also follows the tooltip at once.
    // A text set through a QLabel pointer is taken up at the next paint.
    void setText(const QString& text);
    // The sentence with "%1" for the name; only the name is elided, and
    // text() is the whole sentence with the whole name.
    void setSentence(const QString& sentence, const QString& name);

    // The lines drawn: the text's own lines when it fits, else the elided
    // ones.
    QStringList shownLines() const;
    bool isElided() const;

    // The whole text on one line, as it is drawn.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QRect textRect() const;

    // The name the text holds; the whole text without a sentence.
    QString name;
    ElidedName shown;
};
