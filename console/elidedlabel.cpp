/*
 * Keeps the label's text whole and draws, instead of QLabel's own plain text, what its ElidedName
 * measured to fit the text rectangle. refresh runs before every read (shownLines, isElided,
 * sizeHint, paint) and on resize, font or style change. It takes up a text set behind its back and
 * sets the tooltip. ElidedName skips measuring again when nothing changed, so repeated refreshes
 * cost little.
 */
#include "console/elidedlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

void ElidedLabel::setText(const QString& text)
{
    name = text;
    // Drops any earlier sentence, so refresh compares text() with the name alone.
    shown.setSentence(QString());
    QLabel::setText(text);
    refresh();
}

void ElidedLabel::setSentence(const QString& sentence, const QString& name)
{
    this->name = name;
    shown.setSentence(sentence);
    QLabel::setText(sentence.arg(name));
    refresh();
}

QStringList ElidedLabel::shownLines() const
{
    // Reads must reflect the current text, size and font; refresh changes only the measured cache
    // and the tooltip.
    const_cast<ElidedLabel*>(this)->refresh();
    return shown.lines();
}

bool ElidedLabel::isElided() const
{
    const_cast<ElidedLabel*>(this)->refresh();
    return shown.isElided();
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

void ElidedLabel::refresh()
{
    const bool inSentence = !shown.sentence().isEmpty();
    // E.g. after setSentence("Select a class for %1.", "Ann"), text() is "Select a class for Ann."
    // and matches; any other text was set through QLabel.
    if (inSentence ? text() != shown.sentence().arg(name) : text() != name) {
        // Set through a QLabel pointer: the name alone.
        name = text();
        shown.setSentence(QString());
    }
    shown.measure(name, font(), textRect().size(), wordWrap());
    if (toolTip() != shown.toolTip()) {
        setToolTip(shown.toolTip());
    }
}

QSize ElidedLabel::sizeHint() const
{
    // Wrapping or rich text is not drawn on one line here, so QLabel's own hint holds.
    if (wordWrap() || textFormat() == Qt::RichText) {
        return QLabel::sizeHint();
    }
    // The whole text on one line, as it is drawn.
    const_cast<ElidedLabel*>(this)->refresh();
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    const int edges = 2 * margin();
    return QSize(metrics.horizontalAdvance(shown.wholeLine()) + m.left() + m.right() + edges,
                 metrics.height() + m.top() + m.bottom() + edges);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    refresh();
    if (textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    // As QLabel draws plain text: in the text's own direction, whatever the
    // widget's, so that a right-to-left name ends, with its "…", on the left.
    const Qt::LayoutDirection direction = shown.direction();
    // Word wrap is cleared because the lines are already broken; drawnText joins them with '\n'.
    const int flags =
        (QStyle::visualAlignment(direction, alignment()) & ~Qt::TextWordWrap) |
        (direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    style()->drawItemText(&painter, textRect(), flags, palette(), isEnabled(), shown.drawnText(),
                          foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        refresh();
    }
}
