/*
 * Draws each picture of the resource catalogue with QPainter and lists them in pictureCatalogue as
 * PictureSpec entries whose draw callbacks wrap the static drawing functions with a colour or a
 * variant flag. Every drawing function works in the picture's logical pixel grid, and the caller
 * scales the painter for the scale-2 render, so no coordinate here depends on the scale. Shared
 * outlines (person, speaker, arcs, gear, emblem, text) come from shapes.h. Several icons punch
 * gaps with CompositionMode_Clear, which leaves transparent pixels in the premultiplied ARGB
 * images that main renders PNG files into. twinFileName names the scale-2 file.
 */
#include "picturespec.h"
#include "shapes.h"
#include "splash.h"

#include <QLinearGradient>
#include <QRadialGradient>

QString twinFileName(const QString& fileName)
{
    // The suffix goes before the last dot, or at the end when there is no dot: "omit.png" has its
    // dot at 4 and gives "omit" + "@2x" + ".png"; "readme" gives at = 6 and "readme@2x".
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const int at = dot < 0 ? fileName.size() : dot;
    return fileName.left(at) + QStringLiteral("@2x") + fileName.mid(at);
}

// --- Station tile pictures -------------------------------------------------

static void drawHeadphones(QPainter& p, QColor colour, bool microphone)
{
    // The band is the upper half of a circle of radius 8.8 centred at (13, 13.2). It starts at 180
    // degrees (left) and sweeps -180, clockwise over the top, to the right side, so both ends fall
    // at y 13.2, inside the ear cups drawn next.
    p.setPen(roundPen(colour, 2.3));
    p.setBrush(Qt::NoBrush);
    QPainterPath band;
    const QRectF bandRect(4.2, 4.4, 17.6, 17.6);
    band.arcMoveTo(bandRect, 180);
    band.arcTo(bandRect, 180, -180);
    p.drawPath(band);

    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The two cups, 2.2 to 8.0 and 18.0 to 23.8, sit symmetrically about x 13, the band's centre.
    p.drawRoundedRect(QRectF(2.2, 12.2, 5.8, 9.4), 2.2, 2.2);
    p.drawRoundedRect(QRectF(18.0, 12.2, 5.8, 9.4), 2.2, 2.2);

    if (microphone) {
        p.setPen(roundPen(colour, 1.7));
        p.setBrush(Qt::NoBrush);
        QPainterPath boom;
        // The boom leaves the bottom of the left cup and curves to x 11.4. The capsule ellipse at
        // x 13.4 has a horizontal radius of 2.3, so its left edge at 11.1 covers the boom's end.
        boom.moveTo(5.0, 21.2);
        boom.quadTo(5.6, 24.6, 11.4, 24.3);
        p.drawPath(boom);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kOnBlue));
        p.drawEllipse(QPointF(13.4, 24.1), 2.3, 1.75);
    }
}

static void drawOmit(QPainter& p)
{
    // A "no entry" sign: the student is left out of the lecture.
    const QPointF c(13, 13);
    // The bar's ends lie 7 * sqrt(2), about 9.9, from the centre, just inside the ring's radius of
    // 10.2, so the stroke stays within the circle.
    p.setPen(roundPen(QColor(kAlertRed), 2.6));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(c, 10.2, 10.2);
    p.drawLine(QPointF(c.x() - 7.0, c.y() + 7.0), QPointF(c.x() + 7.0, c.y() - 7.0));
}

static void drawPerson(QPainter& p, QSizeF size, QColor colour)
{
    // personPath maps its 40 x 50 design grid onto the box from (0, 0) to size, so the person
    // fills the whole picture.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(personPath(QRectF(QPointF(0, 0), size)));
}

static void drawDeleteSplit(QPainter& p)
{
    // In the 31 x 32 picture the disc of radius 13.5 spans x 2 to 29 and y 2.5 to 29.5. The white
    // cross arms reach 5.5 along each axis, well inside it.
    const QPointF c(15.5, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kAlertRed));
    p.drawEllipse(c, 13.5, 13.5);
    p.setPen(roundPen(Qt::white, 2.8));
    p.drawLine(QPointF(c.x() - 5.5, c.y() - 5.5), QPointF(c.x() + 5.5, c.y() + 5.5));
    p.drawLine(QPointF(c.x() - 5.5, c.y() + 5.5), QPointF(c.x() + 5.5, c.y() - 5.5));
}

