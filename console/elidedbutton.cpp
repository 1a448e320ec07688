#include "console/elidedbutton.h"

#include "console/onelinename.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr QChar ELLIPSIS(0x2026);
// What a button keeps between its icon and its text.
constexpr int ICON_SPACING = 4;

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
    givenName = name;
    setText(doubledAmpersands(oneLineName(name)));
    refresh();
}

QString ElidedButton::name() const
{
    if (text() == doubledAmpersands(oneLineName(givenName))) {
        return givenName;
    }
    // A text set as a button's text.
    return withoutMnemonics(text());
}

QString ElidedButton::shownName() const
{
    const_cast<ElidedButton*>(this)->refresh();
    return shown.lines().value(0);
}

bool ElidedButton::isElided() const
{
    const_cast<ElidedButton*>(this)->refresh();
    return shown.isElided();
}

int ElidedButton::textRoom() const
{
    // Where the style draws the label: inside the frame and the padding.
    QStyleOptionButton option;
    initStyleOption(&option);
    int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    if (!icon().isNull()) {
        room -= iconSize().width() + ICON_SPACING;
    }
    return std::max(1, room);
}

void ElidedButton::refresh()
{
    shown.measure(name(), font(), QSize(textRoom(), height()));
    if (toolTip() != shown.toolTip()) {
        setToolTip(shown.toolTip());
    }
}

void ElidedButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    refresh();
    // As the button draws itself, with the name as shown for its label. The
    // button lays its text out left to right, which would put a
    // right-to-left name's start on the left: the name is embedded in its
    // own direction.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = doubledAmpersands(shown.drawnText(true));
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
