#include "Sprites.h"

#include "Parrot.h"
#include "Stage.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace assetgen {

namespace {

QRect centred(QPointF c, double w, double h)
{
    int iw = std::max(2, int(std::lround(w)));
    int ih = std::max(2, int(std::lround(h)));
    return QRect(int(std::lround(c.x() - iw / 2.0)), int(std::lround(c.y() - ih / 2.0)), iw, ih);
}

// Paints a frame of a sprite: fn draws in a square of 100 x 100 units centred on the origin,
// stretched to the rectangle.
QImage paint(const Stage& s, QRect rect, const std::function<void(QPainter&)>& fn)
{
    QImage img(qRound(rect.width() * s.pxPerPoint), qRound(rect.height() * s.pxPerPoint), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(img.width() / 100.0, img.height() / 100.0);
    p.translate(50, 50);
    fn(p);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Paints a frame of a sprite in points: fn draws with the origin at the rectangle's centre, one
// unit a point, so nothing is stretched when the rectangle is not square.
QImage paintPoints(const Stage& s, QRect rect, const std::function<void(QPainter&)>& fn)
{
    QImage img(qRound(rect.width() * s.pxPerPoint), qRound(rect.height() * s.pxPerPoint), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s.pxPerPoint, s.pxPerPoint);
    p.translate(rect.width() / 2.0, rect.height() / 2.0);
    fn(p);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The crockery that breaks: a white plate with a blue band, seen from the front as an ellipse.
constexpr double kPlateRx = 23, kPlateRy = 12.5;
const QColor kPlateInk(52, 56, 70);
const QColor kPlateBand(66, 124, 218);

void drawPlateFace(QPainter& p, const QPainterPath& shape, double u)
{
    QRadialGradient g(QPointF(-kPlateRx * 0.3 * u, -kPlateRy * 0.4 * u), kPlateRx * 1.3 * u);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(0.7, QColor(242, 244, 248));
    g.setColorAt(1, QColor(206, 212, 224));
    p.setBrush(g);
    p.setPen(QPen(kPlateInk, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shape);
    p.save();
    p.setClipPath(shape);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kPlateBand, 1.8 * u));
    p.drawEllipse(QPointF(0, 0), kPlateRx * 0.78 * u, kPlateRy * 0.74 * u);
    p.setPen(QPen(QColor(214, 220, 232), 1.0 * u));
    p.drawEllipse(QPointF(0, 0), kPlateRx * 0.45 * u, kPlateRy * 0.42 * u);
    p.restore();
}

QPainterPath plateOutline(double u)
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), kPlateRx * u, kPlateRy * u);
    return path;
}

// A piece of the broken plate: a chunk with a piece of the plate's curved rim and its blue band
// along the top and a jagged broken edge below, about w x h points; seed varies the break.
void drawShard(QPainter& p, double w, double h, int seed, double u)
{
    const double j1 = ((seed * 7) % 5 - 2) * 0.06, j2 = ((seed * 3) % 4 - 1.5) * 0.08;
    QPainterPath shard;
    shard.moveTo(-w * 0.5, -h * 0.15);
    shard.quadTo(-w * 0.05, -h * (0.8 + j1), w * 0.5, -h * 0.3);
    shard.lineTo(w * (0.38 + j2), h * (0.22 + j1));
    shard.lineTo(w * 0.12, h * 0.05);
    shard.lineTo(-w * (0.02 + j1), h * (0.45 + j2));
    shard.lineTo(-w * 0.22, h * 0.18);
    shard.lineTo(-w * 0.45, h * (0.32 - j2));
    shard.closeSubpath();
    QLinearGradient g(0, -h * 0.5, 0, h * 0.5);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(214, 220, 232));
    p.setBrush(g);
    p.setPen(QPen(kPlateInk, 1.4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shard);
    p.save();
    p.setClipPath(shard);
    QPainterPath band;
    band.moveTo(-w * 0.55, -h * 0.15 + 3.2 * u);
    band.quadTo(-w * 0.05, -h * (0.8 + j1) + 3.2 * u, w * 0.55, -h * 0.3 + 3.2 * u);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kPlateBand, 2 * u));
    p.drawPath(band);
    p.restore();
}

constexpr int kShards = 7;