// --- Footer mode buttons (40 x 27) ------------------------------------------

static void drawLecture(QPainter& p, QColor colour)
{
    // The teacher speaking to the whole room.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The arcs are centred at x 19, just right of the person, and open to the right: a span of 80
    // around direction 0 runs from -40 to +40 degrees. The largest radius, 16, reaches x 35,
    // inside the 40-wide button.
    p.drawPath(personPath(QRectF(2, 3, 17.6, 22)));
    drawArcs(p, QPointF(19, 13.5), {6, 11, 16}, 80, 0, roundPen(colour, 2.0));
}

static void drawMusicPractice(QPainter& p, QColor colour)
{
    // Two beamed notes.
    p.setPen(Qt::NoPen);
    // Each head is drawn in its own translated and rotated coordinates. save() and restore() keep
    // that rotation off the stems and beam drawn after the loop.
    p.setBrush(colour);
    const QPointF heads[] = {QPointF(13, 21.2), QPointF(28, 19.2)};
    for (const QPointF& h : heads) {
        p.save();
        p.translate(h);
        p.rotate(-22);
        p.drawEllipse(QPointF(0, 0), 4.4, 3.1);
        p.restore();
    }
    // Stems stand 3.2 right of each head's centre, inside the head's 4.4 horizontal radius. Each
    // stem stops 0.5 above its head's centre, so the left stem runs from y 6.0 to 20.7 and the
    // right from 4.0 to 18.7.
    const qreal stemLeft = heads[0].x() + 3.2;
    const qreal stemRight = heads[1].x() + 3.2;
    p.drawRect(QRectF(stemLeft, 6.0, 1.9, heads[0].y() - 6.0 - 0.5));
    p.drawRect(QRectF(stemRight, 4.0, 1.9, heads[1].y() - 4.0 - 0.5));
    QPainterPath beam;
    // The beam is a parallelogram 4.4 high that falls 2 units from the left stem to the right
    // stem's outer edge. Each stem top (6.0 and 4.0) therefore lies inside it.
    beam.moveTo(stemLeft, 5.0);
    beam.lineTo(stemRight + 1.9, 3.0);
    beam.lineTo(stemRight + 1.9, 7.4);
    beam.lineTo(stemLeft, 9.4);
    beam.closeSubpath();
    p.drawPath(beam);
}

// A speech bubble: a box with round corners and a triangular tail from
// `tailStart` on its edge out to `tailTip` and back to `tailEnd`.
static QPainterPath bubblePath(const QRectF& box, QPointF tailStart, QPointF tailTip,
                               QPointF tailEnd)
{
    // Uniting box and tail makes one outline, so a stroked bubble shows no edge of the box across
    // the base of its tail.
    QPainterPath bubble;
    bubble.addRoundedRect(box, 4, 4);
    QPainterPath tail;
    tail.moveTo(tailStart);
    tail.lineTo(tailTip);
    tail.lineTo(tailEnd);
    tail.closeSubpath();
    return bubble.united(tail);
}

