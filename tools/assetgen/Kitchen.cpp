/*
 * Paints the kitchen backdrop for a Stage in points. renderKitchen makes an opaque white image of
 * the stage's pixel size, scales the painter by pxPerPoint and calls drawKitchen. drawKitchen
 * paints wall, window, shelf, clock, counter, sink and blender in that back-to-front order, then
 * lays a warm light and a vignette over the whole picture. Every part reads its layout rectangles
 * from the Stage and multiplies its own lengths by u, the stage's parrotScale divided by 0.92, so
 * the details scale with the stage. drawBlender can also be called on its own with a horizontal
 * wobble; the kitchen draws it at rest.
 */
#include "Kitchen.h"

#include "Parrot.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace assetgen {

namespace {

const QColor kInk(52, 40, 34);

// A round-capped, round-joined pen in the shared dark ink; callers pass widths already multiplied
// by u.
QPen ink(double w) { return QPen(kInk, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void drawWall(QPainter& p, const Stage& s, double u)
{
    const double W = s.points.width();
    QLinearGradient g(0, 0, 0, s.wallBottom);
    g.setColorAt(0, QColor(255, 236, 196));
    g.setColorAt(1, QColor(250, 220, 170));
    p.fillRect(QRectF(0, 0, W, s.wallBottom), g);
    // Soft wallpaper: stripes with small flowers.
    p.setPen(Qt::NoPen);
    // Pale stripes 12u wide every 28u cover the wall down to the top of the tiles.
    for (double x = 0; x < W; x += 28 * u) {
        p.setBrush(QColor(255, 246, 220, 90));
        p.drawRect(QRectF(x, 0, 12 * u, s.splashTop));
    }
    // A sparse motif: small diamonds between the stripes.
    p.setBrush(QColor(240, 180, 140, 110));
    for (double x = 20 * u; x < W; x += 28 * u) {
        for (double y = 30 * u; y < s.splashTop - 20 * u; y += 56 * u) {
            // Odd columns of diamonds drop by half their 56u spacing. At u = 1 the column at x =
            // 20 starts at y = 30, and the one at x = 48 starts at y = 58.
            double yy = y + (int(x / (28 * u)) % 2) * 28 * u;
            QPolygonF d({QPointF(x, yy - 4 * u), QPointF(x + 3 * u, yy), QPointF(x, yy + 4 * u), QPointF(x - 3 * u, yy)});
            p.drawPolygon(d);
        }
    }
    // Moulding above the tiles.
    p.setBrush(QColor(236, 200, 150));
    p.setPen(ink(1.2 * u));
    // The moulding extends 2 points past both image edges, so its side outlines fall off the
    // picture.
    p.drawRect(QRectF(-2, s.splashTop - 6 * u, W + 4, 6 * u));

    // Tiled backsplash.
    QRectF tiles(0, s.splashTop, W, s.wallBottom - s.splashTop);
    QLinearGradient tg(0, tiles.top(), 0, tiles.bottom());
    tg.setColorAt(0, QColor(226, 244, 246));
    tg.setColorAt(1, QColor(196, 226, 232));
    p.fillRect(tiles, tg);
    double t = 28 * u;
    p.setPen(QPen(QColor(170, 204, 212), 1.2 * u));
    for (double y = tiles.top(); y < tiles.bottom(); y += t)
        p.drawLine(QPointF(0, y), QPointF(W, y));
    int row = 0;
    // Vertical joints shift by half a tile on every other row, giving a brick bond. The last row's
    // joints stop at the bottom of the tiles.
    for (double y = tiles.top(); y < tiles.bottom(); y += t, ++row)
        for (double x = (row % 2) * t / 2; x < W; x += t)
            p.drawLine(QPointF(x, y), QPointF(x, std::min(y + t, tiles.bottom())));
    // A few blue accent tiles.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 180, 220, 120));
    row = 0;
    // Accent tiles go only on whole tiles where (3 * row + 2 * col) mod 7 is 0: row 0 column 0,
    // row 1 column 2, row 2 column 4. The 0.5 tolerance lets a last row that ends at the bottom,
    // give or take rounding in the repeated sums, still count.
    for (double y = tiles.top(); y + t <= tiles.bottom() + 0.5; y += t, ++row) {
        int col = 0;
        for (double x = (row % 2) * t / 2; x + t <= W; x += t, ++col)
            if ((row * 3 + col * 2) % 7 == 0)
                p.drawRect(QRectF(x + 2 * u, y + 2 * u, t - 4 * u, t - 4 * u));
    }
}

void drawWindow(QPainter& p, const Stage& s, double u)
{
    QRectF w = s.window;
    // Sky, sun, hills and clouds behind the glass.
    QLinearGradient sky(0, w.top(), 0, w.bottom());
    sky.setColorAt(0, QColor(110, 180, 250));
    sky.setColorAt(1, QColor(200, 236, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(w);
    p.save();
    // The sun, hills, clouds and sheen are clipped to the glass. The hills are ellipses centred
    // below the window, so only their tops show.
    p.setClipRect(w);
    QRadialGradient sun(w.topLeft() + QPointF(w.width() * 0.72, w.height() * 0.26), 30 * u);
    sun.setColorAt(0, QColor(255, 250, 200));
    sun.setColorAt(0.4, QColor(255, 230, 110));
    sun.setColorAt(1, QColor(255, 230, 110, 0));
    p.setBrush(sun);
    p.drawEllipse(sun.center(), 30 * u, 30 * u);
    p.setBrush(QColor(120, 200, 90));
    p.drawEllipse(QPointF(w.left() + w.width() * 0.2, w.bottom() + 10 * u), w.width() * 0.6, 40 * u);
    p.setBrush(QColor(90, 176, 74));
    p.drawEllipse(QPointF(w.left() + w.width() * 0.85, w.bottom() + 16 * u), w.width() * 0.55, 36 * u);
    p.setBrush(QColor(255, 255, 255, 230));
    for (int i = 0; i < 2; ++i) {
        QPointF c = w.topLeft() + QPointF(w.width() * (0.28 + i * 0.4), w.height() * (0.22 + i * 0.22));
        p.drawEllipse(c, 12 * u, 6 * u);
        p.drawEllipse(c + QPointF(8 * u, -3 * u), 9 * u, 7 * u);
        p.drawEllipse(c + QPointF(-9 * u, 1 * u), 8 * u, 5 * u);
    }
    // Glass sheen.
    p.setBrush(QColor(255, 255, 255, 50));
    QPainterPath sheen;
    sheen.moveTo(w.left() + w.width() * 0.1, w.bottom());
    sheen.lineTo(w.left() + w.width() * 0.35, w.top());
    sheen.lineTo(w.left() + w.width() * 0.5, w.top());
    sheen.lineTo(w.left() + w.width() * 0.25, w.bottom());
    p.drawPath(sheen);
    p.restore();
    // Frame and mullions.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(250, 250, 248), 7 * u));
    p.drawRect(w);
    p.setPen(QPen(QColor(250, 250, 248), 4.5 * u));
    p.drawLine(QPointF(w.center().x(), w.top()), QPointF(w.center().x(), w.bottom()));
    p.drawLine(QPointF(w.left(), w.center().y()), QPointF(w.right(), w.center().y()));
    p.setPen(ink(1.4 * u));
    // The ink outline sits 3.5u outside the window, half of the 7u frame pen, so it traces the
    // frame's outer edge.
    p.drawRect(w.adjusted(-3.5 * u, -3.5 * u, 3.5 * u, 3.5 * u));
    // Sill with a little potted herb.
    QRectF sill(w.left() - 10 * u, w.bottom() + 3 * u, w.width() + 20 * u, 7 * u);
    p.setBrush(QColor(250, 250, 248));
    p.drawRoundedRect(sill, 2 * u, 2 * u);
    QPointF pot(w.left() + w.width() * 0.2, sill.top());
    p.setBrush(QColor(90, 170, 70));
    // Each leaf's y offset is -16u + 2u * |i|, so the outer leaves sit lower; the pot drawn next
    // covers their lower ends.
    for (int i = -2; i <= 2; ++i)
        p.drawEllipse(pot + QPointF(i * 4 * u, -16 * u - std::abs(i) * -2 * u), 4 * u, 7 * u);
    p.setBrush(QColor(210, 110, 70));
    QPainterPath potPath;
    potPath.moveTo(pot + QPointF(-9 * u, -12 * u));
    potPath.lineTo(pot + QPointF(9 * u, -12 * u));
    potPath.lineTo(pot + QPointF(6 * u, 0));
    potPath.lineTo(pot + QPointF(-6 * u, 0));
    potPath.closeSubpath();
    p.drawPath(potPath);

    // Gingham curtains on both sides, tied back.
    for (int side : {-1, 1}) {
        // side -1 is the left curtain. Its outer edge x0 lies 14u outside the window and its inner
        // edge 16% of the width inside, and the curves pinch it to the tie point at 60% of the
        // window height.
        double x0 = side < 0 ? w.left() - 14 * u : w.right() + 14 * u;
        double inner = side < 0 ? w.left() + w.width() * 0.16 : w.right() - w.width() * 0.16;
        QPainterPath c;
        c.moveTo(x0, w.top() - 10 * u);
        c.lineTo(inner, w.top() - 10 * u);
        c.cubicTo(inner, w.top() + w.height() * 0.3, x0 + side * -4 * u, w.top() + w.height() * 0.5, x0 + side * -2 * u, w.top() + w.height() * 0.6);
        c.cubicTo(x0 + side * -10 * u, w.top() + w.height() * 0.8, x0 + side * -6 * u, w.bottom(), x0 + side * -14 * u, w.bottom() + 6 * u);
        c.lineTo(x0, w.bottom() + 6 * u);
        c.closeSubpath();
        p.setBrush(QColor(255, 250, 246));
        p.setPen(ink(1.4 * u));
        p.drawPath(c);
        p.save();
        // The gingham is two sets of translucent red stripes, 6u wide every 12u, clipped to the
        // curtain so the crossings come out darker.
        p.setClipPath(c);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 70, 70, 120));
        for (double x = w.left() - 30 * u; x < w.right() + 30 * u; x += 12 * u)
            p.drawRect(QRectF(x, w.top() - 20 * u, 6 * u, w.height() + 40 * u));
        for (double y = w.top() - 20 * u; y < w.bottom() + 20 * u; y += 12 * u)
            p.drawRect(QRectF(w.left() - 30 * u, y, w.width() + 60 * u, 6 * u));
        p.restore();
        p.setPen(QPen(QColor(220, 60, 60), 3 * u));
        double ty = w.top() + w.height() * 0.6;
        p.drawLine(QPointF(x0 + side * -1 * u, ty - 4 * u), QPointF(x0 + side * -8 * u, ty + 2 * u));
    }
    // Curtain rod.
    p.setPen(ink(1.2 * u));
    p.setBrush(QColor(170, 110, 60));
    // The rod is drawn after the curtains, from 14u to 9u above the window, covering their tops,
    // which start 10u above it.
    p.drawRoundedRect(QRectF(w.left() - 22 * u, w.top() - 14 * u, w.width() + 44 * u, 5 * u), 2 * u, 2 * u);
}

void drawJar(QPainter& p, QRectF r, QColor contents, double u, int pattern)
{
    QLinearGradient glass(r.left(), 0, r.right(), 0);
    glass.setColorAt(0, QColor(200, 230, 240, 150));
    glass.setColorAt(0.3, QColor(255, 255, 255, 170));
    glass.setColorAt(1, QColor(170, 210, 226, 150));
    // The contents fill the lower 70% of the jar. The glass, drawn after them with a translucent
    // gradient, tints them.
    QRectF fill(r.left() + 2 * u, r.top() + r.height() * 0.3, r.width() - 4 * u, r.height() * 0.7 - 2 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(contents);
    p.drawRoundedRect(fill, 3 * u, 3 * u);
    p.setBrush(contents.darker(130));
    for (int i = 0; i < 8; ++i) {
        // fmod wraps each speck inside the filling, less a 1.5u margin on each side. pattern
        // shifts the sequence so neighbouring jars do not look alike.
        double x = fill.left() + std::fmod(i * 7.3 * u + pattern * 3 * u, fill.width() - 3 * u) + 1.5 * u;
        double y = fill.top() + std::fmod(i * 5.1 * u + pattern * 2 * u, fill.height() - 3 * u) + 1.5 * u;
        p.drawEllipse(QPointF(x, y), 1.6 * u, 1.2 * u);
    }
    p.setBrush(glass);
    p.setPen(ink(1.3 * u));
    p.drawRoundedRect(r, 4 * u, 4 * u);
    p.setBrush(QColor(200, 90, 60));
    p.drawRoundedRect(QRectF(r.left() - 1 * u, r.top() - 5 * u, r.width() + 2 * u, 7 * u), 2 * u, 2 * u);
    p.setBrush(QColor(255, 250, 230));
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.45, r.width() * 0.6, r.height() * 0.25));
}

void drawShelf(QPainter& p, const Stage& s, double u)
{
    QRectF b = s.shelf;
    // Jars and a rolling pin on the board.
    double jw = 22 * u;
    const QColor contents[] = {QColor(230, 180, 90), QColor(150, 90, 60), QColor(250, 240, 200), QColor(200, 60, 60)};
    // Three jars on the phone and four on the tablet, matching the four colours in contents.
    // Heights alternate between 30u and 38u, and each jar stands on the board's top edge.
    int n = s.tablet ? 4 : 3;
    for (int i = 0; i < n; ++i) {
        double h = (30 + (i % 2) * 8) * u;
        QRectF r(b.left() + 10 * u + i * (jw + 10 * u), b.top() - h, jw, h);
        drawJar(p, r, contents[i], u, i);
    }
    // Board and brackets.
    QLinearGradient g(0, b.top(), 0, b.bottom());
    g.setColorAt(0, QColor(200, 140, 80));
    g.setColorAt(1, QColor(150, 96, 50));
    p.setBrush(g);
    p.setPen(ink(1.3 * u));
    p.drawRoundedRect(b, 2 * u, 2 * u);
    p.setBrush(QColor(150, 96, 50));
    for (double x : {b.left() + 16 * u, b.right() - 16 * u}) {
        QPainterPath br;
        br.moveTo(x - 3 * u, b.bottom());
        br.lineTo(x + 3 * u, b.bottom());
        br.lineTo(x + 3 * u, b.bottom() + 12 * u);
        br.quadTo(x - 1 * u, b.bottom() + 6 * u, x - 3 * u, b.bottom());
        p.drawPath(br);
    }
    // Soft shadow under the shelf.
    QLinearGradient sh(0, b.bottom(), 0, b.bottom() + 10 * u);
    sh.setColorAt(0, QColor(120, 70, 30, 60));
    sh.setColorAt(1, QColor(120, 70, 30, 0));
    p.fillRect(QRectF(b.left(), b.bottom(), b.width(), 10 * u), sh);
}

void drawClock(QPainter& p, const Stage& s, double u)
{
    // An empty clock rectangle means the stage has no clock, and nothing is drawn.
    if (s.clock.isEmpty())
        return;
    QRectF c = s.clock;
    p.setPen(ink(2 * u));
    p.setBrush(QColor(230, 90, 70));
    p.drawEllipse(c);
    p.setBrush(QColor(255, 252, 240));
    p.drawEllipse(c.adjusted(6 * u, 6 * u, -6 * u, -6 * u));
    QPointF m = c.center();
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        double R = c.width() / 2;
        // Angle 0 is three o'clock. Every third tick (i = 0, 3, 6, 9) reaches in to 0.6 of the
        // radius with a thicker pen; the rest reach to 0.7.
        double r0 = R * 0.8, r1 = R * (i % 3 ? 0.7 : 0.6);
        p.setPen(ink((i % 3 ? 1.2 : 2.2) * u));
        p.drawLine(m + QPointF(std::cos(a) * r0, std::sin(a) * r0), m + QPointF(std::cos(a) * r1, std::sin(a) * r1));
    }
    p.setPen(ink(2.6 * u));
    // The hands are fixed: one points straight up to 28% of the height, the other towards the
    // lower right.
    p.drawLine(m, m + QPointF(0, -c.height() * 0.28));
    p.drawLine(m, m + QPointF(c.width() * 0.2, c.height() * 0.08));
    p.setBrush(kInk);
    p.drawEllipse(m, 2.5 * u, 2.5 * u);
}

void drawCounter(QPainter& p, const Stage& s, double u)
{
    const double W = s.points.width(), H = s.points.height();
    // Shadow of the counter's back edge on the tiles.
    QLinearGradient sh(0, s.wallBottom - 8 * u, 0, s.wallBottom);
    sh.setColorAt(0, QColor(60, 90, 100, 0));
    sh.setColorAt(1, QColor(60, 90, 100, 70));
    // A darkening strip 8u tall just above wallBottom reads as the counter's shadow on the tiles.
    p.fillRect(QRectF(0, s.wallBottom - 8 * u, W, 8 * u), sh);
    // Butcher-block top.
    QRectF top(0, s.wallBottom, W, s.counterFront - s.wallBottom);
    QLinearGradient g(0, top.top(), 0, top.bottom());
    g.setColorAt(0, QColor(214, 160, 100));
    g.setColorAt(1, QColor(236, 186, 122));
    p.fillRect(top, g);
    p.setPen(QPen(QColor(190, 130, 76, 160), 1 * u));
    for (double x = 14 * u; x < W; x += 26 * u) {
        // Strips of wood converge slightly towards the back for depth.
        double back = (x - W / 2) * 0.9 + W / 2;
        // Each line's back end is pulled 10% towards the centre. With W = 320, the line at x = 14
        // starts at (14 - 160) * 0.9 + 160 = 28.6.
        p.drawLine(QPointF(back, top.top()), QPointF(x, top.bottom()));
    }
    // Front edge.
    QRectF edge(0, s.counterFront, W, 9 * u);
    QLinearGradient eg(0, edge.top(), 0, edge.bottom());
    eg.setColorAt(0, QColor(200, 136, 76));
    eg.setColorAt(1, QColor(160, 100, 52));
    p.fillRect(edge, eg);
    p.setPen(ink(1.4 * u));
    p.drawLine(QPointF(0, edge.top()), QPointF(W, edge.top()));
    p.drawLine(QPointF(0, edge.bottom()), QPointF(W, edge.bottom()));

    // Cabinet fronts.
    QRectF cab(0, edge.bottom(), W, H - edge.bottom());
    QLinearGradient cg(0, cab.top(), 0, cab.bottom());
    cg.setColorAt(0, QColor(110, 190, 186));
    cg.setColorAt(1, QColor(80, 160, 160));
    p.fillRect(cab, cg);
    QLinearGradient topShade(0, cab.top(), 0, cab.top() + 14 * u);
    topShade.setColorAt(0, QColor(20, 60, 60, 90));
    topShade.setColorAt(1, QColor(20, 60, 60, 0));
    p.fillRect(QRectF(cab.left(), cab.top(), cab.width(), 14 * u), topShade);
    int doors = s.tablet ? 4 : 3;
    double gap = 6 * u;
    // Doors share the width evenly after doors + 1 gaps. On a 320-point phone at u = 1 that is
    // (320 - 24) / 3, about 98.7 each.
    double dw = (W - gap * (doors + 1)) / doors;
    // A drawer row, then doors.
    double drawerH = (s.tablet ? 60 : 30) * u / (s.tablet ? 2.09 : 1);
    for (int i = 0; i < doors; ++i) {
        double x = gap + i * (dw + gap);
        QRectF drawer(x, cab.top() + gap, dw, drawerH);
        // The door runs past the bottom of the image, so only its top and sides show. Its gradient
        // always spans 120u from the top of each rectangle, whatever the rectangle's height.
        QRectF door(x, drawer.bottom() + gap, dw, H - drawer.bottom() + 40 * u);
        for (QRectF r : {drawer, door}) {
            QLinearGradient dg(0, r.top(), 0, r.top() + 120 * u);
            dg.setColorAt(0, QColor(150, 218, 212));
            dg.setColorAt(1, QColor(104, 184, 180));
            p.setBrush(dg);
            p.setPen(ink(1.4 * u));
            p.drawRoundedRect(r, 4 * u, 4 * u);
        }
        // Knobs.
        p.setPen(ink(1.2 * u));
        QRadialGradient kg(QPointF(x + dw / 2 - 1 * u, drawer.center().y() - 1 * u), 5 * u);
        kg.setColorAt(0, QColor(255, 240, 200));
        kg.setColorAt(1, QColor(200, 150, 60));
        p.setBrush(kg);
        p.drawRoundedRect(QRectF(x + dw / 2 - 9 * u, drawer.center().y() - 2.5 * u, 18 * u, 5 * u), 2.5 * u, 2.5 * u);
        // Drawers get a centred bar pull. Door knobs alternate, on the right of even doors and the
        // left of odd ones, 20u below the door's top.
        double knobX = (i % 2 == 0) ? x + dw - 12 * u : x + 12 * u;
        p.drawEllipse(QPointF(knobX, door.top() + 20 * u), 3.6 * u, 3.6 * u);
    }
}

void drawSink(QPainter& p, const Stage& s, double u)
{
    QRectF b = s.sinkBasin;
    // Faucet behind the basin.
    QPointF base(b.center().x() + b.width() * 0.12, s.wallBottom + 2 * u);
    double h = 58 * u;
    QLinearGradient chrome(base.x() - 6 * u, 0, base.x() + 6 * u, 0);
    chrome.setColorAt(0, QColor(150, 160, 176));
    chrome.setColorAt(0.45, QColor(250, 252, 255));
    chrome.setColorAt(1, QColor(120, 128, 140));
    QPainterPath neck;
    neck.moveTo(base);
    neck.lineTo(base + QPointF(0, -h));
    neck.cubicTo(base + QPointF(0, -h - 20 * u), base + QPointF(-30 * u, -h - 20 * u), base + QPointF(-30 * u, -h + 6 * u));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 10 * u, Qt::SolidLine, Qt::RoundCap));
    // The neck is stroked twice, first with a 10u dark pen and then a 7u chrome pen, so a dark
    // outline 1.5u wide shows on each side.
    p.drawPath(neck);
    p.setPen(QPen(QBrush(chrome), 7 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(neck);
    p.setPen(ink(1.3 * u));
    p.setBrush(chrome);
    p.drawRoundedRect(QRectF(base.x() - 9 * u, base.y() - 8 * u, 18 * u, 10 * u), 3 * u, 3 * u);
    for (int side : {-1, 1}) {
        QPointF hpos = base + QPointF(side * 20 * u, -4 * u);
        p.setBrush(chrome);
        p.drawRoundedRect(QRectF(hpos.x() - 3 * u, hpos.y() - 8 * u, 6 * u, 10 * u), 2 * u, 2 * u);
        // The left handle's cap is red and the right one blue.
        p.setBrush(side < 0 ? QColor(230, 70, 60) : QColor(70, 120, 230));
        p.drawEllipse(hpos + QPointF(0, -10 * u), 5 * u, 3 * u);
    }
    // Basin: a steel rim, a dark bowl, dishes peeking out.
    QLinearGradient rim(0, b.top(), 0, b.bottom());
    rim.setColorAt(0, QColor(236, 240, 246));
    rim.setColorAt(1, QColor(160, 170, 184));
    p.setBrush(rim);
    p.setPen(ink(1.5 * u));
    p.drawEllipse(b.adjusted(-5 * u, -3 * u, 5 * u, 3 * u));
    QLinearGradient bowl(0, b.top(), 0, b.bottom());
    bowl.setColorAt(0, QColor(90, 100, 116));
    bowl.setColorAt(1, QColor(170, 180, 194));
    p.setBrush(bowl);
    p.drawEllipse(b);
    p.save();
    QPainterPath clip;
    clip.addRect(QRectF(b.left() - 40 * u, b.top() - 80 * u, b.width() + 80 * u, 80 * u + b.height() * 0.55));
    // The clip keeps everything from 80u above the basin down to 55% of its height. The dishes
    // drawn next therefore lose their lower parts, as if sunk in the water. The outer restore ends
    // this clip before the bubbles are drawn.
    p.setClipPath(clip);
    // Plate rims and a spoon handle stand up out of the water.
    p.save();
    p.translate(b.center() + QPointF(-b.width() * 0.22, -2 * u));
    p.rotate(-12);
    p.setPen(ink(1.3 * u));
    p.setBrush(QColor(250, 250, 246));
    p.drawEllipse(QRectF(-14 * u, -16 * u, 28 * u, 28 * u));
    p.setPen(QPen(QColor(60, 110, 210), 2 * u));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(-10 * u, -12 * u, 20 * u, 20 * u));
    p.restore();
    p.save();
    p.translate(b.center() + QPointF(b.width() * 0.02, -1 * u));
    p.rotate(18);
    p.setPen(ink(1.2 * u));
    p.setBrush(QColor(200, 206, 216));
    p.drawRoundedRect(QRectF(-2 * u, -22 * u, 4 * u, 24 * u), 2 * u, 2 * u);
    p.restore();
    p.save();
    p.translate(b.center() + QPointF(b.width() * 0.28, 0));
    p.setPen(ink(1.2 * u));
    p.setBrush(QColor(70, 72, 80));
    p.drawRoundedRect(QRectF(-3 * u, -16 * u, 6 * u, 16 * u), 2 * u, 2 * u);
    p.restore();
    p.restore();
    // Soap bubbles on the rim.
    p.setPen(QPen(QColor(255, 255, 255, 220), 1 * u));
    p.setBrush(QColor(255, 255, 255, 90));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(b.left() + b.width() * (0.3 + 0.1 * i), b.center().y() - 2 * u - (i % 2) * 3 * u), (2 + i % 3) * u, (2 + i % 3) * u);
}

} // namespace

