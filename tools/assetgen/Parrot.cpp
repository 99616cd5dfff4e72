/*
 * Draws a cartoon parrot and the kitchen items it can hold with QPainter, driven by a Pose of
 * numeric channels plus a few discrete choices (eye style, held item, holding wing). drawParrot is
 * the entry point: it builds a body transform and, on top of it, a head transform from the pose,
 * then paints back to front: shadow, tail, legs, body, toes, wings, held item, head with stars,
 * and hearts last. Where a wing or the held item ends up decides whether it is painted before or
 * after the head. The helpers in the anonymous namespace share the colour constants and the
 * outline pen, and they save and restore painter state around their own transforms and clips. mix
 * blends two poses so that frames between key poses can be drawn. y grows downward, so the parrot
 * stands above y = 0, with its body outline spanning y = -142 to -2.
 */
#include "Parrot.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>

namespace assetgen {

namespace {

const QColor kOutline(28, 58, 24);
const QColor kGreenLight(150, 228, 96);
const QColor kGreen(74, 184, 47);
const QColor kGreenDark(40, 134, 34);
const QColor kBeakLight(255, 214, 72);
const QColor kBeak(246, 160, 30);
const QColor kBeakDark(196, 104, 20);
const QColor kRed(226, 56, 44);
const QColor kOrange(255, 140, 32);
const QColor kYellow(255, 214, 60);
const QColor kBlue(46, 110, 214);
const QColor kBlueLight(90, 160, 246);
const QColor kFoot(150, 150, 168);
const QColor kFootDark(96, 96, 116);

// Not clamped: a t outside 0..1 extrapolates past a or b, and mix passes its t through unchanged.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Round caps and joins keep the thick dark outlines from spiking at the pointed ends of feathers,
// claws and the beak hook.
QPen outline(double w = 3.0) { return QPen(kOutline, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A leaf-like feather from the origin along +y.
QPainterPath featherPath(double length, double width)
{
    // Two mirrored cubics meet at the base and at (0, length). Their control points sit at
    // ±0.9·width, so the drawn half-width stays a little under width.
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(width * 0.9, length * 0.2, width * 0.7, length * 0.8, 0, length);
    path.cubicTo(-width * 0.7, length * 0.8, -width * 0.9, length * 0.2, 0, 0);
    return path;
}

void drawFeather(QPainter& p, double length, double width, const QColor& fill, const QColor& tip)
{
    // Shading runs along the shaft: a lightened base, the plain fill up to 65% of the length, then
    // the tip colour at the end.
    QLinearGradient g(0, 0, 0, length);
    g.setColorAt(0, fill.lighter(115));
    g.setColorAt(0.65, fill);
    g.setColorAt(1, tip);
    p.setBrush(g);
    p.setPen(outline(2.4));
    p.drawPath(featherPath(length, width));
    // The quill runs from 12% to 85% of the length. It leaves the pen and brush changed, so
    // callers set their own before drawing anything else.
    p.setPen(QPen(fill.darker(140), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, length * 0.12), QPointF(0, length * 0.85));
}

QPainterPath starPath(double r, double inner, int points = 5)
{
    // Makes 2·points vertices starting at the top (-π/2), stepping π/points and alternating radius
    // r with inner. With points = 5 each step is 36°: vertex 0 is at the top at radius r, and
    // vertex 1 is at -54° at radius inner.
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        double a = -M_PI / 2 + i * M_PI / points;
        double rr = (i % 2) ? inner : r;
        QPointF pt(std::cos(a) * rr, std::sin(a) * rr);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

QPainterPath heartPath(double s)
{
    // The tip is at the bottom (0, 0.35·s) and the two lobes meet in a notch at (0, -0.45·s). With
    // s = 12 that puts the tip at y 4.2 and the notch at -5.4.
    QPainterPath path;
    path.moveTo(0, s * 0.35);
    path.cubicTo(-s * 1.1, -s * 0.35, -s * 0.45, -s * 1.05, 0, -s * 0.45);
    path.cubicTo(s * 0.45, -s * 1.05, s * 1.1, -s * 0.35, 0, s * 0.35);
    return path;
}

void drawShadow(QPainter& p, double width, double alpha)
{
    // Alpha falls from 110·alpha at the centre to zero at the rim. After the 0.16 vertical scale,
    // a width of 130 gives an ellipse about 130 wide and 21 tall.
    QRadialGradient g(QPointF(0, 0), width / 2);
    g.setColorAt(0, QColor(40, 25, 10, int(110 * alpha)));
    g.setColorAt(0.7, QColor(40, 25, 10, int(60 * alpha)));
    g.setColorAt(1, QColor(40, 25, 10, 0));
    // The save/restore pair keeps the flattening scale from reaching the caller's later drawing.
    p.save();
    p.scale(1, 0.16);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), width / 2, width / 2);
    p.restore();
}

void drawTail(QPainter& p, const Pose& pose)
{
    p.save();
    // The tail pivots at (6, -40) in the body frame, rests at -28° and swings by pose.tail
    // degrees. Each feather gets its own save, so the three fan angles stay separate instead of
    // adding up.
    p.translate(6, -40);
    p.rotate(-28 + pose.tail);
    const QColor colors[] = {kBlue, kRed, kGreenDark};
    const double angles[] = {-22, -6, 10};
    const double lengths[] = {86, 96, 80};
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.rotate(angles[i]);
        drawFeather(p, lengths[i], 15, colors[i], colors[i].darker(150));
        p.restore();
    }
    p.restore();
}

void drawLeg(QPainter& p, QPointF hip, QPointF foot)
{
    // The same line is stroked twice, first 15 px in outline colour and then 10 px in foot colour.
    // That leaves a 2.5 px dark rim on each side without building a stroke path.
    p.setPen(QPen(kOutline, 15, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(hip, foot);
    p.setPen(QPen(kFoot, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(hip, foot);
}

void drawToes(QPainter& p, QPointF foot, double lift, bool left)
{
    // Three toes fanned forward over the counter's edge, curling as the foot lifts.
    double curl = std::min(1.0, lift / 14.0);
    // curl reaches 1 at a lift of 14. For a lift of 7, curl is 0.5: the middle toe shrinks from 20
    // to 17.5, and each side toe turns 7° back toward the middle. The toes are drawn in whatever
    // frame the caller has, and drawParrot calls this outside the body transform.
    for (int i = -1; i <= 1; ++i) {
        p.save();
        p.translate(foot);
        double spread = left ? -1 : 1;
        p.rotate(i * 34 + spread * 8 - i * curl * 14);
        double len = (i == 0 ? 20 : 16) * (1 - 0.25 * curl);
        // The rectangle starts 4 units above the foot point, so the toe overlaps the end of the
        // leg and no gap shows.
        QRectF toe(-5.5, -4, 11, len + 4);
        QLinearGradient g(0, 0, 0, len);
        g.setColorAt(0, kFoot.lighter(110));
        g.setColorAt(1, kFootDark);
        p.setBrush(g);
        p.setPen(outline(2.4));
        p.drawRoundedRect(toe, 5.5, 5.5);
        // Knuckle creases and the claw.
        p.setPen(QPen(kFootDark.darker(120), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(-3, len * 0.45), QPointF(3, len * 0.45));
        p.setBrush(QColor(60, 55, 64));
        p.setPen(outline(1.6));
        QPainterPath claw;
        claw.moveTo(-3.5, len - 1);
        // The claw is a quadratic bump that reaches 8 units past the toe end. It is closed back
        // along its base so it can be filled.
        claw.quadTo(0, len + 8, 3.5, len - 1);
        claw.closeSubpath();
        p.drawPath(claw);
        p.restore();
    }
}

QPainterPath bodyPath()
{
    // An egg shape, symmetric about x = 0, spanning y -142 to -2 and widest (±54) at y -68.
    // drawBody uses it both to fill and to clip.
    QPainterPath path;
    path.moveTo(0, -142);
    path.cubicTo(34, -142, 54, -108, 54, -68);
    path.cubicTo(54, -26, 34, -2, 0, -2);
    path.cubicTo(-34, -2, -54, -26, -54, -68);
    path.cubicTo(-54, -108, -34, -142, 0, -142);
    return path;
}

void drawBody(QPainter& p, const Pose& pose)
{
    QRadialGradient g(QPointF(-16, -96), 92);
    g.setColorAt(0, kGreenLight);
    g.setColorAt(0.55, kGreen);
    g.setColorAt(1, kGreenDark);
    p.setBrush(g);
    p.setPen(outline(3.2));
    p.drawPath(bodyPath());

    // Belly, with a shine on the shoulder.
    p.save();
    // Clipping to the outline keeps the shine, the belly, the scallops and the press dent inside
    // the body. The restore at the end of the function removes the clip.
    p.setClipPath(bodyPath());
    QRadialGradient shine(QPointF(-28, -112), 22);
    shine.setColorAt(0, QColor(255, 255, 255, 90));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QPointF(-28, -112), 22, 16);
    QRadialGradient b(QPointF(-4, -70), 52);
    b.setColorAt(0, QColor(255, 240, 130));
    b.setColorAt(0.6, QColor(236, 232, 96));
    b.setColorAt(1, QColor(190, 220, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(b);
    // pressed narrows the belly by 4 per unit, and when it is positive it adds a dark spot whose
    // alpha is 120·pressed.
    double dent = pose.pressed;
    p.drawEllipse(QPointF(0, -60), 36 - dent * 4, 52);
    // Scalloped breast feathers.
    p.setPen(QPen(QColor(205, 190, 70, 150), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Odd rows shift right by 6, and the allowed half-width shrinks by 2 per row. In row 1 the x
    // values are -18, -6, 6, 18 and 30, and 30 is skipped because it exceeds 28. Row 3 likewise
    // drops its 30, since its limit is 24.
    for (int row = 0; row < 4; ++row) {
        double y = -96 + row * 19;
        for (int i = -2; i <= 2; ++i) {
            double x = i * 12 + (row % 2) * 6;
            if (std::abs(x) > 30 - row * 2)
                continue;
            // Qt arc angles are in 1/16 degree. A 140° arc starting at 200° covers the lower part
            // of the ellipse, so each scallop hangs like a U.
            p.drawArc(QRectF(x - 6, y - 3, 12, 9), 200 * 16, 140 * 16);
        }
    }
    if (dent > 0) {
        QRadialGradient d(QPointF(0, -66), 22);
        d.setColorAt(0, QColor(120, 110, 20, int(120 * dent)));
        d.setColorAt(1, QColor(120, 110, 20, 0));
        p.setBrush(d);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(0, -66), 24, 20);
    }
    p.restore();
}

// A wing in its own frame: the shoulder at the origin, hanging along +y.
void drawWingShape(QPainter& p, double stretch, bool mirrored)
{
    // Every length scales with L, so stretch lengthens the whole wing. s mirrors each x coordinate
    // for the left wing.
    double L = 92 * stretch;
    double s = mirrored ? -1 : 1; // the outer edge is +x for the right wing
    // Primaries first (they stick out beyond the coverts).
    const QColor tips[] = {kBlue, kBlueLight, kBlue, kRed};
    // The primaries hang from L·0.52, stepped 6 units across and fanned from -14° in 12° steps.
    // Each is 3 shorter than the one before, so feather 0 is L·0.5 long.
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(s * (6 - i * 6), L * 0.52);
        p.rotate(s * (-14 + i * 12));
        drawFeather(p, L * 0.5 - i * 3, 11, tips[i], tips[i].darker(160));
        p.restore();
    }
    // The covert shape reaches from just above the shoulder down to L·0.66. Drawn after the
    // primaries, it hides their bases.
    QPainterPath cov;
    cov.moveTo(0, -6);
    cov.cubicTo(s * 26, -4, s * 30, L * 0.35, s * 16, L * 0.66);
    cov.cubicTo(s * 8, L * 0.76, s * -12, L * 0.72, s * -14, L * 0.5);
    cov.cubicTo(s * -16, L * 0.25, s * -14, -4, 0, -6);
    QLinearGradient g(0, 0, s * 24, L * 0.6);
    g.setColorAt(0, kGreenLight);
    g.setColorAt(0.6, kGreen);
    g.setColorAt(1, kGreenDark);
    p.setBrush(g);
    p.setPen(outline(2.8));
    p.drawPath(cov);
    // A red leading edge and a row of covert scallops.
    p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath edge;
    edge.moveTo(s * 6, 2);
    edge.cubicTo(s * 22, 6, s * 24, L * 0.34, s * 15, L * 0.58);
    p.drawPath(edge);
    p.setPen(QPen(kGreenDark, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The three scallops sit at L·0.44, 8 units apart, using the same downward-hanging arc angles
    // as the breast feathers.
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRectF(s * (-8 + i * 8) - 5, L * 0.44, 10, 10), 200 * 16, 140 * 16);
}

QTransform wingTransform(const Pose& pose, bool left)
{
    // Puts the shoulder at (±42, -116) in the body frame. The right wing's angle is negated, so
    // equal wingL and wingR give mirror-image poses. The +4° is a resting offset: at angle 0 the
    // left wing turns 4° and the right wing -4°.
    QTransform t;
    double angle = left ? pose.wingL : pose.wingR;
    t.translate(left ? -42 : 42, -116);
    t.rotate(left ? angle + 4 : -(angle + 4));
    return t;
}

QPointF wingTip(const Pose& pose, bool left)
{
    // Maps a point 80·stretch down the wing, 2 units toward the body, into the body frame.
    // drawHeld draws the held item and its grip there while the body transform is active.
    double stretch = left ? pose.wingLStretch : pose.wingRStretch;
    return wingTransform(pose, left).map(QPointF(left ? 2 : -2, 80 * stretch));
}

void drawWing(QPainter& p, const Pose& pose, bool left)
{
    p.save();
    // Passing true composes the wing transform with the body transform the caller has already set.
    p.setTransform(wingTransform(pose, left), true);
    drawWingShape(p, left ? pose.wingLStretch : pose.wingRStretch, left);
    p.restore();
}

void drawCrest(QPainter& p, const Pose& pose)
{
    p.save();
    // The crest pivots 214 above the head origin. Adding 180° flips each feather, which grows
    // along +y, so it points up.
    p.translate(0, -214);
    p.rotate(pose.crestSway);
    const double angles[] = {-34, -14, 6, 26};
    const double lengths[] = {40, 54, 50, 36};
    const QColor colors[] = {kRed, kOrange, kRed, kYellow};
    for (int i = 0; i < 4; ++i) {
        p.save();
        // Raising the crest narrows the fan by up to 45% and lengthens the feathers by up to 35%.
        // At crest = 1 the first feather's angle goes from -34° to -18.7° and its length from 40
        // to 54.
        double a = angles[i] * (1 - 0.45 * pose.crest) + 180;
        p.rotate(a);
        drawFeather(p, lengths[i] * (1 + 0.35 * pose.crest), 14, colors[i], colors[i].darker(140));
        p.restore();
    }
    p.restore();
}

void drawEye(QPainter& p, const Pose& pose, QPointF c, double open, double scaleX, bool left)
{
    const double rx = 15 * scaleX, ry = 18;
    double sgn = left ? -1 : 1;
    // Pale facial patch around the eye (like a macaw's bare cheek).
    QRadialGradient patch(c, 26);
    // The pale patch is drawn for every eye style. It is wider than the eye (24·scaleX by 25), so
    // it also shows around Happy and Squeeze eyes, which draw only a stroke.
    patch.setColorAt(0, QColor(255, 255, 240, 230));
    patch.setColorAt(0.8, QColor(236, 250, 210, 200));
    patch.setColorAt(1, QColor(236, 250, 210, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(patch);
    p.drawEllipse(c, 24 * scaleX, 25);

    // Happy draws an upward arc and returns early, so there is no white, pupil or lid.
    if (pose.eyes == Eyes::Happy) {
        p.setPen(QPen(kOutline, 4.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(c + QPointF(-11 * scaleX, 5));
        arc.quadTo(c + QPointF(0, -14), c + QPointF(11 * scaleX, 5));
        p.drawPath(arc);
        return;
    }
    // Squeeze draws a chevron whose point faces the outer side of the face: for the left eye (sgn
    // -1) the apex is at c.x - 8·scaleX. It also returns before the white is drawn.
    if (pose.eyes == Eyes::Squeeze) {
        p.setPen(QPen(kOutline, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath chev;
        chev.moveTo(c + QPointF(sgn * -10 * scaleX, -9));
        chev.lineTo(c + QPointF(sgn * 8 * scaleX, 0));
        chev.lineTo(c + QPointF(sgn * -10 * scaleX, 9));
        p.drawPath(chev);
        return;
    }
    // White of the eye.
    QRadialGradient white(c + QPointF(-3, -5), ry * 1.3);
    white.setColorAt(0, Qt::white);
    white.setColorAt(1, QColor(222, 228, 236));
    p.setBrush(white);
    p.setPen(outline(2.8));
    p.drawEllipse(c, rx, ry);

    p.save();
    QPainterPath clip;
    // The clip is 1 unit inside the eye ellipse, so the spiral, the pupil and the lid stay inside
    // the white. The restore further down lifts the clip before the rim is stroked again.
    clip.addEllipse(c, rx - 1, ry - 1);
    p.setClipPath(clip);
    if (pose.eyes == Eyes::Dizzy) {
        p.setPen(QPen(kOutline, 2.4, Qt::SolidLine, Qt::RoundCap));
        QPainterPath spiral;
        for (int i = 0; i <= 60; ++i) {
            // There are 61 points, each turning 0.32 rad and growing 0.2 in radius, out to radius
            // 12. starsPhase spins the spiral, and sgn makes the two eyes spin in opposite
            // directions.
            double a = i * 0.32 + pose.starsPhase * 2 * M_PI * sgn;
            double r = i * 0.2;
            QPointF pt = c + QPointF(std::cos(a) * r * scaleX, std::sin(a) * r);
            if (i == 0)
                spiral.moveTo(pt);
            else
                spiral.lineTo(pt);
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(spiral);
    } else {
        // The pupil follows the gaze, plus half of the head turn, at 6 units per unit horizontally
        // (scaled) and 7 vertically, with a 1 unit downward bias. For lookX = 1 and turn = 0 it
        // sits 6·scaleX to the right.
        QPointF pc = c + QPointF((pose.lookX + pose.turn * 0.5) * 6 * scaleX, pose.lookY * 7 + 1);
        QRadialGradient iris(pc, 10);
        iris.setColorAt(0, QColor(40, 30, 20));
        iris.setColorAt(0.7, QColor(20, 16, 12));
        iris.setColorAt(1, QColor(60, 40, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(iris);
        double pr = pose.eyes == Eyes::Angry ? 7.5 : 9.5;
        p.drawEllipse(pc, pr * scaleX, pr);
        p.setBrush(Qt::white);
        // The two catch-lights are not scaled by scaleX, so they keep their size on a narrowed
        // eye.
        p.drawEllipse(pc + QPointF(-3.2, -3.6), 3.4, 3.4);
        p.drawEllipse(pc + QPointF(3.0, 3.2), 1.5, 1.5);
    }
    // Eyelid: head-coloured, coming down from the top.
    double closed = 1 - std::clamp(open, 0.0, 1.0);
    if (pose.eyes == Eyes::Angry)
        closed = std::max(closed, 0.28);
    if (closed > 0.01) {
        // closed = 0 puts the lid edge at the top of the eye and 1 puts it at the bottom. With ry
        // = 18 and closed = 0.5, lidY is the eye's centre.
        double lidY = c.y() - ry + closed * 2 * ry;
        QPainterPath lid;
        // For Angry the inner end of each lid drops 6 and the outer end rises 6, in both eyes,
        // because sgn flips the tilt.
        double tilt = pose.eyes == Eyes::Angry ? 6 * sgn : 0;
        lid.moveTo(c.x() - rx - 2, c.y() - ry - 4);
        lid.lineTo(c.x() + rx + 2, c.y() - ry - 4);
        lid.lineTo(c.x() + rx + 2, lidY - tilt);
        // The lid's lower edge bulges down by 5·(1 - closed). It flattens as the eye shuts, and
        // the edge stroke below uses the same curve.
        lid.quadTo(c.x(), lidY + 5 * (1 - closed), c.x() - rx - 2, lidY + tilt);
        lid.closeSubpath();
        QLinearGradient lg(0, c.y() - ry, 0, lidY);
        lg.setColorAt(0, kGreen);
        lg.setColorAt(1, kGreenLight);
        p.setBrush(lg);
        p.setPen(Qt::NoPen);
        p.drawPath(lid);
        p.setPen(QPen(kOutline, 2.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath edge;
        edge.moveTo(c.x() - rx - 2, lidY + tilt);
        edge.quadTo(c.x(), lidY + 5 * (1 - closed), c.x() + rx + 2, lidY - tilt);
        p.drawPath(edge);
        // The three lashes hang below a nearly shut lid, with the outer ones slanting outward (x
        // from ±7 to ±9).
        if (closed > 0.9) {
            // Lashes on the closed lid.
            for (int i = -1; i <= 1; ++i)
                p.drawLine(QPointF(c.x() + i * 7, lidY + 3), QPointF(c.x() + i * 9, lidY + 8));
        }
    }
    p.restore();
    // The rim is stroked again after the clip is lifted, so the lid's fill never covers the
    // outline.
    p.setPen(outline(2.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, rx, ry);
}

void drawBrow(QPainter& p, const Pose& pose, QPointF c, bool left)
{
    double sgn = left ? -1 : 1;
    // The brow sits 27 above the eye centre and browUp raises it 7 per unit. brow = 1 puts the
    // inner end 10 lower and the outer end 6 higher, and a negative brow lifts the inner end
    // instead.
    double y = c.y() - 27 - pose.browUp * 7;
    double tilt = pose.brow * 10; // inner end down when angry
    QPointF inner(c.x() - sgn * 11, y + tilt);
    QPointF outer(c.x() + sgn * 11, y - tilt * 0.6);
    p.setPen(QPen(kGreenDark.darker(150), 5, Qt::SolidLine, Qt::RoundCap));
    QPainterPath path;
    path.moveTo(inner);
    // The control point rises a further 2 per unit of browUp, so a raised brow also arches more.
    path.quadTo(QPointF(c.x(), y - 5 - pose.browUp * 2), outer);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void drawBeak(QPainter& p, const Pose& pose, QPointF c)
{
    // c is the centre of the cere (where the beak meets the face).
    const double open = std::clamp(pose.beak, 0.0, 1.0);
    // At open = 1 the lower jaw drops 32 and the upper mandible rises 9. Every later shape is
    // placed relative to these two values.
    const double drop = open * 32;
    const double lift = open * 9;
    p.save();
    p.translate(c);

    // Smile lines at the corners of the mouth; the resting smile leaves an angry, worried or
    // hurt face.
    double smile = pose.smile;
    // Smile lines are suppressed on an angry face, with a brow below -0.2, or on a squeezed or
    // dizzy face unless smile exceeds 0.25.
    if (pose.eyes == Eyes::Angry || pose.brow < -0.2 || ((pose.eyes == Eyes::Squeeze || pose.eyes == Eyes::Dizzy) && smile <= 0.25))
        smile = 0;
    if (smile > 0.02) {
        p.setPen(QPen(kOutline, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        for (int s : {-1, 1}) {
            QPainterPath sm;
            sm.moveTo(s * 17, 8);
            sm.quadTo(s * 24, 8 - smile * 4, s * 26, 2 - smile * 6);
            p.drawPath(sm);
        }
    }

    // Mouth cavity and tongue, seen between the mandibles. The gape is wider than the hook and
    // the lower mandible peeks out on both sides of it, so even a slight opening shows.
    if (open > 0.005) {
        QPainterPath mouth;
        // The corners open first (a slight opening is a dark gape at both sides of the hook),
        // then the mouth drops open below the hook.
        const double corner = std::min(1.0, open * 6);
        double w = 18 + corner * 4 + open * 3;
        double cy = 7 - lift * 0.5;
        mouth.moveTo(-w, cy);
        mouth.cubicTo(-w - 1, 14 + 4 * corner + drop, w + 1, 14 + 4 * corner + drop, w, cy);
        mouth.cubicTo(w * 0.4, 2 - lift, -w * 0.4, 2 - lift, -w, cy);
        p.setBrush(QColor(110, 20, 30));
        p.setPen(outline(2.6));
        p.drawPath(mouth);
        p.save();
        // The inner tongue is clipped to the mouth cavity. The mandibles drawn next overlap its
        // edges.
        p.setClipPath(mouth);
        p.setBrush(QColor(240, 110, 130));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(0, 14 + drop * 0.9), 10 + open * 4, 5 + open * 4);
        p.restore();
    }

    // Lower mandible.
    QPainterPath lower;
    // The lower mandible is drawn after the mouth, so it covers the cavity's lower rim. Its edges
    // move 0.75 to 1 times the drop.
    lower.moveTo(-17, 8 + drop * 0.75);
    lower.cubicTo(-16, 25 + drop, 16, 25 + drop, 17, 8 + drop * 0.75);
    lower.cubicTo(8, 13 + drop * 0.85, -8, 13 + drop * 0.85, -17, 8 + drop * 0.75);
    QLinearGradient lg(0, 8 + drop, 0, 25 + drop);
    lg.setColorAt(0, kBeak);
    lg.setColorAt(1, kBeakDark);
    p.setBrush(lg);
    p.setPen(outline(2.6));
    p.drawPath(lower);

    // Tongue sticking out.
    if (pose.tongue > 0.02) {
        // The protruding tongue is drawn after the lower mandible, so it lies over it. At tongue =
        // 1 it reaches 26 past its base.
        QPainterPath t;
        double len = 8 + pose.tongue * 18;
        t.moveTo(-8, 14 + drop * 0.8);
        t.cubicTo(-9, 18 + drop + len, 9, 18 + drop + len, 8, 14 + drop * 0.8);
        p.setBrush(QColor(244, 110, 136));
        p.setPen(outline(2.4));
        p.drawPath(t);
        p.setPen(QPen(QColor(200, 70, 100), 1.6));
        p.drawLine(QPointF(0, 18 + drop), QPointF(0, 12 + drop + len));
    }

    // Upper mandible: a broad hook that covers the top of the mouth.
    p.save();
    // The nested save lets the lift move the upper mandible together with its cere, nostrils and
    // glint. The two restores that follow match this save and the translate to c.
    p.translate(0, -lift);
    QPainterPath upper;
    // The hook's point at (1, 34) hangs over the lower mandible, so the closed beak shows no gap.
    upper.moveTo(-19, -2);
    upper.cubicTo(-20, -14, 20, -14, 19, -2);
    upper.cubicTo(19, 12, 10, 26, 1, 34);
    upper.cubicTo(-1, 30, -3, 26, -6, 21);
    upper.cubicTo(-12, 13, -19, 8, -19, -2);
    QLinearGradient ug(-18, -10, 16, 30);
    ug.setColorAt(0, kBeakLight);
    ug.setColorAt(0.55, kBeak);
    ug.setColorAt(1, kBeakDark);
    p.setBrush(ug);
    p.setPen(outline(3));
    p.drawPath(upper);
    // Cere band and nostrils.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 170, 200));
    p.drawEllipse(QPointF(0, -5), 16, 5);
    p.setBrush(kBeakDark.darker(140));
    p.drawEllipse(QPointF(-6, -5), 2, 1.6);
    p.drawEllipse(QPointF(6, -5), 2, 1.6);
    // A glint.
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(-9, 5), 3, 6);
    p.restore();
    p.restore();
}

void drawSplat(QPainter& p, double amount, QPointF c)
{
    // Nothing is drawn for an amount of 0.01 or less. Opacity reaches 1 once the amount passes
    // about 0.77, so the splat only starts to fade after it is mostly wiped.
    if (amount <= 0.01)
        return;
    // Tomato pulp: orange-red, seedy, a green bit of stalk; it fades as it is wiped off.
    p.save();
    p.translate(c);
    p.setOpacity(std::min(1.0, amount * 1.3));
    p.scale(0.8, 0.8);
    QPainterPath blob;
    const int n = 16;
    for (int i = 0; i <= n; ++i) {
        double a = i * 2 * M_PI / n;
        // Each rim point's radius gets a jitter from (7·i) mod 5 steps of 2.5, plus 5 on odd i. i
        // = 0 gives 24, and i = 1 gives 24 + 5 + 5 = 34.
        double r = 24 + ((i * 7) % 5) * 2.5 + (i % 2 ? 5 : 0);
        QPointF pt(std::cos(a) * r, std::sin(a) * r * 0.85);
        if (i == 0)
            blob.moveTo(pt);
        else
            blob.lineTo(pt);
    }
    QRadialGradient g(QPointF(-6, -8), 34);
    g.setColorAt(0, QColor(255, 150, 90));
    g.setColorAt(0.6, QColor(246, 70, 40));
    g.setColorAt(1, QColor(214, 40, 24));
    p.setBrush(g);
    p.setPen(QPen(QColor(150, 30, 16), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(blob);
    // Two short drips with round ends.
    for (int i = 0; i < 2; ++i) {
        double x = -8 + i * 18;
        // A drip grows by up to 4 as the amount falls. Each drip is an outlined end blob plus a
        // pen-less rectangle reaching up into the splat, so only the round end shows an outline.
        double len = 8 + i * 6 + (1 - amount) * 4;
        p.drawEllipse(QPointF(x, 22 + len), 4.5, 5);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(x - 4.5, 16, 9, len + 6));
        p.setPen(QPen(QColor(150, 30, 16), 2.2));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 140));
    for (int i = 0; i < 8; ++i)
        p.drawEllipse(QPointF(-14 + (i * 11) % 30, -12 + (i * 7) % 22), 2.6, 1.7);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(-10, -10), 5, 3);
    p.setBrush(QColor(80, 160, 50));
    p.setPen(QPen(QColor(30, 80, 20), 1.5));
    p.drawEllipse(QPointF(12, -14), 5, 3);
    p.restore();
}

void drawHead(QPainter& p, const Pose& pose)
{
    const double cx = RigGeometry::headCx, cy = RigGeometry::headCy;
    // The crest is drawn before the head ellipse, so the head covers the feather bases at the
    // pivot.
    drawCrest(p, pose);

    QPainterPath head;
    head.addEllipse(QPointF(cx, cy), 56, 52);
    QRadialGradient g(QPointF(cx - 18, cy - 22), 80);
    g.setColorAt(0, kGreenLight.lighter(108));
    g.setColorAt(0.5, kGreen);
    g.setColorAt(1, kGreenDark);
    p.setBrush(g);
    p.setPen(outline(3.2));
    p.drawPath(head);

    // Cheek feathers and a soft shine on the crown.
    p.save();
    // The clip keeps the crown shine and the cheek scallops inside the head outline.
    p.setClipPath(head);
    QRadialGradient shine(QPointF(cx - 20, cy - 32), 26);
    shine.setColorAt(0, QColor(255, 255, 255, 110));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QPointF(cx - 20, cy - 32), 28, 18);
    p.setPen(QPen(kGreenDark, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int s : {-1, 1})
        for (int i = 0; i < 3; ++i)
            p.drawArc(QRectF(cx + s * (38 - i * 3) - 6, cy + 4 + i * 10, 12, 10), 200 * 16, 140 * 16);
    p.restore();

    // turn shifts both eyes 11 per unit and narrows the eye on the side the head turns away from.
    // At turn = 1 the eyes move 11 right, the left eye is 0.78 wide and the right eye is
    // unchanged.
    double shift = pose.turn * 11;
    double scaleL = 1 - std::max(0.0, pose.turn) * 0.22;
    double scaleR = 1 + std::min(0.0, pose.turn) * 0.22;
    QPointF eyeL(cx - 21 + shift, cy - 10);
    QPointF eyeR(cx + 21 + shift, cy - 10);

    // The blush sits 22 below each eye and is drawn before the eyes, so the eye patches overlap
    // its top.
    if (pose.blush > 0.01) {
        p.setPen(Qt::NoPen);
        for (QPointF e : {eyeL, eyeR}) {
            QRadialGradient b(e + QPointF(0, 22), 14);
            b.setColorAt(0, QColor(255, 110, 130, int(170 * pose.blush)));
            b.setColorAt(1, QColor(255, 110, 130, 0));
            p.setBrush(b);
            p.drawEllipse(e + QPointF(0, 22), 15, 10);
        }
    }

    drawEye(p, pose, eyeL, pose.eyeOpenL, scaleL, true);
    drawEye(p, pose, eyeR, pose.eyeOpenR, scaleR, false);
    // Brows are drawn only on an expressive face; they fade in with the expression, so a face
    // that changes a little at a time never grows brows all at once.
    const double browInk = pose.eyes == Eyes::Angry ? 1.0 : std::min(1.0, std::max(std::abs(pose.brow), pose.browUp) / 0.35);
    if (browInk > 0.01) {
        p.save();
        p.setOpacity(browInk);
        drawBrow(p, pose, eyeL, true);
        drawBrow(p, pose, eyeR, false);
        p.restore();
    }
    // The beak moves 1.2 times as far as the eyes, so in a turn it leads the face slightly.
    drawBeak(p, pose, QPointF(cx + shift * 1.2, cy + 14));

    drawSplat(p, pose.splat, QPointF(cx + 14 + shift, cy - 4));

    // Tears of laughter or pain.
    if (pose.tears > 0.01) {
        p.setPen(QPen(QColor(40, 90, 170), 1.6));
        for (int s : {-1, 1}) {
            // The tears start 16 outside each eye and slide down 16 as pose.tears goes from 0 to
            // 1.
            QPointF e = (s < 0 ? eyeL : eyeR) + QPointF(s * 16, 8 + pose.tears * 16);
            QPainterPath drop;
            drop.moveTo(e + QPointF(0, -9));
            drop.cubicTo(e + QPointF(6, 0), e + QPointF(5, 6), e + QPointF(0, 6));
            drop.cubicTo(e + QPointF(-5, 6), e + QPointF(-6, 0), e + QPointF(0, -9));
            p.setBrush(QColor(150, 210, 255, 220));
            p.drawPath(drop);
        }
    }
    if (pose.sweat > 0.01) {
        // The sweat drop sits at the right edge of the head and slides down 14 per unit of sweat.
        QPointF e(cx + 52, cy - 26 + pose.sweat * 14);
        QPainterPath drop;
        drop.moveTo(e + QPointF(0, -10));
        drop.cubicTo(e + QPointF(7, 0), e + QPointF(6, 7), e + QPointF(0, 7));
        drop.cubicTo(e + QPointF(-6, 7), e + QPointF(-7, 0), e + QPointF(0, -10));
        p.setBrush(QColor(150, 210, 255, 230));
        p.setPen(QPen(QColor(40, 90, 170), 1.6));
        p.drawPath(drop);
    }
}

void drawStars(QPainter& p, const Pose& pose)
{
    if (pose.stars <= 0.01)
        return;
    // Three stars, 120° apart, orbit an ellipse of 62 by 14 centred 58 above the head centre. A
    // starsPhase step of 1 is one full orbit.
    for (int i = 0; i < 3; ++i) {
        double a = pose.starsPhase * 2 * M_PI + i * 2 * M_PI / 3;
        QPointF c(RigGeometry::headCx + std::cos(a) * 62, RigGeometry::headCy - 58 + std::sin(a) * 14);
        p.save();
        p.translate(c);
        // a is in radians but is used here as degrees times 40. Each star spins as it orbits and
        // is scaled by pose.stars.
        p.rotate(a * 40);
        p.scale(pose.stars, pose.stars);
        p.setBrush(QColor(255, 226, 60));
        p.setPen(QPen(QColor(170, 110, 10), 2));
        p.drawPath(starPath(11, 5));
        p.restore();
    }
}

void drawHearts(QPainter& p, const Pose& pose)
{
    if (pose.hearts <= 0.01)
        return;
    for (int i = 0; i < 3; ++i) {
        // Each heart is a third of a cycle behind the previous one and rises 70 over its cycle.
        // The sin(π·ph) envelope makes it grow and fade at both ends of the cycle, so the wrap
        // from 1 back to 0 is invisible.
        double ph = std::fmod(pose.heartsPhase + i / 3.0, 1.0);
        QPointF c(-70 + i * 70 + std::sin(ph * 6.28 + i) * 8, -190 - ph * 70);
        double a = std::sin(ph * M_PI) * pose.hearts;
        p.save();
        p.translate(c);
        p.scale(0.6 + 0.4 * a, 0.6 + 0.4 * a);
        p.setOpacity(a);
        p.setBrush(QColor(240, 70, 100));
        p.setPen(QPen(QColor(150, 20, 50), 2));
        p.drawPath(heartPath(12));
        p.restore();
    }
}

void drawSpray(QPainter& p, QPointF nozzle, double amount, double phase)
{
    if (amount <= 0.01)
        return;
    p.save();
    p.translate(nozzle);
    // The whole mist shape is built pointing along -x from the nozzle, then rotated 28°.
    p.rotate(28); // the mist flies down towards the viewer on the screen's left
    // Cone of mist.
    QPainterPath cone;
    cone.moveTo(0, -3);
    cone.cubicTo(-40, -18, -110, -50, -150, -44);
    cone.cubicTo(-170, 0, -170, 20, -150, 44);
    cone.cubicTo(-110, 50, -40, 18, 0, 3);
    QLinearGradient g(0, 0, -160, 0);
    g.setColorAt(0, QColor(255, 255, 255, int(230 * amount)));
    g.setColorAt(0.5, QColor(220, 240, 255, int(170 * amount)));
    g.setColorAt(1, QColor(200, 230, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(cone);
    // Puffs that travel outwards, one cycle per loop.
    for (int i = 0; i < 5; ++i) {
        // Five puffs, spaced a fifth of a cycle apart, travel 130 outward while growing from
        // radius 8 to 34 and losing up to 70% of their alpha.
        double t = std::fmod(phase + i / 5.0, 1.0);
        QPointF c(-20 - t * 130, (i % 2 ? 1 : -1) * t * 14);
        double r = 8 + t * 26;
        QRadialGradient pg(c, r);
        pg.setColorAt(0, QColor(255, 255, 255, int(200 * amount * (1 - t * 0.7))));
        pg.setColorAt(1, QColor(230, 245, 255, 0));
        p.setBrush(pg);
        p.drawEllipse(c, r, r * 0.8);
    }
    // Droplets with a blue rim.
    for (int i = 0; i < 22; ++i) {
        double t = std::fmod(phase + i * 0.113, 1.0);
        // (i·37 mod 41) - 20 spreads the droplets over -1..1 without randomness. For example, i =
        // 1 gives 17/20 = 0.85, and the sideways spread grows with distance t.
        double spread = ((i * 37) % 41 - 20) / 20.0;
        QPointF c(-16 - t * 150, spread * t * 44);
        double r = 1.6 + t * 3.2;
        p.setBrush(QColor(170, 220, 255, int(240 * amount)));
        p.setPen(QPen(QColor(40, 110, 200, int(220 * amount)), 1));
        p.drawEllipse(c, r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, int(230 * amount)));
        p.drawEllipse(c + QPointF(-r * 0.3, -r * 0.3), r * 0.35, r * 0.35);
    }
    p.restore();
}

} // namespace

Pose mix(const Pose& a, const Pose& b, double t)
{
    // Fields not listed below are taken whole from a below t = 0.5 and from b from 0.5 on. Every
    // listed field is interpolated. At t = 0.25 the eye style comes from a, and beak becomes
    // a.beak + 0.25·(b.beak - a.beak).
    Pose r = t < 0.5 ? a : b;
#define M(f) r.f = lerp(a.f, b.f, t)
    M(x); M(y); M(lean); M(squash); M(headX); M(headY); M(headTilt); M(turn); M(beak); M(smile);
    M(tongue); M(eyeOpenL); M(eyeOpenR); M(lookX); M(lookY); M(brow); M(browUp); M(crest);
    M(crestSway); M(blush); M(wingL); M(wingR); M(wingLStretch); M(wingRStretch); M(footL);
    M(footR); M(tail); M(itemSpin); M(itemScale); M(tears); M(sweat); M(stars); M(starsPhase);
    M(splat); M(hearts); M(heartsPhase); M(spray); M(sprayPhase); M(pressed);
#undef M
    return r;
}

void drawItem(QPainter& p, Item item, double scale)
{
    p.save();
    // Every item is drawn around the origin, which drawParrot places at the holding wing's tip, so
    // each shape's grip point sits at (0, 0). Item::None draws nothing.
    p.scale(scale, scale);
    QPen ol(QColor(40, 36, 40), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (item) {
    case Item::None:
        break;
    case Item::Pot: {
        QLinearGradient g(-22, 0, 22, 0);
        g.setColorAt(0, QColor(150, 160, 172));
        g.setColorAt(0.35, QColor(236, 240, 246));
        g.setColorAt(1, QColor(110, 118, 130));
        p.setPen(ol);
        p.setBrush(QColor(90, 96, 108));
        // The pot's side handles are drawn before the body, so only their outer ends show.
        p.drawRoundedRect(QRectF(-30, -10, 10, 6), 3, 3);
        p.drawRoundedRect(QRectF(20, -10, 10, 6), 3, 3);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(-22, -14, 44, 32), 6, 6);
        p.drawEllipse(QRectF(-23, -19, 46, 10));
        p.setBrush(QColor(60, 60, 70));
        p.drawEllipse(QRectF(-4, -24, 8, 6));
        break;
    }
    case Item::Plate: {
        p.setPen(ol);
        p.setBrush(QColor(250, 250, 246));
        p.drawEllipse(QRectF(-26, -14, 52, 28));
        p.setPen(QPen(QColor(60, 110, 210), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(-21, -10, 42, 20));
        p.setPen(QPen(QColor(210, 215, 225), 1.5));
        p.drawEllipse(QRectF(-13, -6, 26, 12));
        break;
    }
    case Item::Spoon: {
        QLinearGradient g(-6, 0, 6, 0);
        g.setColorAt(0, QColor(170, 176, 188));
        g.setColorAt(0.4, QColor(250, 252, 255));
        g.setColorAt(1, QColor(130, 136, 150));
        p.setPen(ol);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(-3, -6, 6, 34), 3, 3);
        p.drawEllipse(QRectF(-9, -26, 18, 24));
        break;
    }
    case Item::Apple: {
        QRadialGradient g(QPointF(-6, -6), 24);
        g.setColorAt(0, QColor(255, 110, 100));
        g.setColorAt(0.6, QColor(214, 30, 36));
        g.setColorAt(1, QColor(140, 10, 20));
        p.setPen(ol);
        p.setBrush(g);
        QPainterPath a;
        a.moveTo(0, -12);
        a.cubicTo(12, -22, 26, -8, 20, 8);
        a.cubicTo(16, 20, 6, 22, 0, 18);
        a.cubicTo(-6, 22, -16, 20, -20, 8);
        a.cubicTo(-26, -8, -12, -22, 0, -12);
        p.drawPath(a);
        p.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -12), QPointF(2, -22));
        p.setPen(ol);
        p.setBrush(QColor(90, 180, 60));
        p.drawEllipse(QRectF(3, -26, 14, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(-13, -8, 6, 9));
        break;
    }
    case Item::Banana: {
        QPainterPath b;
        b.moveTo(-26, -12);
        b.cubicTo(-20, 14, 16, 20, 28, -4);
        b.cubicTo(22, 6, -10, 6, -20, -14);
        b.closeSubpath();
        QLinearGradient g(0, -10, 0, 16);
        g.setColorAt(0, QColor(255, 236, 90));
        g.setColorAt(1, QColor(226, 180, 30));
        p.setPen(ol);
        p.setBrush(g);
        p.drawPath(b);
        p.setBrush(QColor(90, 70, 30));
        p.drawEllipse(QRectF(-28, -16, 7, 6));
        break;
    }
    case Item::Cleaver: {
        QLinearGradient g(0, -16, 0, 14);
        g.setColorAt(0, QColor(236, 240, 246));
        g.setColorAt(1, QColor(140, 148, 160));
        p.setPen(ol);
        p.setBrush(QColor(140, 80, 40));
        p.drawRoundedRect(QRectF(10, -4, 24, 9), 4, 4);
        p.setBrush(g);
        QPainterPath bl;
        bl.moveTo(-26, -14);
        bl.lineTo(12, -14);
        bl.lineTo(12, 12);
        bl.lineTo(-24, 14);
        bl.quadTo(-30, 0, -26, -14);
        p.drawPath(bl);
        p.setBrush(QColor(60, 60, 70));
        p.drawEllipse(QRectF(-20, -9, 6, 6));
        break;
    }
    case Item::Pan: {
        p.setPen(ol);
        p.setBrush(QColor(120, 70, 40));
        p.drawRoundedRect(QRectF(18, -4, 28, 8), 4, 4);
        QRadialGradient g(QPointF(-4, -2), 24);
        g.setColorAt(0, QColor(90, 92, 100));
        g.setColorAt(1, QColor(30, 30, 36));
        p.setBrush(g);
        p.drawEllipse(QRectF(-24, -16, 44, 32));
        p.setPen(QPen(QColor(140, 140, 150), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(-18, -11, 32, 22));
        break;
    }
    case Item::Radish: {
        p.setPen(ol);
        p.setBrush(QColor(80, 170, 60));
        for (int i = -1; i <= 1; ++i) {
            p.save();
            p.translate(0, -10);
            p.rotate(i * 28);
            p.drawEllipse(QRectF(-5, -22, 10, 20));
            p.restore();
        }
        QRadialGradient g(QPointF(-5, -2), 20);
        g.setColorAt(0, QColor(255, 120, 160));
        g.setColorAt(1, QColor(200, 30, 80));
        p.setBrush(g);
        QPainterPath r;
        r.moveTo(0, -12);
        r.cubicTo(16, -12, 18, 6, 2, 18);
        r.lineTo(0, 26);
        r.lineTo(-2, 18);
        r.cubicTo(-18, 6, -16, -12, 0, -12);
        p.drawPath(r);
        break;
    }
    case Item::Teapot: {
        p.setPen(ol);
        p.setBrush(QColor(250, 250, 246));
        QPainterPath spout;
        spout.moveTo(16, 0);
        spout.cubicTo(26, -2, 28, -12, 34, -14);
        spout.lineTo(34, -10);
        spout.cubicTo(30, -6, 28, 8, 16, 10);
        p.drawPath(spout);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(40, 36, 40), 5));
        // The teapot's handle arc is drawn before the round body, so the body hides the handle's
        // ends.
        p.drawArc(QRectF(-32, -10, 16, 20), 90 * 16, 180 * 16);
        p.setPen(ol);
        QRadialGradient g(QPointF(-6, -6), 26);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(200, 214, 236));
        p.setBrush(g);
        p.drawEllipse(QRectF(-22, -16, 42, 32));
        p.setBrush(QColor(60, 110, 210));
        p.drawEllipse(QRectF(-12, -22, 22, 8));
        p.drawEllipse(QRectF(-3, -27, 6, 6));
        p.setPen(QPen(QColor(60, 110, 210), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(-14, -4, 28, 14), 200 * 16, 140 * 16);
        break;
    }
    case Item::Tomato: {
        QRadialGradient g(QPointF(-6, -6), 24);
        g.setColorAt(0, QColor(255, 130, 90));
        g.setColorAt(0.6, QColor(238, 52, 34));
        g.setColorAt(1, QColor(170, 24, 14));
        p.setPen(QPen(QColor(110, 20, 10), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(g);
        p.drawEllipse(QRectF(-20, -16, 40, 34));
        p.setPen(QPen(QColor(200, 40, 24), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(-12, -14, 24, 30), 60 * 16, 60 * 16);
        // Leafy calyx and a stalk.
        p.setPen(QPen(QColor(30, 90, 20), 1.4));
        p.setBrush(QColor(90, 180, 60));
        for (int i = 0; i < 5; ++i) {
            p.save();
            p.translate(0, -14);
            p.rotate(i * 72 + 10);
            p.drawEllipse(QRectF(-2.2, -1, 4.4, 9));
            p.restore();
        }
        p.setBrush(QColor(70, 140, 40));
        p.drawRoundedRect(QRectF(-1.6, -21, 3.2, 7), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(-13, -8, 6, 8));
        break;
    }
    case Item::Cloth: {
        QPainterPath c;
        c.moveTo(-18, -16);
        c.cubicTo(-6, -20, 8, -12, 20, -16);
        c.cubicTo(24, 0, 18, 16, 22, 30);
        c.cubicTo(8, 26, -6, 34, -20, 30);
        c.cubicTo(-14, 16, -22, 0, -18, -16);
        p.setPen(ol);
        p.setBrush(QColor(250, 250, 250));
        p.drawPath(c);
        p.save();
        // The stripes are clipped to the cloth, and the outline is stroked again afterwards so the
        // stripes do not cover it.
        p.setClipPath(c);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 50, 50, 200));
        for (int i = -3; i <= 3; ++i) {
            p.drawRect(QRectF(i * 10 - 2.5, -20, 5, 56));
            p.drawRect(QRectF(-24, i * 10 + 4, 50, 5));
        }
        p.restore();
        p.setPen(ol);
        p.setBrush(Qt::NoBrush);
        p.drawPath(c);
        break;
    }
    case Item::SprayBottle: {
        // Nozzle pointing to the screen left.
        QLinearGradient g(-12, 0, 12, 0);
        g.setColorAt(0, QColor(80, 160, 240, 230));
        g.setColorAt(0.4, QColor(170, 220, 255, 230));
        g.setColorAt(1, QColor(50, 120, 210, 230));
        p.setPen(ol);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(-12, -4, 26, 40), 7, 7);
        p.setBrush(QColor(245, 245, 245));
        p.drawRoundedRect(QRectF(-8, -14, 18, 12), 3, 3);
        QPainterPath head;
        head.moveTo(-8, -24);
        head.lineTo(10, -24);
        head.lineTo(10, -14);
        head.lineTo(-8, -14);
        head.closeSubpath();
        p.drawPath(head);
        // The nozzle bar reaches to x = -22 near y -23..-16. drawParrot starts the spray at (-22,
        // -20)·itemScale from the grip to match it.
        p.drawRect(QRectF(-22, -23, 14, 7));
        p.setBrush(QColor(230, 230, 230));
        QPainterPath trig;
        trig.moveTo(-6, -14);
        trig.quadTo(-14, -8, -10, 2);
        trig.lineTo(-6, 0);
        trig.closeSubpath();
        p.drawPath(trig);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 140));
        p.drawRoundedRect(QRectF(-8, 2, 5, 28), 2, 2);
        break;
    }
    case Item::NailFile: {
        p.setPen(ol);
        p.setBrush(QColor(250, 150, 190));
        p.drawRoundedRect(QRectF(-3, -28, 6, 44), 3, 3);
        p.setPen(QPen(QColor(200, 90, 140), 1));
        for (int i = 0; i < 7; ++i)
            p.drawLine(QPointF(-2, -24 + i * 5), QPointF(2, -22 + i * 5));
        break;
    }
    }
    p.restore();
}

void drawParrot(QPainter& p, const Pose& pose)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Shadow on the counter, squeezed when the parrot hops.
    p.save();
    // hop is the height above the counter, which is zero when y is 0 or more. The shadow narrows
    // 0.6 per unit of height, follows x at 60%, and fades by up to 60% at a height of 80. At y =
    // -40 and no squash, it is 106 wide at half strength.
    double hop = std::max(0.0, -pose.y);
    p.translate(pose.x * 0.6, 2);
    drawShadow(p, 130 - hop * 0.6 + pose.squash * 40, 1 - std::min(0.6, hop / 80));
    p.restore();

    // The body's transform: shift, lean about the feet, squash.
    QTransform body;
    // The lean rotates about (0, -20) in the body frame, near the feet. squash widens by 60% of
    // what it shortens: at squash 0.1 the body scales 1.06 across and 0.9 tall.
    body.translate(pose.x, pose.y);
    body.translate(0, -20);
    body.rotate(pose.lean);
    body.translate(0, 20);
    body.scale(1 + pose.squash * 0.6, 1 - pose.squash);

    // Tail behind everything.
    p.save();
    p.setTransform(body, true);
    drawTail(p, pose);
    p.restore();

    // Legs and feet stay on the counter unless lifted.
    QPointF hips[2], feet[2];
    double lifts[2] = {0, 0};
    // Hips are mapped through the body transform, but feet stay in the screen frame. The legs
    // stretch between the moving body and feet that follow x at half rate and rise only when y
    // goes negative. A lifted foot also moves 0.15 per unit outward.
    for (int i = 0; i < 2; ++i) {
        bool left = i == 0;
        lifts[i] = left ? pose.footL : pose.footR;
        double fx = left ? -RigGeometry::footX : RigGeometry::footX;
        hips[i] = body.map(QPointF(fx * 0.8, -30));
        feet[i] = QPointF(fx + pose.x * 0.5 + (left ? -1 : 1) * lifts[i] * 0.15, RigGeometry::footY - lifts[i] + std::min(0.0, pose.y));
        drawLeg(p, hips[i], feet[i]);
    }

    // The body is painted after the legs to cover the hip ends. The toes come next, over the
    // body's lower edge.
    p.save();
    p.setTransform(body, true);
    drawBody(p, pose);
    p.restore();
    for (int i = 0; i < 2; ++i)
        drawToes(p, feet[i], lifts[i], i == 0);
    // There is no save here: the body transform stays for the wings, item and head, and the outer
    // restore at the end drops it.
    p.setTransform(body, true);

    // Wings that cross in front of the face are painted after the head.
    const bool leftFront = pose.wingL < -40;
    const bool rightFront = pose.wingR < -40;
    if (!leftFront)
        drawWing(p, pose, true);
    if (!rightFront)
        drawWing(p, pose, false);

    // A held item raised above the shoulder goes behind the head, like the wing holding it.
    const double holdAngle = pose.itemInLeft ? pose.wingL : pose.wingR;
    // The item goes behind the head when the holding wing's angle exceeds 140.
    const bool itemBehind = holdAngle > 140;
    auto drawHeld = [&] {
        if (pose.item != Item::None) {
            QPointF tip = wingTip(pose, pose.itemInLeft);
            p.save();
            p.translate(tip);
            p.rotate(pose.itemSpin);
            drawItem(p, pose.item, pose.itemScale);
            p.restore();
            // The wing tip grips the item.
            p.save();
            p.translate(tip);
            p.setBrush(kBlue);
            p.setPen(outline(2.4));
            p.drawEllipse(QPointF(pose.itemInLeft ? 3 : -3, -4), 7, 9);
            p.restore();
            if (pose.item == Item::SprayBottle) {
                QPointF nozzle = tip + QPointF(-22 * pose.itemScale, -20 * pose.itemScale);
                drawSpray(p, nozzle, pose.spray, pose.sprayPhase);
            }
        }
    };
    if (itemBehind)
        drawHeld();

    QTransform head;
    // The head transform is composed onto the body transform, with its tilt pivoting at (0, -140)
    // in the body frame.
    head.translate(pose.headX, pose.headY);
    head.translate(0, -140);
    head.rotate(pose.headTilt);
    head.translate(0, 140);
    p.save();
    p.setTransform(head, true);
    drawHead(p, pose);
    drawStars(p, pose);
    p.restore();

    if (leftFront)
        drawWing(p, pose, true);
    if (rightFront)
        drawWing(p, pose, false);

    if (!itemBehind)
        drawHeld();
    // Hearts are painted last, in the head frame, so they float over the wings and the held item.
    p.save();
    p.setTransform(head, true);
    drawHearts(p, pose);
    p.restore();

    p.restore();
}

}
