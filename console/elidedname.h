#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

// What a widget draws of a name that comes from outside (a teacher's, a
// class's, a preset's, a student's): the name on one line (a line break or
// other control character as a space), whole where it fits the room, else
// elided with "…" at its logical end; where the widget wraps words, on as
// many lines as the room holds, the last one elided. A name may stand in a
// sentence ("Select a class for %1."), which is then drawn whole with only
// the name elided. The name is drawn in its own direction, that of its first
// strong letter. Measured again only when the name, the sentence, the font or
// the room changed; the one piece behind every name widget.
class ElidedName {
public:
    // "%1" stands for the name; an empty sentence is the name alone.
    void setSentence(const QString& sentence);
    QString sentence() const { return frame; }

    // Measures the name for `room` (the pixels the widget draws its text in)
    // where anything changed since the last time.
    void measure(const QString& name, const QFont& font, const QSize& room, bool wrap = false);

    // The lines drawn, as they read (the sentence with the name as shown).
    const QStringList& lines() const { return shownLines; }
    bool isElided() const { return elided; }
    // The whole name while it is elided, else nothing: the widget's tooltip.
    QString toolTip() const { return elided ? wholeName : QString(); }
    // The direction the lines are laid out in: the name's own, or in a
    // sentence the sentence's.
    Qt::LayoutDirection direction() const { return paragraph; }
    // The lines as they are drawn, whatever direction the widget lays its
    // text out in: a name in a sentence, or on a widget that lays out left to
    // right (a button), is embedded in its own direction.
    QString drawnText(bool embedAlways = false) const;
    // The whole text on one line: the sentence with the whole name.
    QString wholeLine() const;

private:
    QString embedded(const QString& shownName) const;

    QString frame;
    // What was measured.
    QString measuredName;
    QString measuredFont;
    QString measuredFrame;
    QSize measuredRoom;
    bool measuredWrap = false;
    bool measuredOnce = false;

    QString wholeName;
    QString oneLine;
    QString shownName;
    QStringList shownLines;
    bool elided = false;
    Qt::LayoutDirection nameDirection = Qt::LeftToRight;
    Qt::LayoutDirection paragraph = Qt::LeftToRight;
};
