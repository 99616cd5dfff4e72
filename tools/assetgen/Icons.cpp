/*
 * Draws the scene's round buttons and small link icons and returns them with their file names.
 * Every drawing function works in a 100 by 100 unit square that paint scales to the requested
 * pixel size. One function therefore serves both the 60- and 120-pixel buttons, or both the 25-
 * and 40-pixel icons. Several action faces call drawItem from Parrot.h for their picture, and
 * renderIcons pairs the image names from actionButtons with its faces by index.
 */
#include "Icons.h"

#include "Parrot.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

namespace assetgen {

namespace {

// Paints in a 100 x 100 unit square.
QImage paint(int px, const std::function<void(QPainter&)>& fn)
{
    // The painter scale of px / 100 maps the unit square onto the image, so at 25 pixels one unit
    // is a quarter pixel. The image starts transparent and is returned as plain ARGB32.
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(px / 100.0, px / 100.0);
    fn(p);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A round glossy button face in the given colour.
void buttonFace(QPainter& p, QColor color)
{
    // Layers run from back to front: a soft shadow ellipse set a little lower, the face with an
    // upper-left highlight and a white ring, a thin dark ring just outside it, and a gloss ellipse
    // across the top fading downward.
    QRadialGradient shadow(QPointF(50, 54), 50);
    shadow.setColorAt(0.85, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(50, 53), 49, 47);
    QRadialGradient g(QPointF(38, 30), 64);
    g.setColorAt(0, color.lighter(150));
    g.setColorAt(0.6, color);
    g.setColorAt(1, color.darker(150));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255), 4));
    p.drawEllipse(QPointF(50, 50), 44, 44);
    p.setPen(QPen(QColor(40, 30, 30, 160), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(50, 50), 46.5, 46.5);
    // Gloss.
    QLinearGradient gloss(0, 8, 0, 50);
    gloss.setColorAt(0, QColor(255, 255, 255, 140));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(20, 10, 60, 36));
}

void recButton(QPainter& p, int state)
{
    // 1 idle, 0 and 2 the two blink phases while recording, 3 replay (stop).
    QRadialGradient bezel(QPointF(40, 34), 66);
    bezel.setColorAt(0, QColor(110, 114, 124));
    bezel.setColorAt(1, QColor(36, 38, 44));
    p.setPen(QPen(QColor(250, 250, 250), 3.5));
    p.setBrush(bezel);
    p.drawEllipse(QPointF(50, 50), 45, 45);
    // The replay state returns early with a white stop square, so it has neither the red dot nor
    // the label.
    if (state == 3) {
        p.setBrush(QColor(250, 250, 250));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(32, 32, 36, 36), 5, 5);
        return;
    }
    // Phase 0 is a dim red with a grey label, phase 2 a bright red with a glow behind it, and
    // state 1 a steady red in between. The dot's highlight is lightened by 120% in the dim phase
    // and by 160% otherwise.
    QColor dot = state == 0 ? QColor(110, 20, 20) : state == 2 ? QColor(255, 40, 40) : QColor(226, 30, 30);
    if (state == 2) {
        QRadialGradient glow(QPointF(50, 46), 40);
        glow.setColorAt(0, QColor(255, 120, 100, 200));
        glow.setColorAt(1, QColor(255, 60, 40, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(50, 46), 40, 40);
    }
    QRadialGradient g(QPointF(44, 38), 26);
    g.setColorAt(0, dot.lighter(state == 0 ? 120 : 160));
    g.setColorAt(1, dot);
    p.setBrush(g);
    p.setPen(QPen(QColor(30, 0, 0), 2));
    p.drawEllipse(QPointF(50, 44), 20, 20);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(state == 0 ? QColor(170, 170, 170) : QColor(255, 255, 255));
    p.drawText(QRectF(0, 66, 100, 20), Qt::AlignCenter, "REC");
}