void drawDust(QPainter& p, double age, double u)
{
    // A cartoon puff: a mound of round billows with one outline around them all, rolling out
    // over the counter and thinning away; age 0 .. 1.
    const double spread = 14 + age * 30;
    const double fade = 1 - age * 0.7;
    std::vector<std::pair<QPointF, double>> billows;
    for (int k = 0; k < 7; ++k) {
        const double a = M_PI + (k + 0.5) * M_PI / 7;
        const double r = (7 + age * 7) * (1.0 - 0.25 * std::abs(k - 3) / 3.0) * u;
        billows.push_back({QPointF(std::cos(a) * spread * u, std::sin(a) * spread * 0.5 * u - 2 * u), r});
    }
    billows.push_back({QPointF(0, -spread * 0.55 * u - 6 * u), (8 + age * 8) * u});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 140, 128, int(190 * fade)));
    for (auto& [c, r] : billows)
        p.drawEllipse(c, r + 1.3 * u, r + 1.3 * u);
    for (auto& [c, r] : billows) {
        QRadialGradient g(c + QPointF(-r * 0.35, -r * 0.35), r * 1.4);
        g.setColorAt(0, QColor(255, 253, 248, int(245 * fade)));
        g.setColorAt(1, QColor(212, 206, 196, int(235 * fade)));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
}

