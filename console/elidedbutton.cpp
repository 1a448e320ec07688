#include "console/elidedbutton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// A right-to-left mark after the ellipsis: the button lays its text out
// left to right, which would put a right-to-left name's "…" beside the start
// of the name; the mark keeps it at the name's own end.
constexpr QChar RIGHT_TO_LEFT_MARK(0x200F);

QString doubledAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A button text as it shows: "&&" is an '&', a single '&' marks a shortcut
// and is not shown.
QString withoutMnemonics(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        } else if (text.at(i) == QLatin1Char('&')) {
            continue;
        }
        plain.append(text.at(i));
    }
    return plain;
}

} // namespace

ElidedButton::ElidedButton(QWidget* parent) : QPushButton(parent) {}

void ElidedButton::setName(const QString& name)
{
    setText(doubledAmpersands(name));
    refresh();
}

QString ElidedButton::name() const
{
    return withoutMnemonics(text());
}

QString ElidedButton::shownName() const
{
    const_cast<ElidedButton*>(this)->refresh();
    return shown;
}

bool ElidedButton::isElided() const
{
    const_cast<ElidedButton*>(this)->refresh();
    return elided;
}

int ElidedButton::textRoom() const
{
    // Where the style draws the label: inside the frame and the padding.
    QStyleOptionButton option;
    initStyleOption(&option);
    int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    if (!icon().isNull()) {
        room -= iconSize().width() + 4;
    }
    return std::max(1, room);
}

void ElidedButton::refresh()
{
    const QString fontKey = font().key();
    if (text() == measuredText && size() == measuredSize && fontKey == measuredFont) {
        return;
    }
    measuredText = text();
    measuredSize = size();
    measuredFont = fontKey;

    const QString whole = name();
    const QFontMetrics metrics(font());
    const int room = textRoom();
    elided = metrics.horizontalAdvance(whole) > room;
    shown = elided ? metrics.elidedText(whole, Qt::ElideRight, room) : whole;
    setToolTip(elided ? whole : QString());
}

void ElidedButton::paintEvent(QPaintEvent* event)
{
    refresh();
    if (!elided) {
        QPushButton::paintEvent(event);
        return;
    }
    // As the button draws itself, with the elided name as its label.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = doubledAmpersands(shown);
    if (name().isRightToLeft()) {
        option.text.append(RIGHT_TO_LEFT_MARK);
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}

void ElidedButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    refresh();
}

void ElidedButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        refresh();
    }
}