void movie(QPainter& p)
{
    // A film clapper in black.
    p.setPen(QPen(QColor(20, 20, 20), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(30, 30, 30));
    p.drawRoundedRect(QRectF(12, 40, 76, 48), 6, 6);
    p.save();
    p.translate(12, 38);
    // The clapper bar is drawn in a frame moved to (12, 38) and tilted 16 degrees up, so its four
    // white stripes, 18 units apart, tilt with it. restore returns to the upright frame for the
    // play triangle.
    p.rotate(-16);
    p.drawRoundedRect(QRectF(0, -16, 78, 16), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i) {
        QPainterPath stripe;
        stripe.moveTo(8 + i * 18, -14);
        stripe.lineTo(18 + i * 18, -14);
        stripe.lineTo(12 + i * 18, -2);
        stripe.lineTo(2 + i * 18, -2);
        stripe.closeSubpath();
        p.drawPath(stripe);
    }
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath play;
    play.moveTo(40, 52);
    play.lineTo(64, 64);
    play.lineTo(40, 76);
    play.closeSubpath();
    p.drawPath(play);
}

void roundBadge(QPainter& p, QColor color)
{
    QRadialGradient g(QPointF(38, 32), 62);
    g.setColorAt(0, color.lighter(140));
    g.setColorAt(1, color.darker(130));
    p.setBrush(g);
    p.setPen(QPen(Qt::white, 6));
    p.drawEllipse(QPointF(50, 50), 44, 44);
}

void info(QPainter& p)
{
    roundBadge(p, QColor(40, 120, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(50, 28), 8, 8);
    p.drawRoundedRect(QRectF(42, 42, 16, 38), 5, 5);
}

void like(QPainter& p)
{
    // A thumbs-up for the social page link.
    roundBadge(p, QColor(60, 90, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(24, 46, 14, 32), 3, 3);
    QPainterPath hand;
    hand.moveTo(42, 46);
    hand.lineTo(52, 24);
    hand.cubicTo(58, 18, 64, 24, 60, 34);
    hand.lineTo(57, 42);
    hand.lineTo(74, 42);
    hand.cubicTo(80, 42, 80, 50, 76, 52);
    hand.cubicTo(80, 56, 78, 62, 74, 62);
    hand.cubicTo(77, 66, 75, 72, 70, 72);
    hand.cubicTo(72, 76, 70, 80, 64, 80);
    hand.lineTo(42, 80);
    hand.closeSubpath();
    p.drawPath(hand);
}

void chirp(QPainter& p)
{
    // A speech bubble with a small bird, for the short-message page link.
    roundBadge(p, QColor(60, 170, 230));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(20, 24, 60, 40), 14, 14);
    bubble.moveTo(34, 60);
    bubble.lineTo(28, 78);
    bubble.lineTo(48, 62);
    // simplified merges the rounded rectangle and the tail triangle into one outline. Their
    // overlap then fills as one shape instead of leaving a hole under the path's default odd-even
    // fill rule.
    p.drawPath(bubble.simplified());
    // The bird is drawn in the badge's blue on top of the white bubble, so it reads as cut out of
    // it.
    p.setBrush(QColor(60, 170, 230));
    p.drawEllipse(QPointF(46, 44), 10, 9);
    p.drawEllipse(QPointF(57, 38), 6, 6);
    QPainterPath beak;
    beak.moveTo(62, 36);
    beak.lineTo(70, 38);
    beak.lineTo(62, 41);
    p.drawPath(beak);
    QPainterPath tail;
    tail.moveTo(38, 44);
    tail.lineTo(28, 38);
    tail.lineTo(34, 50);
    p.drawPath(tail);
}

void waterIcon(QPainter& p)
{
    buttonFace(p, QColor(50, 150, 230));
    p.save();
    p.translate(56, 52);
    drawItem(p, Item::SprayBottle, 1.05);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    // The five droplets step down 5 units each while their x cycles through 22, 26, 30, 22, 26.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(22 + (i % 3) * 4, 24 + i * 5), 2.4, 2.4);
}

// A generic face: the button face, then drawItem with the origin moved to at, which is (50, 52) by
// default.
void itemIcon(QPainter& p, QColor face, Item item, double scale, QPointF at = QPointF(50, 52))
{
    buttonFace(p, face);
    p.save();
    p.translate(at);
    drawItem(p, item, scale);
    p.restore();
}

void throwIcon(QPainter& p)
{
    // A plate flying off with speed lines.
    buttonFace(p, QColor(250, 150, 50));
    p.setPen(QPen(QColor(255, 255, 255, 220), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 64), QPointF(36, 58));
    p.drawLine(QPointF(18, 50), QPointF(34, 48));
    p.drawLine(QPointF(24, 76), QPointF(38, 68));
    p.save();
    p.translate(58, 46);
    p.rotate(-25);
    drawItem(p, Item::Plate, 1.2);
    p.restore();
}

void blenderIcon(QPainter& p)
{
    buttonFace(p, QColor(236, 84, 70));
    QPen ink(QColor(40, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(ink);
    QPainterPath jar;
    jar.moveTo(32, 24);
    jar.lineTo(68, 24);
    jar.lineTo(62, 62);
    jar.lineTo(38, 62);
    jar.closeSubpath();
    p.setBrush(QColor(220, 240, 255, 230));
    p.drawPath(jar);
    p.save();
    // The jar's contents are a rectangle from y = 42 clipped to the jar outline. restore drops the
    // clip before the lid and base, which overlap the jar's edges.
    p.setClipPath(jar);
    p.setBrush(QColor(255, 140, 170));
    p.drawRect(QRectF(20, 42, 60, 30));
    p.restore();
    p.setBrush(QColor(50, 50, 58));
    p.drawRoundedRect(QRectF(30, 18, 40, 8), 3, 3);
    p.setBrush(QColor(250, 250, 246));
    p.drawRoundedRect(QRectF(32, 62, 36, 18), 4, 4);
    p.setBrush(QColor(250, 200, 60));
    p.drawEllipse(QPointF(50, 71), 5, 5);
}

void lightsIcon(QPainter& p)
{
    buttonFace(p, QColor(250, 190, 40));
    QPen ink(QColor(60, 40, 20), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(ink);
    QRadialGradient g(QPointF(46, 38), 24);
    g.setColorAt(0, QColor(255, 255, 230));
    g.setColorAt(1, QColor(255, 230, 120));
    p.setBrush(g);
    QPainterPath bulb;
    bulb.moveTo(40, 66);
    bulb.cubicTo(40, 56, 28, 50, 28, 38);
    bulb.cubicTo(28, 26, 38, 18, 50, 18);
    bulb.cubicTo(62, 18, 72, 26, 72, 38);
    bulb.cubicTo(72, 50, 60, 56, 60, 66);
    bulb.closeSubpath();
    p.drawPath(bulb);
    p.setBrush(QColor(170, 176, 190));
    p.drawRoundedRect(QRectF(39, 66, 22, 12), 3, 3);
}

} // namespace

const std::vector<ActionButton>& actionButtons()
{
    // Built once on the first call and returned by reference; each entry pairs an outlet name with
    // the phone image name.
    static const std::vector<ActionButton> all = {
        {"btnZoltoWater", "btnWater"},
        {"btnZoltoThrow", "btnThrow"},
        {"btnZoltoBlender", "btnBlender"},
        {"btnZoltoTomato", "btnTomato"},
        {"btnZoltoLights", "btnLights"},
    };
    return all;
}

std::vector<Icon> renderIcons()
{
    std::vector<Icon> icons;
    for (int state = 0; state < 4; ++state) {
        // Each record state is drawn at 60 and 120 pixels, named RecButton0.png through
        // RecButton3-120.png.
        auto fn = [state](QPainter& p) { recButton(p, state); };
        icons.push_back({QString("RecButton%1.png").arg(state), paint(60, fn)});
        icons.push_back({QString("RecButton%1-120.png").arg(state), paint(120, fn)});
    }
    icons.push_back({"movieBlack.png", paint(25, movie)});
    icons.push_back({"movieBlackIpad.png", paint(40, movie)});
    icons.push_back({"Info2.png", paint(25, info)});
    icons.push_back({"Info2Ipad.png", paint(40, info)});
    icons.push_back({"facebookT25.png", paint(25, like)});
    icons.push_back({"facebookT25Ipad.png", paint(40, like)});
    icons.push_back({"twitterT25.png", paint(25, chirp)});
    icons.push_back({"twitterT25Ipad.png", paint(40, chirp)});

    // faces must hold one drawing per action button, in the order actionButtons lists them,
    // because the loop below indexes it by the button's position.
    const std::function<void(QPainter&)> faces[] = {
        waterIcon,
        throwIcon,
        blenderIcon,
        [](QPainter& p) { itemIcon(p, QColor(120, 200, 80), Item::Tomato, 1.5); },
        lightsIcon,
    };
    for (size_t i = 0; i < actionButtons().size(); ++i) {
        QString base = actionButtons()[i].image;
        // Each action button's picture is written as its image name plus ".png" at 60 pixels and
        // plus "-120.png" at 120 pixels.
        icons.push_back({base + ".png", paint(60, faces[i])});
        icons.push_back({base + "-120.png", paint(120, faces[i])});
    }
    return icons;
}

}
