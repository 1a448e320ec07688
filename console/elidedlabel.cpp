#include "console/elidedlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace {

// The text laid out in lines of at most `width` pixels, as a word-wrapping
// label breaks it; the lines' widths too, since a word wider than the label
// is not broken.
struct Wrapped {
    QStringList lines;
    qreal height = 0;
    qreal widest = 0;
};

Wrapped wrap(const QString& text, const QFont& font, int width, QTextOption::WrapMode mode)
{
    Wrapped wrapped;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setLeadingIncluded(true);
        wrapped.lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        wrapped.height += line.height();
        wrapped.widest = std::max(wrapped.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return wrapped;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    refresh();
}

QStringList ElidedLabel::shownLines() const
{
    const_cast<ElidedLabel*>(this)->refresh();
    return lines;
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

void ElidedLabel::refresh()
{
    const QRect rect = textRect();
    const QString fontKey = font().key();
    if (text() == measuredText && rect.size() == measuredSize && fontKey == measuredFont) {
        return;
    }
    measuredText = text();
    measuredSize = rect.size();
    measuredFont = fontKey;

    const QFontMetrics metrics(font());
    const QString whole = text();
    const int width = std::max(1, rect.width());
    bool fits = true;
    if (!wordWrap()) {
        fits = metrics.horizontalAdvance(whole) <= width;
        lines = QStringList{fits ? whole : metrics.elidedText(whole, Qt::ElideRight, width)};
    } else {
        const Wrapped asLabel = wrap(whole, font(), width, QTextOption::WordWrap);
        fits = asLabel.widest <= width && asLabel.height <= rect.height();
        if (fits) {
            lines = asLabel.lines;
        } else {
            // As many lines as the label holds, each cut to its width (a
            // word wider than the label is elided too); the last one takes
            // the rest of the name.
            const int room = std::max(1, rect.height() / std::max(1, metrics.lineSpacing()));
            lines.clear();
            for (int i = 0; i < room - 1 && i < asLabel.lines.size(); ++i) {
                lines.append(metrics.elidedText(asLabel.lines.at(i), Qt::ElideRight, width));
            }
            const QString rest = asLabel.lines.mid(room - 1).join(QLatin1Char(' '));
            if (!rest.isEmpty()) {
                lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            }
        }
    }
    elided = !fits;
    setToolTip(elided ? whole : QString());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    refresh();
    if (!elided || textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    // As QLabel draws plain text: in the text's own direction, whatever the
    // widget's, so that a right-to-left name ends, with its "…", on the left.
    const Qt::LayoutDirection direction =
        text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        (QStyle::visualAlignment(direction, alignment()) & ~Qt::TextWordWrap) |
        (direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    style()->drawItemText(&painter, textRect(), flags, palette(), isEnabled(),
                          lines.join(QLatin1Char('\n')), foregroundRole());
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
