#include "console/elidedlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

void ElidedLabel::setText(const QString& text)
{
    name = text;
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

int ElidedLabel::extraWidth() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int ElidedLabel::extraHeight() const
{
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

void ElidedLabel::refresh()
{
    const bool inSentence = !shown.sentence().isEmpty();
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
    if (wordWrap() || textFormat() == Qt::RichText) {
        return QLabel::sizeHint();
    }
    // The whole text on one line, as it is drawn.
    const_cast<ElidedLabel*>(this)->refresh();
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(shown.wholeLine()) + extraWidth(),
                 metrics.height() + extraHeight());
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (wordWrap() || textFormat() == Qt::RichText) {
        return QLabel::minimumSizeHint();
    }
    const QSize whole = sizeHint();
    return QSize(std::min(whole.width(), shown.leastWidth(font()) + extraWidth()), whole.height());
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
