#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

// Colours shared by the pictures. The "off" glyphs sit on the light grey
// (#dedede) title bar and footer; "on" glyphs take the blue the footer uses
// for checked buttons; dialog glyphs take the dialogs' button blue.
constexpr QRgb kInk = 0xff3a3a3a;
constexpr QRgb kFooterInk = 0xff303030;
constexpr QRgb kOnBlue = 0xff278cdc;
constexpr QRgb kDialogBlue = 0xff006dd6;
constexpr QRgb kPersonGrey = 0xff6a6b6c;
constexpr QRgb kTileBorder = 0xff585858;
constexpr QRgb kAlertRed = 0xffc8252c;

// A round-capped, round-joined pen.
QPen roundPen(QColor colour, qreal width);

// Head-and-shoulders silhouette fitted into `box` (designed on a 40 x 50 grid).
QPainterPath personPath(const QRectF& box);

// Loudspeaker (box and cone) fitted into `box` (designed on a 10 x 12 grid).
QPainterPath speakerPath(const QRectF& box);

// Concentric arcs around `centre`, `spanDegrees` wide and centred on the
// direction `directionDegrees` (0 = right, counter-clockwise positive).
void drawArcs(QPainter& p, QPointF centre, std::initializer_list<qreal> radii, qreal spanDegrees,
              qreal directionDegrees, const QPen& pen);

// Gear wheel with `teeth` teeth and a round hole in the middle.
QPainterPath gearPath(QPointF centre, qreal outerRadius, qreal rootRadius, qreal holeRadius,
                      int teeth);

// The emblem of the logo: a disc with an equaliser of five bars.
void drawEmblem(QPainter& p, QPointF centre, qreal radius);

// The brand typeface (Liberation Sans, loaded from its font files by main()).
QFont brandFont(qreal pixelSize, bool bold);

// Outline of `text` in `font` with its baseline starting at `origin`;
// `centred` puts the middle of the text at origin.x() instead.
QPainterPath textPath(const QString& text, const QFont& font, QPointF origin, bool centred = false);