// A plate tips off the end of the shelf, falls onto the counter and smashes: its pieces fly up
// and scatter on the counter inside a puff of dust. One picture serves the thrown item, the
// blender's start and the parrot's stamp (each of them knocks the plate off).
SpriteFolder breakingStuff(const Stage& s)
{
    SpriteFolder f;
    f.folder = "breaking_stuff";
    f.heldFrames = 10;
    const double u = s.parrotScale / 0.92;
    const QPointF from(s.shelf.right() - 6 * u, s.shelf.top() - kPlateRy * u);
    const QPointF impact(s.blenderBase.right() + 26 * u, s.counterFront - 8 * u);
    // Frames 0..3 fall (the plate speeds up and turns over), frame 4 is the smash with the sound,
    // frames 5..9 scatter the pieces; the last one is held while the sound rings out.
    for (int i = 0; i < 10; ++i) {
        QRect r;
        std::function<void(QPainter&)> fn;
        if (i < 4) {
            const double t = std::pow((i + 0.6) / 4.0, 2);
            const QPointF c = from + (impact - from) * t + QPointF(0, -kPlateRy * u);
            r = centred(c, 52 * u, 52 * u);
            fn = [i, u](QPainter& p) {
                if (i > 0) {
                    // Motion lines above the falling plate.
                    p.setPen(QPen(QColor(255, 255, 255, 200), 1.6 * u, Qt::SolidLine, Qt::RoundCap));
                    for (int k = -1; k <= 1; ++k)
                        p.drawLine(QPointF(k * 8 * u, -14 * u - i * 2 * u), QPointF(k * 8 * u, -22 * u - i * 3 * u));
                }
                p.rotate(-20 - i * 38);
                p.scale(1, 1 - 0.35 * std::sin(i * 0.9));
                drawPlateFace(p, plateOutline(u), u);
            };
        } else {
            const int j = i - 4; // 0 at the smash
            r = centred(impact + QPointF(0, -26 * u), 150 * u, 96 * u);
            const QPointF ground(0, 26 * u); // the impact point inside the rectangle
            fn = [j, u, ground](QPainter& p) {
                p.translate(ground);
                if (j <= 1) {
                    // The flash of the smash, behind everything.
                    QRadialGradient g(QPointF(0, -8 * u), (34 - j * 6) * u);
                    g.setColorAt(0, QColor(255, 255, 240, 240 - j * 90));
                    g.setColorAt(0.5, QColor(255, 240, 170, 170 - j * 70));
                    g.setColorAt(1, QColor(255, 240, 170, 0));
                    p.setPen(Qt::NoPen);
                    p.setBrush(g);
                    p.drawEllipse(QPointF(0, -8 * u), (40 - j * 6) * u, (26 - j * 4) * u);
                    p.setPen(QPen(QColor(255, 255, 255, 240 - j * 110), 2.4 * u, Qt::SolidLine, Qt::RoundCap));
                    for (int k = 0; k < 9; ++k) {
                        const double a = M_PI + (k + 0.5) * M_PI / 9;
                        p.drawLine(QPointF(std::cos(a) * 28 * u, std::sin(a) * 18 * u - 4 * u), QPointF(std::cos(a) * 42 * u, std::sin(a) * 30 * u - 4 * u));
                    }
                }
                if (j >= 1)
                    drawDust(p, std::min(1.0, (j - 1) / 4.0), u);
                if (j == 0) {
                    // The plate flat on the counter, cracked right across.
                    p.save();
                    p.translate(0, -kPlateRy * 0.45 * u);
                    p.scale(1, 0.62);
                    drawPlateFace(p, plateOutline(u), u);
                    p.setPen(QPen(kPlateInk, 1.5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.setBrush(Qt::NoBrush);
                    const double cracks[] = {0.3, 1.4, 2.4, 3.3, 4.3, 5.4};
                    for (double a : cracks) {
                        QPainterPath crack;
                        crack.moveTo(0, 0);
                        crack.lineTo(std::cos(a + 0.25) * kPlateRx * 0.45 * u, std::sin(a + 0.25) * kPlateRy * 0.45 * u);
                        crack.lineTo(std::cos(a) * kPlateRx * 1.02 * u, std::sin(a) * kPlateRy * 1.02 * u);
                        p.drawPath(crack);
                    }
                    p.restore();
                } else {
                    // The pieces fly up and out, each its own way, and come to lie on the counter.
                    const double g = 12;
                    for (int k = 0; k < kShards; ++k) {
                        const double side = (k - (kShards - 1) / 2.0) / ((kShards - 1) / 2.0); // -1 .. 1
                        const double vx = (side * 9 + (k % 2 ? 2 : -2)) * u;
                        const double vy = (13 + ((k * 5) % 4) * 3) * u;
                        const double land = 2 * vy / (g * u);
                        const double tau = std::min(double(j), land);
                        const bool lying = tau >= land;
                        const QPointF start(side * kPlateRx * 0.6 * u, -kPlateRy * 0.3 * u);
                        QPointF pos = start + QPointF(vx * tau, std::min(0.0, -vy * tau + 0.5 * g * u * tau * tau));
                        p.save();
                        p.translate(pos);
                        p.rotate(lying ? (k % 2 ? 12 : -16) + side * 10 : tau * (k % 2 ? 70 : -60) + side * 20);
                        if (lying)
                            p.scale(1, 0.8);
                        drawShard(p, (13 + (k % 3) * 2.5) * u, (9 + (k % 2) * 2) * u, k, u);
                        p.restore();
                    }
                }
                // Crumbs.
                p.setPen(QPen(kPlateInk, 0.8 * u));
                p.setBrush(QColor(250, 250, 250));
                for (int k = 0; k < 10; ++k) {
                    const double a = M_PI + (k + 0.5) * M_PI / 10;
                    const double dist = std::min(1.0, j / 3.0) * (28 + (k % 4) * 9) * u + 10 * u;
                    QPointF c(std::cos(a) * dist, j >= 3 ? -((k % 3) * 1.5) * u : std::sin(a) * dist * 0.5);
                    p.drawEllipse(c, 2 * u, 1.5 * u);
                }
            };
        }
        f.rects.push_back(r);
        f.frames.push_back(paintPoints(s, r, fn));
    }
    return f;
}

void drawTomatoSplat(QPainter& p, double spread, double drip, int seed)
{
    QPainterPath blob;
    const int n = 18;
    for (int i = 0; i <= n; ++i) {
        double a = i * 2 * M_PI / n;
        double r = (24 + ((i * 5 + seed) % 4) * 3 + (i % 3 == 0 ? 9 : 0)) * spread;
        QPointF pt(std::cos(a) * r, std::sin(a) * r * 0.8 - 10);
        if (i == 0)
            blob.moveTo(pt);
        else
            blob.lineTo(pt);
    }
    QRadialGradient g(QPointF(-6, -16), 38);
    g.setColorAt(0, QColor(255, 150, 90));
    g.setColorAt(0.6, QColor(246, 70, 40));
    g.setColorAt(1, QColor(214, 40, 24));
    const QPen rim(QColor(150, 30, 16), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setBrush(g);
    p.setPen(rim);
    p.drawPath(blob);
    // Two or three short drips that run as the splat ages.
    for (int i = 0; i < 3; ++i) {
        double x = -16 + i * 16;
        double len = 4 + drip * (10 + ((i + seed) % 3) * 6);
        p.setPen(rim);
        p.drawEllipse(QPointF(x, 10 + len), 4.5, 5);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(x - 4.5, 0, 9, 10 + len));
    }
    // Flying pulp around the splat.
    p.setPen(rim);
    for (int i = 0; i < 6; ++i) {
        double a = i * 1.1 + seed;
        p.drawEllipse(QPointF(std::cos(a) * 42 * spread, std::sin(a) * 34 * spread - 10), 3, 3);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 140));
    for (int i = 0; i < 8; ++i)
        p.drawEllipse(QPointF(-16 + (i * 13) % 32, -22 + (i * 7) % 20), 2.4, 1.6);
    p.setBrush(QColor(255, 255, 255, 140));
    p.drawEllipse(QPointF(-10, -20), 6, 3.5);
    p.setBrush(QColor(90, 170, 60));
    p.setPen(QPen(QColor(30, 80, 20), 1.4));
    p.drawEllipse(QPointF(12, -24), 6, 3.5);
}

SpriteFolder tomatoFlight(const QString& name, const Stage& s)
{
    SpriteFolder f;
    f.folder = name;
    const double u = s.parrotScale / 0.92;
    const double W = s.points.width(), H = s.points.height();
    QPointF start(W * 0.5 + 20 * u, H - s.bar - 10 * u);
    QPointF target;
    if (name == "tomato_right")
        target = s.rig(QPointF(104, -200));
    else if (name == "tomato_left")
        target = s.rig(QPointF(-104, -200));
    else if (name == "tomato_middle")
        target = QPointF(s.parrotFeet.x(), s.counterFront + 30 * u);
    else if (name == "blender")
        target = s.blenderJar.center();
    else if (name == "wall_right")
        target = QPointF(W - 26 * u, s.splashTop + 30 * u);
    else if (name == "table_left")
        target = QPointF(s.blenderBase.right() + 22 * u, s.wallBottom + 16 * u);
    else // sink
        target = s.sinkBasin.center() + QPointF(0, -4 * u);
    const int seed = int(name.size());
    for (int i = 0; i < 8; ++i) {
        QRect r;
        std::function<void(QPainter&)> fn;
        if (i < 3) {
            // Flying in from the viewer, getting smaller, with a little arc.
            double t = (i + 0.6) / 3.6;
            QPointF c = start + (target - start) * t - QPointF(0, std::sin(t * M_PI) * 40 * u);
            double size = (64 - i * 14) * u;
            r = centred(c, size, size);
            fn = [i](QPainter& p) {
                p.setPen(QPen(QColor(255, 255, 255, 160), 4, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(-10, 42), QPointF(-4, 30));
                p.drawLine(QPointF(14, 44), QPointF(10, 32));
                p.rotate(i * 40);
                drawItem(p, Item::Tomato, 2.2);
            };
        } else {
            int j = i - 3;
            double w = (58 + std::min(j, 1) * 6) * u;
            double h = w * (1 + j * 0.08);
            r = centred(target + QPointF(0, h * 0.1), w, h);
            fn = [j, seed](QPainter& p) {
                double sy = 1.0 / (1 + j * 0.08);
                p.scale(1, sy);
                p.translate(0, -4);
                p.setOpacity(j >= 3 ? 1 - (j - 2) * 0.28 : 1);
                drawTomatoSplat(p, j == 0 ? 0.8 : 1.0, j / 4.0, seed);
            };
        }
        f.rects.push_back(r);
        f.frames.push_back(paint(s, r, fn));
    }
    return f;
}

} // namespace

std::vector<QString> spriteFolderNames()
{
    return {"breaking_stuff", "tomato_right", "tomato_left", "blender", "wall_right", "table_left", "sink", "tomato_middle"};
}

SpriteFolder renderSprite(const QString& folder, const Stage& stage)
{
    if (folder == "breaking_stuff")
        return breakingStuff(stage);
    return tomatoFlight(folder, stage);
}

}
