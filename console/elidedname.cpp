#include "console/elidedname.h"

#include "console/onelinename.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace {

constexpr QChar ELLIPSIS(0x2026);
constexpr QChar LEFT_TO_RIGHT_EMBEDDING(0x202A);
constexpr QChar RIGHT_TO_LEFT_EMBEDDING(0x202B);
constexpr QChar POP_DIRECTIONAL_FORMATTING(0x202C);

// The text laid out in lines of at most `width` pixels, as a word-wrapping
// label breaks it; the lines' widths too, since a word wider than the label
// is not broken.
struct Wrapped {
    QStringList lines;
    qreal height = 0;
    qreal widest = 0;
};

Wrapped wrapped(const QString& text, const QFont& font, int width)
{
    Wrapped result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setLeadingIncluded(true);
        result.lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        result.height += line.height();
        result.widest = std::max(result.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return result;
}

Qt::LayoutDirection directionOf(const QString& text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace

void ElidedName::setSentence(const QString& sentence)
{
    frame = sentence;
}

QString ElidedName::wholeLine() const
{
    return frame.isEmpty() ? oneLine : frame.arg(oneLine);
}

QString ElidedName::embedded(const QString& name) const
{
    return (nameDirection == Qt::RightToLeft ? RIGHT_TO_LEFT_EMBEDDING : LEFT_TO_RIGHT_EMBEDDING) +
           name + POP_DIRECTIONAL_FORMATTING;
}

QString ElidedName::drawnText(bool embedAlways) const
{
    if (!frame.isEmpty()) {
        return frame.arg(embedded(shownName));
    }
    const QString text = shownLines.join(QLatin1Char('\n'));
    return embedAlways ? embedded(text) : text;
}

void ElidedName::measure(const QString& name, const QFont& font, const QSize& room, bool wrap)
{
    const QString fontKey = font.key();
    if (measuredOnce && name == measuredName && fontKey == measuredFont && frame == measuredFrame &&
        room == measuredRoom && wrap == measuredWrap) {
        return;
    }
    measuredOnce = true;
    measuredName = name;
    measuredFont = fontKey;
    measuredFrame = frame;
    measuredRoom = room;
    measuredWrap = wrap;

    wholeName = name;
    oneLine = oneLineName(name);
    nameDirection = directionOf(oneLine);
    paragraph = frame.isEmpty() ? nameDirection : directionOf(frame.arg(QString()));

    const QFontMetrics metrics(font);
    const int width = std::max(1, room.width());
    if (!wrap || !frame.isEmpty()) {
        QString line = wholeLine();
        elided = metrics.horizontalAdvance(line) > width;
        shownName = oneLine;
        if (elided) {
            // The sentence stays whole; the name has the rest of the room,
            // less what the sentence's letters gain or lose beside it.
            int nameRoom =
                width - (frame.isEmpty() ? 0 : metrics.horizontalAdvance(frame.arg(QString())));
            const int step = std::max(1, metrics.horizontalAdvance(ELLIPSIS) / 4);
            do {
                shownName = metrics.elidedText(oneLine, Qt::ElideRight, std::max(0, nameRoom));
                line = frame.isEmpty() ? shownName : frame.arg(shownName);
                nameRoom -= step;
            } while (metrics.horizontalAdvance(line) > width && nameRoom > 0);
        }
        shownLines = QStringList{line};
        return;
    }

    const Wrapped asLabel = wrapped(oneLine, font, width);
    elided = asLabel.widest > width || asLabel.height > room.height();
    if (!elided) {
        shownLines = asLabel.lines;
    } else {
        // As many lines as the label holds, each cut to its width (a word
        // wider than the label is elided too); the last one takes the rest
        // of the name.
        const int holds = std::max(1, room.height() / std::max(1, metrics.lineSpacing()));
        shownLines.clear();
        for (int i = 0; i < holds - 1 && i < asLabel.lines.size(); ++i) {
            shownLines.append(metrics.elidedText(asLabel.lines.at(i), Qt::ElideRight, width));
        }
        const QString rest = asLabel.lines.mid(holds - 1).join(QLatin1Char(' '));
        if (!rest.isEmpty()) {
            shownLines.append(metrics.elidedText(rest, Qt::ElideRight, width));
        }
    }
    shownName = shownLines.join(QLatin1Char(' '));
}
