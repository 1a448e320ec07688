/*
 * Paints the login background onto a fixed 1024 x 768 area in layers, each drawn over the ones
 * before. The layers are a dark vertical gradient with a blue glow, five faint sine waves, a row
 * of translucent keys, the emblem with its shadow, and then the title and subtitle. Every position
 * is taken from kWidth, kHeight and kEmblemY, so the painter's device needs at least that size, or
 * the rest is clipped. drawSplash is the only entry point; the three static helpers only make
 * sense in the order it calls them.
 */
#include "splash.h"

#include "shapes.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

constexpr qreal kWidth = 1024;
constexpr qreal kHeight = 768;
// Vertical centre of the emblem and the line the waves swing around; the glow, title and subtitle
// are placed below it, so changing it moves the whole upper group.
constexpr qreal kEmblemY = 128;

static void drawGround(QPainter& p)
{
    QLinearGradient ground(0, 0, 0, kHeight);
    ground.setColorAt(0, QColor(18, 27, 40));
    ground.setColorAt(0.45, QColor(30, 42, 58));
    ground.setColorAt(1, QColor(46, 56, 70));
    p.fillRect(QRectF(0, 0, kWidth, kHeight), ground);

    // Centred 40 px below the emblem with radius 460, so the glow spans 920 of the 1024 px width
    // before fading fully out.
    QRadialGradient glow(kWidth / 2, kEmblemY + 40, 460);
    glow.setColorAt(0, QColor(39, 140, 220, 96));
    glow.setColorAt(0.55, QColor(39, 140, 220, 28));
    glow.setColorAt(1, QColor(39, 140, 220, 0));
    p.fillRect(QRectF(0, 0, kWidth, kHeight), glow);
}

// Sound waves running across the picture behind the emblem, fading out
// towards both edges.
static void drawWaves(QPainter& p)
{
    struct Wave {
        qreal amplitude, wavelength, phase, width;
        int alpha;
    };
    // Fields are amplitude and wavelength in px, phase in radians, pen width, and the alpha (0 to
    // 255) of the fade's middle plateau.
    constexpr Wave waves[] = {
        {34, 260, 0.0, 2.2, 70}, {22, 180, 1.3, 1.6, 55}, {46, 340, 2.4, 1.4, 40},
        {14, 120, 3.7, 1.2, 50}, {28, 220, 4.9, 1.0, 35},
    };
    p.save();
    p.setBrush(Qt::NoBrush);
    for (const Wave& w : waves) {
        QPainterPath path;
        // Sampling every 2 px with <= gives 513 points, the last one exactly on the right edge.
        for (int x = 0; x <= int(kWidth); x += 2) {
            // Zero at both edges and 1 in the middle; at x = 256, sin(pi/4) = 0.707 raised to 1.6
            // gives about 0.574, so the first wave swings about 19.5 px there.
            const qreal envelope = qPow(qSin(M_PI * x / kWidth), 1.6);
            const qreal y =
                kEmblemY + w.amplitude * envelope * qSin(2 * M_PI * x / w.wavelength + w.phase);
            if (x == 0) {
                path.moveTo(x, y);
            } else {
                path.lineTo(x, y);
            }
        }
        // Fade the line out towards the edges, where the waves flatten.
        QLinearGradient fade(0, 0, kWidth, 0);
        fade.setColorAt(0, QColor(150, 200, 245, 0));
        fade.setColorAt(0.3, QColor(150, 200, 245, w.alpha));
        fade.setColorAt(0.7, QColor(150, 200, 245, w.alpha));
        fade.setColorAt(1, QColor(150, 200, 245, 0));
        // The gradient sits on the pen's brush, so the stroke itself fades; it is full strength
        // only between 30% and 70% of the width.
        p.setPen(QPen(QBrush(fade), w.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    p.restore();
}

// A faint row of keyboard keys along the bottom edge.
static void drawKeys(QPainter& p)
{
    p.save();
    constexpr qreal keyWidth = 32;
    constexpr qreal top = kHeight - 64;
    p.setPen(QPen(QColor(255, 255, 255, 22), 1.0));
    p.setBrush(QColor(255, 255, 255, 10));
    // With 32 px keys this draws 32 outlined white keys across the 1024 px width.
    for (int k = 0; k * keyWidth < kWidth; ++k) {
        p.drawRect(QRectF(k * keyWidth, top, keyWidth, 64));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 12, 18, 90));
    for (int k = 0; k * keyWidth < kWidth; ++k) {
        // Skipping degrees 2 and 6 of each seven leaves dark keys in groups of two and three; each
        // is 20 px wide, centred on the line between key k and key k + 1.
        const int degree = k % 7;
        if (degree == 2 || degree == 6) {
            continue;
        }
        p.drawRect(QRectF((k + 1) * keyWidth - 10, top, 20, 38));
    }
    p.restore();
}

void drawSplash(QPainter& p)
{
    drawGround(p);
    drawWaves(p);
    drawKeys(p);

    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The shadow disc is 2 px wider than the emblem's radius of 58 and sits 4 px lower, so it
    // shows as a thin rim, mostly underneath.
    p.drawEllipse(QPointF(kWidth / 2, kEmblemY + 4), 60, 60);
    p.restore();
    drawEmblem(p, QPointF(kWidth / 2, kEmblemY), 58);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    const QFont title = brandFont(62, true);
    // The dark copy is offset by (2, 2) and drawn first, so the white title drawn next covers all
    // of it except that offset edge.
    p.drawPath(textPath(QStringLiteral("Zelvor Ondrel"), title,
                        QPointF(kWidth / 2 + 2, kEmblemY + 138), true));
    p.setBrush(Qt::white);
    p.drawPath(textPath(QStringLiteral("Zelvor Ondrel"), title, QPointF(kWidth / 2, kEmblemY + 136),
                        true));
    p.setBrush(QColor(176, 204, 230));
    p.drawPath(textPath(QStringLiteral("Classroom music and language lab"), brandFont(23, false),
                        QPointF(kWidth / 2, kEmblemY + 176), true));
}
