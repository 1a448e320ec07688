#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

// A label for a name that comes from outside (a teacher's, a class's, a
// preset's, a student's). A name that does not fit is drawn elided with "…":
// on one line, or, when the label wraps, on as many lines as fit with the
// last one elided. The whole name is then the label's tooltip. text() is
// always the whole name, as set.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // As QLabel::setText; also follows the tooltip at once. A text set
    // through a QLabel pointer is taken up at the next paint.
    void setText(const QString& text);

    // The lines drawn: the text's own lines when it fits, else the elided
    // ones.
    QStringList shownLines() const;
    bool isElided() const { return elided; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QRect textRect() const;

    // What was measured: the text, and the size and font it was measured in.
    QString measuredText;
    QSize measuredSize;
    QString measuredFont;
    bool elided = false;
    QStringList lines;
};