static void drawLanguagePractice(QPainter& p, QColor colour)
{
    // Two speech bubbles: a conversation, the first one with a letter.
    const QPainterPath back =
        bubblePath(QRectF(17, 8, 21, 14), QPointF(29, 21), QPointF(34.5, 25.5), QPointF(33.5, 21));
    // The back bubble is stroked, with two lines of text, before the front bubble so that the
    // clearing step below can erase whatever part of it lies under the front bubble.
    p.setPen(roundPen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(back);
    p.drawLine(QPointF(27, 13), QPointF(34, 13));
    p.drawLine(QPointF(27, 17), QPointF(32, 17));

    const QPainterPath front =
        bubblePath(QRectF(2, 2, 22, 15.5), QPointF(6, 16), QPointF(5.5, 22), QPointF(11.5, 16));
    // Clear a margin round the front bubble so the two stay apart.
    p.save();
    // The clear pen is 3.2 wide, so the cleared area reaches 1.6 beyond the front bubble's
    // outline. restore() returns to normal compositing before the fill.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(roundPen(Qt::black, 3.2));
    p.setBrush(Qt::black);
    p.drawPath(front);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(front);

    // The letter, two legs meeting at the top and a crossbar, is cut out of the filled front
    // bubble as transparent strokes 1.9 wide.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(roundPen(Qt::black, 1.9));
    QPainterPath letter;
    letter.moveTo(8.8, 14.2);
    letter.lineTo(13, 5.0);
    letter.lineTo(17.2, 14.2);
    letter.moveTo(10.4, 11.0);
    letter.lineTo(15.6, 11.0);
    p.setBrush(Qt::NoBrush);
    p.drawPath(letter);
    p.restore();
}

static void drawGroup(QPainter& p, QColor colour)
{
    // Three students: one in front, two behind.
    const QRectF front(11.6, 4.5, 16.8, 21);
    // The two back figures are filled first. The front figure, centred at x 20 (11.6 + 16.8 / 2),
    // then clears its outline widened by 1.5 and is filled, leaving a gap between it and them.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(personPath(QRectF(2.5, 3.5, 13.6, 17)));
    p.drawPath(personPath(QRectF(23.9, 3.5, 13.6, 17)));
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(roundPen(Qt::black, 3.0));
    p.setBrush(Qt::black);
    p.drawPath(personPath(front));
    p.restore();
    // The painter is back to no pen and the colour brush after restore(), so this fills the front
    // figure with no outline.
    p.drawPath(personPath(front));
}

static void drawKeyboard(QPainter& p, QColor colour)
{
    // A lab keyboard: control strip, seven white keys and five black keys.
    const QRectF body(2, 4, 36, 20);
    p.setPen(roundPen(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The control strip is 4.2 high. The key dividers below start at top + 4 and overlap it
    // slightly, so no unpainted seam shows between them.
    p.drawRect(QRectF(body.left(), body.top(), body.width(), 4.2));
    // Seven keys share the 36-unit width, each about 5.14 wide. The first divider is at x 2 + 5.14
    // = 7.14.
    const qreal keyWidth = body.width() / 7;
    p.setPen(QPen(colour, 1.1));
    for (int k = 1; k < 7; ++k) {
        const qreal x = body.left() + k * keyWidth;
        p.drawLine(QPointF(x, body.top() + 4), QPointF(x, body.bottom()));
    }
    p.setPen(Qt::NoPen);
    // Black keys are 3.4 wide and centred on the dividers, with divider 3 skipped. For k = 1 the
    // key runs from x 5.44 to 8.84, from just under the strip down 10.5.
    for (int k : {1, 2, 4, 5, 6}) {
        const qreal x = body.left() + k * keyWidth;
        p.drawRect(QRectF(x - 1.7, body.top() + 4, 3.4, 10.5));
    }
}

static void drawAllCall(QPainter& p, QColor colour)
{
    // A microphone on its stand: the teacher talks to everybody.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // A corner radius of 4 on an 8-wide body gives fully round ends, a capsule. Its grille lines
    // are then cleared to transparency.
    p.drawRoundedRect(QRectF(6.5, 1.5, 8, 14), 4, 4);
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 0.9));
    for (qreal y : {5.5, 8.5, 11.5}) {
        p.drawLine(QPointF(8.6, y), QPointF(12.4, y));
    }
    p.restore();
    p.setPen(roundPen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    QPainterPath holder;
    const QRectF holderRect(3.5, 4.5, 14, 14);
    // Starting at 180 degrees and sweeping +180 counter-clockwise runs under the capsule: a U of
    // radius 7 centred at (10.5, 11.5). Its bottom at y 18.5 is where the stand begins.
    holder.arcMoveTo(holderRect, 180);
    holder.arcTo(holderRect, 180, 180);
    p.drawPath(holder);
    p.drawLine(QPointF(10.5, 18.5), QPointF(10.5, 24.5));
    p.setPen(roundPen(colour, 2.4));
    p.drawLine(QPointF(5.5, 26.5), QPointF(15.5, 26.5));
}

// --- Title bar (25 x 25) ----------------------------------------------------

static void drawSpeaker(QPainter& p, QColor colour, int waves)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(speakerPath(QRectF(2, 6.5, 10, 12)));
    // The waves are cumulative: waves = 3 draws radii 4.5, 8.0 and 11.5, each spanning 90 degrees
    // to the right of (11, 12.5). The outermost reaches x 22.5 of the 25-wide picture.
    if (waves >= 1) {
        drawArcs(p, QPointF(11, 12.5), {4.5}, 90, 0, roundPen(colour, 1.9));
    }
    if (waves >= 2) {
        drawArcs(p, QPointF(11, 12.5), {8.0}, 90, 0, roundPen(colour, 1.9));
    }
    if (waves >= 3) {
        drawArcs(p, QPointF(11, 12.5), {11.5}, 90, 0, roundPen(colour, 1.9));
    }
}

static void drawTeacherClasses(QPainter& p)
{
    // The teacher and a list of classes.
    const QColor colour(kInk);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The person takes the left half and three list lines sit to its right. The final bar runs
    // under both, across 0.8 to 24.2.
    p.drawPath(personPath(QRectF(0.8, 3.5, 13.6, 17)));
    p.setPen(roundPen(colour, 2.2));
    for (qreal y : {7.5, 12.5, 17.5}) {
        p.drawLine(QPointF(17.5, y), QPointF(23.5, y));
    }
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(0.8, 21.8, 23.4, 1.6));
}

