/*
 * Supplies the geometry shared by the generator's pictures. personPath and speakerPath are drawn
 * on fixed design grids and mapped into any box; gearPath and drawArcs build outlines from polar
 * angles; drawEmblem paints the logo disc; brandFont and textPath turn words into filled outlines.
 * The functions that paint save and restore the painter, so callers keep their pen and brush.
 */
#include "shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>
#include <QtMath>

QPen roundPen(QColor colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Maps a path drawn on a design grid of `gridWidth` x `gridHeight` into `box`.
static QPainterPath fitted(const QPainterPath& path, qreal gridWidth, qreal gridHeight,
                           const QRectF& box)
{
    // Translating and then scaling scales a point first and moves it afterwards, so the grid's (0,
    // 0) lands on the box's top left. For a 40 x 50 grid in QRectF(2, 3, 17.6, 22) the factor is
    // 0.44, and (20, 13.5) maps to (10.8, 8.94).
    QTransform t;
    t.translate(box.x(), box.y());
    t.scale(box.width() / gridWidth, box.height() / gridHeight);
    return t.map(path);
}

QPainterPath personPath(const QRectF& box)
{
    QPainterPath path;
    // On the 40 x 50 grid, the head, of radius 8.8 centred at (20, 13.5), sits above the
    // shoulders, which start at y 26 and reach down to 49.
    path.addEllipse(QPointF(20, 13.5), 8.8, 8.8);
    QPainterPath body;
    body.moveTo(3.5, 49);
    body.lineTo(3.5, 38);
    body.cubicTo(3.5, 30.5, 10, 26, 17, 26);
    body.lineTo(23, 26);
    body.cubicTo(30, 26, 36.5, 30.5, 36.5, 38);
    body.lineTo(36.5, 49);
    body.closeSubpath();
    path.addPath(body);
    path.setFillRule(Qt::WindingFill);
    return fitted(path, 40, 50, box);
}

QPainterPath speakerPath(const QRectF& box)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 3.6, 3.4, 4.8), 0.6, 0.6);
    QPainterPath cone;
    cone.moveTo(3.0, 3.6);
    cone.lineTo(8.6, 0);
    cone.lineTo(8.6, 12);
    cone.lineTo(3.0, 8.4);
    cone.closeSubpath();
    path.addPath(cone);
    path.setFillRule(Qt::WindingFill);
    // The box (x 0 to 3.4) and the cone (from x 3.0) overlap, and simplified() merges them into
    // one outline before mapping.
    return fitted(path.simplified(), 10, 12, box);
}

void drawArcs(QPainter& p, QPointF centre, std::initializer_list<qreal> radii, qreal spanDegrees,
              qreal directionDegrees, const QPen& pen)
{
    p.save();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (qreal r : radii) {
        const QRectF rect(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        QPainterPath arc;
        // The arc is centred on the direction: a span of 80 at direction 0 runs from -40 to +40
        // degrees, with 0 at three o'clock and angles going counter-clockwise.
        arc.arcMoveTo(rect, directionDegrees - spanDegrees / 2);
        arc.arcTo(rect, directionDegrees - spanDegrees / 2, spanDegrees);
        p.drawPath(arc);
    }
    p.restore();
}

QPainterPath gearPath(QPointF centre, qreal outerRadius, qreal rootRadius, qreal holeRadius,
                      int teeth)
{
    // With 8 teeth, step is 45 and each tooth spans ±9 degrees at the tip and ±14.4 at the root.
    // Tooth 0 is centred at 90 degrees, at the top. The sine is subtracted because screen y grows
    // downward.
    const qreal step = 360.0 / teeth;
    const qreal tipHalf = step * 0.2;
    const qreal rootHalf = step * 0.32;
    auto at = [&](qreal degrees, qreal radius) {
        const qreal a = qDegreesToRadians(degrees);
        return QPointF(centre.x() + radius * qCos(a), centre.y() - radius * qSin(a));
    };
    QPainterPath path;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = 90 + i * step;
        const QPointF first = at(a - rootHalf, rootRadius);
        if (i == 0) {
            path.moveTo(first);
        } else {
            path.lineTo(first);
        }
        path.lineTo(at(a - tipHalf, outerRadius));
        path.lineTo(at(a + tipHalf, outerRadius));
        path.lineTo(at(a + rootHalf, rootRadius));
    }
    path.closeSubpath();
    path.addEllipse(centre, holeRadius, holeRadius);
    // Odd-even filling leaves the centre ellipse as a hole.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

void drawEmblem(QPainter& p, QPointF centre, qreal radius)
{
    p.save();
    QRadialGradient disc(centre.x() - radius * 0.35, centre.y() - radius * 0.4, radius * 1.6);
    disc.setColorAt(0, QColor(0x4a, 0xa8, 0xf0));
    disc.setColorAt(1, QColor(0x1a, 0x6c, 0xb4));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(centre, radius, radius);

    // Five bars of an equaliser: the lab's sound, the stations' levels.
    constexpr qreal heights[] = {0.42, 0.86, 1.18, 0.74, 0.34};
    // With radius 19, bars are 3.23 wide at a pitch of 5.13, centred on the disc. The tallest is
    // 1.18 * 19, about 22.4.
    const qreal barWidth = radius * 0.17;
    const qreal pitch = radius * 0.27;
    p.setBrush(Qt::white);
    for (int i = 0; i < 5; ++i) {
        const qreal x = centre.x() + (i - 2) * pitch;
        const qreal h = radius * heights[i];
        p.drawRoundedRect(QRectF(x - barWidth / 2, centre.y() - h / 2, barWidth, h), barWidth / 2,
                          barWidth / 2);
    }
    p.restore();
}

QFont brandFont(qreal pixelSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Font merging is turned off so that no glyph is taken from a font other than the loaded one.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoFontMerging));
    return font;
}

QPainterPath textPath(const QString& text, const QFont& font, QPointF origin, bool centred)
{
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    // addText places the text's baseline at y 0. When centred, the text is shifted left by its
    // bounding box's centre, so origin.x is its horizontal middle while origin.y remains the
    // baseline.
    const qreal dx = centred ? -path.boundingRect().center().x() : 0;
    return QTransform::fromTranslate(origin.x() + dx, origin.y()).map(path);
}