void drawBlender(QPainter& p, const Stage& s, double wobble)
{
    // u is computed as in drawKitchen. wobble shifts only the jar, by wobble * u, and tilts the
    // smoothie's surface, while the shadow and motor base stay put.
    const double u = s.parrotScale / 0.92;
    QRectF base = s.blenderBase;
    QRectF jar = s.blenderJar;
    // Shadow on the counter.
    QRadialGradient sh(QPointF(base.center().x(), base.bottom()), base.width() * 0.7);
    sh.setColorAt(0, QColor(60, 30, 10, 90));
    sh.setColorAt(1, QColor(60, 30, 10, 0));
    p.save();
    p.translate(base.center().x(), base.bottom());
    // The translate, scale, translate squashes the round shadow to 18% of its height around the
    // bottom centre of the base, making a flat ellipse on the counter.
    p.scale(1, 0.18);
    p.translate(-base.center().x(), -base.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(sh);
    p.drawEllipse(QPointF(base.center().x(), base.bottom()), base.width() * 0.7, base.width() * 0.7);
    p.restore();

    // Jar: wider at the top, a pink smoothie inside.
    p.save();
    p.translate(wobble * u, 0);
    QPainterPath glass;
    // The glass narrows by 14% of the jar width on each side towards the bottom. It starts 8u
    // below the jar's top, where the lid covers it.
    double inset = jar.width() * 0.14;
    glass.moveTo(jar.left(), jar.top() + 8 * u);
    glass.lineTo(jar.right(), jar.top() + 8 * u);
    glass.lineTo(jar.right() - inset, jar.bottom());
    glass.lineTo(jar.left() + inset, jar.bottom());
    glass.closeSubpath();
    // Handle.
    p.setPen(QPen(kInk, 7 * u, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath handle;
    handle.moveTo(jar.right() - 2 * u, jar.top() + 20 * u);
    handle.cubicTo(jar.right() + 16 * u, jar.top() + 22 * u, jar.right() + 14 * u, jar.bottom() - 20 * u, jar.right() - inset, jar.bottom() - 14 * u);
    // Stroking the handle with a wide ink pen and then a narrower grey one gives it an outline. It
    // is drawn before the glass, so the glass covers its ends.
    p.drawPath(handle);
    p.setPen(QPen(QColor(60, 60, 70), 4.5 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle);
    p.save();
    p.setClipPath(glass);
    double level = jar.top() + jar.height() * 0.5;
    QLinearGradient juice(0, level, 0, jar.bottom());
    juice.setColorAt(0, QColor(255, 140, 170));
    juice.setColorAt(1, QColor(220, 70, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(juice);
    QPainterPath surf;
    surf.moveTo(jar.left() - 5, level + wobble * 2 * u);
    // The surface tilts against wobble, and its middle rises 5u plus 3u per unit of wobble. At u =
    // 1 and wobble 1, the left end sits 2 points below the level, the right end 2 above, and the
    // curve's control point 8 above.
    surf.quadTo(jar.center().x(), level - 5 * u - std::abs(wobble) * 3 * u, jar.right() + 5, level - wobble * 2 * u);
    surf.lineTo(jar.right() + 5, jar.bottom() + 5);
    surf.lineTo(jar.left() - 5, jar.bottom() + 5);
    surf.closeSubpath();
    p.drawPath(surf);
    p.setBrush(QColor(255, 220, 230, 200));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(jar.left() + jar.width() * (0.25 + 0.1 * i), level + (8 + (i * 13) % 30) * u), (1.5 + i % 2) * u, (1.5 + i % 2) * u);
    // Strawberry halves floating.
    p.setBrush(QColor(230, 40, 60));
    p.drawEllipse(QPointF(jar.left() + jar.width() * 0.35, level + 4 * u), 5 * u, 4 * u);
    p.drawEllipse(QPointF(jar.left() + jar.width() * 0.62, level + 2 * u), 4 * u, 3.5 * u);
    p.restore();
    QLinearGradient gl(jar.left(), 0, jar.right(), 0);
    gl.setColorAt(0, QColor(200, 230, 245, 90));
    gl.setColorAt(0.25, QColor(255, 255, 255, 150));
    gl.setColorAt(0.5, QColor(210, 236, 250, 50));
    gl.setColorAt(1, QColor(160, 200, 226, 110));
    p.setBrush(gl);
    p.setPen(ink(1.8 * u));
    // The glass is drawn after the juice with a mostly translucent gradient, so the smoothie shows
    // through, tinted.
    p.drawPath(glass);
    p.setPen(QPen(QColor(255, 255, 255, 200), 3 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(jar.left() + 9 * u, jar.top() + 18 * u), QPointF(jar.left() + inset + 7 * u, jar.bottom() - 10 * u));
    // Lid.
    p.setPen(ink(1.5 * u));
    p.setBrush(QColor(50, 50, 58));
    p.drawRoundedRect(QRectF(jar.left() - 3 * u, jar.top(), jar.width() + 6 * u, 11 * u), 4 * u, 4 * u);
    p.drawRoundedRect(QRectF(jar.center().x() - 8 * u, jar.top() - 7 * u, 16 * u, 9 * u), 3 * u, 3 * u);
    // This restore ends the wobble translation, so the motor base below is drawn in place.
    p.restore();

    // Motor base: red with a chrome band, a dial and a push button.
    QPainterPath bp;
    bp.moveTo(base.left() + 8 * u, base.top());
    bp.lineTo(base.right() - 8 * u, base.top());
    // The base is a trapezoid, 8u narrower on each side at the top, ending 4u above the bottom
    // where the chrome foot sits.
    bp.lineTo(base.right(), base.bottom() - 4 * u);
    bp.lineTo(base.left(), base.bottom() - 4 * u);
    bp.closeSubpath();
    QLinearGradient bg(base.left(), 0, base.right(), 0);
    bg.setColorAt(0, QColor(190, 40, 36));
    bg.setColorAt(0.35, QColor(246, 90, 76));
    bg.setColorAt(1, QColor(170, 30, 30));
    p.setBrush(bg);
    p.setPen(ink(1.8 * u));
    p.drawPath(bp);
    QLinearGradient chrome(base.left(), 0, base.right(), 0);
    chrome.setColorAt(0, QColor(150, 160, 176));
    chrome.setColorAt(0.4, QColor(250, 252, 255));
    chrome.setColorAt(1, QColor(120, 128, 140));
    p.setBrush(chrome);
    p.drawRect(QRectF(base.left() + 6 * u, base.top() - 3 * u, base.width() - 12 * u, 6 * u));
    p.drawRoundedRect(QRectF(base.left() - 1 * u, base.bottom() - 6 * u, base.width() + 2 * u, 6 * u), 2 * u, 2 * u);
    QPointF dial(base.center().x(), base.top() + base.height() * 0.5);
    p.setBrush(QColor(255, 250, 240));
    p.drawEllipse(dial, 11 * u, 11 * u);
    p.setBrush(QColor(250, 200, 60));
    p.drawEllipse(dial, 7 * u, 7 * u);
    p.setPen(QPen(kInk, 2 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(dial, dial + QPointF(3 * u, -6 * u));
}

void drawKitchen(QPainter& p, const Stage& s)
{
    // Antialiasing is set here so any painter passed in gets smooth edges, not only the one from
    // renderKitchen.
    p.setRenderHint(QPainter::Antialiasing);
    const double u = s.parrotScale / 0.92;
    drawWall(p, s, u);
    drawWindow(p, s, u);
    drawShelf(p, s, u);
    drawClock(p, s, u);
    drawCounter(p, s, u);
    drawSink(p, s, u);
    drawBlender(p, s, 0);
    // Warm light from the window and a soft vignette.
    QRadialGradient light(s.window.center(), s.points.height() * 0.7);
    // The warm light is centred on the window and fades from alpha 40 to nothing over 70% of the
    // height. The vignette stays clear out to 60% of its radius, then darkens to alpha 70 at the
    // edge.
    light.setColorAt(0, QColor(255, 250, 220, 40));
    light.setColorAt(1, QColor(255, 250, 220, 0));
    p.fillRect(QRectF(QPointF(0, 0), s.points), light);
    QRadialGradient vig(QPointF(s.points.width() / 2, s.points.height() * 0.45), s.points.height() * 0.75);
    vig.setColorAt(0.6, QColor(60, 30, 10, 0));
    vig.setColorAt(1, QColor(60, 30, 10, 70));
    p.fillRect(QRectF(QPointF(0, 0), s.points), vig);
}

QImage renderKitchen(const Stage& s)
{
    // The image is opaque RGB32 filled with white, and the painter's scale lets all the drawing
    // use point coordinates.
    QImage img(s.pixelSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(s.pxPerPoint, s.pxPerPoint);
    drawKitchen(p, s);
    return img;
}

}