static void drawGear(QPainter& p, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // With 8 teeth, the outer radius of 11.6 around (12.5, 12.5) leaves 0.9 of margin on each
    // side, and the hole of radius 3.6 stays transparent.
    p.drawPath(gearPath(QPointF(12.5, 12.5), 11.6, 8.4, 3.6, 8));
}

static void drawLogo(QPainter& p)
{
    // The emblem disc spans y 3 to 41 of the 44-pixel height. Both words start at x 47, right of
    // it, and the y values are baselines, 20 for the first line and 39.5 for the second.
    drawEmblem(p, QPointF(22, 22), 19);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2b, 0x2b, 0x2b));
    p.drawPath(textPath(QStringLiteral("Zelvor"), brandFont(19, true), QPointF(47, 20)));
    p.setBrush(QColor(kOnBlue));
    p.drawPath(textPath(QStringLiteral("Ondrel"), brandFont(19, false), QPointF(47, 39.5)));
}

// The program's icon for the desktop's menus and launchers: the emblem of the
// title bar's logo, alone, filling the square.
static void drawProgramIcon(QPainter& p)
{
    // Radius 60 in the 128 square leaves a margin of 4 on each side. At scale 2 the twin is the
    // 256 x 256 icon.
    drawEmblem(p, QPointF(64, 64), 60);
}

// --- Volume menu ---------------------------------------------------------

static void drawMute(QPainter& p)
{
    // The speaker fills the left part and the cross, with arms of 3.8 either way around (19.5,
    // 10.5), takes the right.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kInk));
    p.drawPath(speakerPath(QRectF(2, 4.5, 10, 12)));
    p.setPen(roundPen(QColor(kAlertRed), 2.1));
    const QPointF c(19.5, 10.5);
    p.drawLine(c + QPointF(-3.8, -3.8), c + QPointF(3.8, 3.8));
    p.drawLine(c + QPointF(-3.8, 3.8), c + QPointF(3.8, -3.8));
}

static void drawVolumeThumb(QPainter& p)
{
    const QPointF c(14, 14);
    p.setPen(Qt::NoPen);
    // The shadow disc is 0.6 larger than the face and shifted down by 1, so its translucent rim
    // shows mostly below the face.
    p.setBrush(QColor(0, 0, 0, 55));
    p.drawEllipse(c + QPointF(0, 1.0), 12.4, 12.4);
    // The gradient runs from y 2 to 26, about the face's own span of 2.2 to 25.8, so its full
    // range shows top to bottom.
    QLinearGradient face(0, 2, 0, 26);
    face.setColorAt(0, QColor(0xff, 0xff, 0xff));
    face.setColorAt(1, QColor(0xe2, 0xe4, 0xe8));
    p.setBrush(face);
    p.setPen(QPen(QColor(0x8e, 0x92, 0x98), 1.0));
    p.drawEllipse(c, 11.8, 11.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x36, 0x7a, 0xbf));
    p.drawEllipse(c, 3.4, 3.4);
}

