#include "console/elidedlineedit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// What a line edit keeps free inside its contents, left and right, and above
// and below the text.
constexpr int HORIZONTAL_MARGIN = 2;
constexpr int VERTICAL_MARGIN = 1;

} // namespace

ElidedLineEdit::ElidedLineEdit(QWidget* parent) : QLineEdit(parent) {}

QString ElidedLineEdit::shownText() const
{
    const_cast<ElidedLineEdit*>(this)->refresh();
    return editing ? text() : shown.lines().value(0);
}

bool ElidedLineEdit::isElided() const
{
    const_cast<ElidedLineEdit*>(this)->refresh();
    return echoMode() == QLineEdit::Normal && !editing && shown.isElided();
}

bool ElidedLineEdit::drawsName() const
{
    return echoMode() == QLineEdit::Normal && !editing &&
           (shown.isElided() || shown.lines().value(0) != text());
}

QRect ElidedLineEdit::textArea() const
{
    // Where the line edit draws its text.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.marginsRemoved(textMargins())
        .adjusted(HORIZONTAL_MARGIN, VERTICAL_MARGIN, -HORIZONTAL_MARGIN, -VERTICAL_MARGIN);
}

void ElidedLineEdit::refresh()
{
    editing = hasFocus();
    // As the line edit itself reckons whether its text fits: one pixel is
    // kept for the cursor.
    const QRect area = textArea();
    shown.measure(text(), font(), QSize(area.width() - 1, area.height()));
    const QString tip = echoMode() == QLineEdit::Normal && !editing ? shown.toolTip() : QString();
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}

void ElidedLineEdit::paintEvent(QPaintEvent* event)
{
    refresh();
    // The line edit paints itself first also when the name is drawn over it:
    // so it keeps where its text stands, and a click places the cursor where
    // the teacher sees the letter.
    QLineEdit::paintEvent(event);
    if (!drawsName()) {
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    // As the line edit lays a text out: in the text's own direction, so that
    // a right-to-left name stands on the right and its "…" on the left.
    const Qt::LayoutDirection direction = shown.direction();
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(direction, alignment()) & Qt::AlignHorizontal_Mask;
    const int flags =
        int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine |
        (direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(textArea(), flags, shown.drawnText());
}

void ElidedLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A name as it was set shows from its start: a selection of all of it
    // stays, with the cursor at the start.
    if (!isModified() && event->reason() != Qt::PopupFocusReason) {
        const int length = text().size();
        if (hasSelectedText() && selectedText() == text()) {
            setSelection(length, -length);
        } else {
            setCursorPosition(0);
        }
    }
    refresh();
    update();
}

void ElidedLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) {
        // Laid out from its start again, as the elided name is drawn.
        setCursorPosition(0);
    }
    refresh();
    update();
}

void ElidedLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    refresh();
}

void ElidedLineEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        refresh();
    }
}