static void drawLock(QPainter& p, bool open)
{
    // Designed on 48 x 48: a shackle and a body with a keyhole.
    const QColor colour(kInk);
    // Flat caps end the shackle legs squarely where they meet the body's top at y 21.
    p.setPen(QPen(colour, 5.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // When closed, both legs end at y 23, inside the body. When open, lift 5 raises the arc's top
    // from 8 to 3, and the left leg then runs only from y 14 to 12, leaving a gap of 7 above the
    // body at 21. The right leg still ends at 23.
    const qreal lift = open ? 5 : 0;
    QPainterPath shackle;
    shackle.moveTo(15, open ? 14 : 23);
    shackle.lineTo(15, 17 - lift);
    shackle.arcTo(QRectF(15, 8 - lift, 18, 18), 180, -180);
    shackle.lineTo(33, 23);
    p.drawPath(shackle);

    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath body;
    body.addRoundedRect(QRectF(9, 21, 30, 23), 4, 4);
    QPainterPath keyhole;
    keyhole.addEllipse(QPointF(24, 30.5), 3.4, 3.4);
    keyhole.addRoundedRect(QRectF(22.4, 31, 3.2, 7.5), 1.2, 1.2);
    // The keyhole's circle and slot overlap, so simplified() merges them into one outline before
    // it is subtracted from the body.
    p.drawPath(body.subtracted(keyhole.simplified()));
}

// --- Dialogs -----------------------------------------------------------------

static void drawPencil(QPainter& p)
{
    const QColor colour(kDialogBlue);
    // The pencil is laid out along the x axis around the picture's centre and then turned 45
    // degrees counter-clockwise. The point at (-11.4, 0) lands at about (3.4, 19.6), lower left.
    p.translate(11.5, 11.5);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The shaft runs from -6 to 6.6, and the end cap starts at 7.6, leaving a 1-unit gap between
    // them.
    p.drawRect(QRectF(-6, -2.8, 12.6, 5.6));
    p.drawRoundedRect(QRectF(7.6, -2.8, 3.6, 5.6), 1.2, 1.2);
    QPainterPath wood;
    wood.moveTo(-6.6, -2.8);
    wood.lineTo(-11.4, 0);
    wood.lineTo(-6.6, 2.8);
    wood.closeSubpath();
    p.setPen(QPen(colour, 0.9, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(QColor(0xf1, 0xd3, 0x9a));
    p.drawPath(wood);
    // The lead is a smaller triangle sharing the wood's point at -11.4 and covering only its last
    // 2 units.
    QPainterPath lead;
    lead.moveTo(-9.4, -1.15);
    lead.lineTo(-11.4, 0);
    lead.lineTo(-9.4, 1.15);
    lead.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(lead);
}

static void drawTrashCan(QPainter& p)
{
    const QColor colour(kDialogBlue);
    p.setPen(roundPen(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    // The handle is only stroked. The lid bar and the body are then filled.
    p.drawRoundedRect(QRectF(6.5, 1.0, 6, 3.6), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1, 4, 17, 2.7), 1, 1);
    QPainterPath can;
    // The body narrows from 2.6 to 16.4 at the top to 4.0 to 15.0 at the bottom, and quadTo rounds
    // the two bottom corners.
    can.moveTo(2.6, 7.8);
    can.lineTo(16.4, 7.8);
    can.lineTo(15.0, 23.2);
    can.quadTo(14.9, 24.2, 13.9, 24.2);
    can.lineTo(5.1, 24.2);
    can.quadTo(4.1, 24.2, 4.0, 23.2);
    can.closeSubpath();
    p.drawPath(can);
    p.save();
    // Three vertical slots are cleared through the filled body, so the background shows through
    // them.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(roundPen(Qt::black, 1.3));
    for (qreal x : {6.6, 9.5, 12.4}) {
        p.drawLine(QPointF(x, 10.6), QPointF(x, 21.2));
    }
    p.restore();
}

static void drawHelpMark(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kDialogBlue));
    p.drawEllipse(QPointF(11, 11), 10.4, 10.4);
    p.setPen(roundPen(Qt::white, 2.3));
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    // The hook follows a circle of radius 3.5 centred at (11, 7.9). It starts at 160 degrees,
    // upper left, and sweeps 235 degrees clockwise to -75 degrees, near (11.9, 11.3). A short line
    // then drops to (11, 13.3), above the dot at 16.8.
    const QRectF arc(7.5, 4.4, 7, 7);
    hook.arcMoveTo(arc, 160);
    hook.arcTo(arc, 160, -235);
    hook.lineTo(11, 13.3);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(11, 16.8), 1.45, 1.45);
}

static void drawCheckbox(QPainter& p, bool checked)
{
    // The box is inset 1.5 in the 22-square picture, so its 1.0 and 1.2 outlines are not clipped.
    const QRectF box(1.5, 1.5, 19, 19);
    if (checked) {
        p.setPen(QPen(QColor(0x1f, 0x74, 0xb8), 1.0));
        p.setBrush(QColor(kOnBlue));
        p.drawRoundedRect(box, 4, 4);
        p.setPen(roundPen(Qt::white, 2.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(5.8, 11.4);
        tick.lineTo(9.4, 15.0);
        tick.lineTo(16.4, 6.8);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(QColor(0x8a, 0x8a, 0x8a), 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 4, 4);
    }
}

// A station as the room shows it, whole (one student) or split (two).
static void drawStation(QPainter& p, bool split, bool border)
{
    if (border) {
        p.setPen(QPen(QColor(kOnBlue), 2.0));
        p.setBrush(Qt::NoBrush);
        // The 77 x 29 border is inset by 1 in the 79 x 31 picture, so its 2-wide stroke just fits.
        p.drawRoundedRect(QRectF(1, 1, 77, 29), 6, 6);
    }
    const QColor person(kPersonGrey);
    auto tile = [&](const QRectF& r, int nameBars) {
        p.setPen(QPen(QColor(kTileBorder), 1.0));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r, 3.5, 3.5);
        // In a 22-high tile the person is 16 high and 12.8 wide. The name bars start 2.5 to its
        // right and stop 4 before the tile's edge.
        const qreal h = r.height() - 6;
        p.setPen(Qt::NoPen);
        p.setBrush(person);
        p.drawPath(personPath(QRectF(r.left() + 3.5, r.top() + 3.5, h * 0.8, h)));
        p.setBrush(QColor(0xa4, 0xa6, 0xa8));
        const qreal x = r.left() + 6 + h * 0.8;
        const qreal w = r.right() - 4 - x;
        for (int i = 0; i < nameBars; ++i) {
            // Two bars sit at centre - 3.2 and centre + 2.0. A single bar is moved down 2.6, to
            // centre - 0.6, which is the pair's midpoint. For tiles at y 4.5 to 26.5 that gives
            // 12.3 and 17.5, or 14.9 alone.
            const qreal y = r.center().y() - 3.2 + i * 5.2 - (nameBars == 1 ? -2.6 : 0);
            p.drawRoundedRect(QRectF(x, y - 1.2, i == 0 ? w : w * 0.6, 2.4), 1.2, 1.2);
        }
    };
    if (split) {
        // Each half tile is 32.5 wide, so its bar runs from x 23.3 and is 9.7 wide. The whole
        // tile's bar is 47.2 wide.
        tile(QRectF(4.5, 4.5, 32.5, 22), 1);
        tile(QRectF(42, 4.5, 32.5, 22), 1);
    } else {
        tile(QRectF(4.5, 4.5, 70, 22), 2);
    }
}

QVector<PictureSpec> pictureCatalogue()
{
    // The lambdas below capture these colours by value, because the std::function objects outlive
    // this call.
    const QColor ink(kInk);
    const QColor footer(kFooterInk);
    const QColor on(kOnBlue);
    // The headphones keep one dark grey, whatever the state of the surrounding tile.
    const QColor headphones(0x2d, 0x2d, 0x2d);
    const QSize mode(40, 27);
    const QSize title(25, 25);
    const QSize station(79, 31);

    QVector<PictureSpec> list = {
        // Station tiles.
        {"person-icon.png",
         {40, 50},
         true,
         [](QPainter& p) {
             drawPerson(p, {40, 50}, QColor(kPersonGrey));
         }},
        {"person-icon-split.png",
         {20, 25},
         true,
         [](QPainter& p) {
             drawPerson(p, {20, 25}, QColor(kPersonGrey));
         }},
        // Tinted with a group colour through source-in: only the person is
        // opaque, everything round it stays transparent.
        {"group-person-icon.png",
         {40, 50},
         true,
         [](QPainter& p) {
             drawPerson(p, {40, 50}, Qt::black);
         }},
        {"headphones-mic.png",
         {26, 26},
         true,
         [=](QPainter& p) { drawHeadphones(p, headphones, true); }},
        {"headphones-nomic.png",
         {26, 26},
         true,
         [=](QPainter& p) { drawHeadphones(p, headphones, false); }},
        {"omit.png", {26, 26}, true, drawOmit},
        {"delete-si.png", {31, 32}, true, drawDeleteSplit},

        // Footer.
        {"lecture-icon.png", mode, true, [=](QPainter& p) { drawLecture(p, footer); }},
        {"lecture-icon-on.png", mode, true, [=](QPainter& p) { drawLecture(p, on); }},
        {"practice-icon-off.png", mode, true, [=](QPainter& p) { drawMusicPractice(p, footer); }},
        {"practice-icon-on.png", mode, true, [=](QPainter& p) { drawMusicPractice(p, on); }},
        {"practice-language-off.png", mode, true,
         [=](QPainter& p) { drawLanguagePractice(p, footer); }},
        {"practice-language-on.png", mode, true, [=](QPainter& p) { drawLanguagePractice(p, on); }},
        {"group-icon-off.png", mode, true, [=](QPainter& p) { drawGroup(p, footer); }},
        {"group-icon-on.png", mode, true, [=](QPainter& p) { drawGroup(p, on); }},
        {"student-instruments-off.png", mode, true, [=](QPainter& p) { drawKeyboard(p, footer); }},
        {"student-instruments-on.png", mode, true, [=](QPainter& p) { drawKeyboard(p, on); }},
        {"all-call-off.png", {21, 30}, true, [=](QPainter& p) { drawAllCall(p, footer); }},
        {"all-call-on.png", {21, 30}, true, [=](QPainter& p) { drawAllCall(p, on); }},
        {"volume-off2.png", title, true, [=](QPainter& p) { drawSpeaker(p, footer, 3); }},
        {"volume-on.png", title, true, [=](QPainter& p) { drawSpeaker(p, on, 3); }},

        // Title bar.
        {"zelvor-logo.png", {128, 44}, true, drawLogo},
        {"teacher-classes-icon.png", title, true, drawTeacherClasses},
        {"volume-off.png", title, true, [=](QPainter& p) { drawSpeaker(p, ink, 2); }},
        {"Settings-Button-Off.png", title, true, [=](QPainter& p) { drawGear(p, ink); }},
        {"Settings-Button-On.png", title, true, [=](QPainter& p) { drawGear(p, on); }},

        // Volume and sounds menu. The lock icons are looked up without their
        // suffix, so Qt never finds a twin for them; they are drawn at 48 px
        // and shown at 20 x 20, sharp enough on any screen.
        {"mute.png", {26, 21}, true, drawMute},
        {"Volume-Thumb.png", {28, 28}, true, drawVolumeThumb},
        {"iconfinder_ic_lock_48px_3669338.png",
         {48, 48},
         false,
         [](QPainter& p) { drawLock(p, false); }},
        {"iconfinder_ic_lock_open_48px_3669337.png",
         {48, 48},
         false,
         [](QPainter& p) { drawLock(p, true); }},

        // Dialogs and the settings panel.
        {"pencil.png", {23, 23}, true, drawPencil},
        {"trashcan.png", {19, 25}, true, drawTrashCan},
        {"help-question-mark.png", {22, 22}, true, drawHelpMark},
        {"checkbox-unchecked.png", {22, 22}, true, [](QPainter& p) { drawCheckbox(p, false); }},
        {"checkbox-checked.png", {22, 22}, true, [](QPainter& p) { drawCheckbox(p, true); }},
        {"unsplit-station.png", station, true, [](QPainter& p) { drawStation(p, false, false); }},
        {"unsplit-station-border.png", station, true,
         [](QPainter& p) { drawStation(p, false, true); }},
        {"split-station.png", station, true, [](QPainter& p) { drawStation(p, true, false); }},
        {"split-station-border.png", station, true,
         [](QPainter& p) { drawStation(p, true, true); }},

        // Login screen.
        {"splash.jpg", {1024, 768}, true, drawSplash},

        // The desktop's menu entry and launcher (installed into the icon
        // theme as 128 x 128 and, from the twin, 256 x 256).
        {"zelvor-ondrel.png", {128, 128}, true, drawProgramIcon, false},
    };
    // Entries that set only four fields keep compiled = true. The last entry sets it false, so
    // main writes it but leaves it out of resource.qrc.
    return list;
}
