#include "Sprites.h"

#include "Parrot.h"
#include "Stage.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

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

QPainterPath burstPath(double r, double inner, int spikes, int seed)
{
    QPainterPath path;
    for (int i = 0; i < spikes * 2; ++i) {
        double a = i * M_PI / spikes + seed * 0.3;
        double rr = (i % 2 ? inner : r) * (1 - 0.12 * ((i * 7 + seed) % 3));
        QPointF pt(std::cos(a) * rr, std::sin(a) * rr);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void drawShard(QPainter& p, QPointF c, double size, double angle, QColor color)
{
    p.save();
    p.translate(c);
    p.rotate(angle);
    QPainterPath sh;
    sh.moveTo(-size * 0.5, -size * 0.3);
    sh.lineTo(size * 0.6, -size * 0.1);
    sh.lineTo(size * 0.1, size * 0.45);
    sh.closeSubpath();
    p.setBrush(color);
    p.setPen(QPen(QColor(50, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(sh);
    p.restore();
}

const QColor kShards[] = {QColor(250, 250, 250), QColor(200, 230, 250), QColor(250, 210, 90), QColor(230, 90, 70), QColor(170, 180, 196)};

SpriteFolder breakingStuff(const Stage& s)
{
    SpriteFolder f;
    f.folder = "breaking_stuff";
    f.heldFrames = 10;
    const double u = s.parrotScale / 0.92;
    // The thrown thing whirls from the parrot's raised wing down to the counter's left front.
    QPointF from = s.rig(QPointF(-30, -250));
    QPointF impact(s.blenderBase.right() + 34 * u, s.counterFront + 38 * u);
    for (int i = 0; i < 10; ++i) {
        QRect r;
        std::function<void(QPainter&)> fn;
        if (i < 4) {
            double t = (i + 1) / 4.5;
            QPointF c = from + (impact - from) * t;
            double size = (50 + i * 6) * u;
            r = centred(c, size, size);
            fn = [i](QPainter& p) {
                // A tumbling ball of debris inside a little dust cloud, with speed lines.
                p.setPen(QPen(QColor(255, 255, 255, 230), 5, Qt::SolidLine, Qt::RoundCap));
                for (int k = 0; k < 3; ++k)
                    p.drawLine(QPointF(14 + k * 10, -34 + k * 8), QPointF(34 + k * 10, -46 + k * 8));
                p.setPen(QPen(QColor(120, 110, 100), 2));
                p.setBrush(QColor(250, 246, 236, 235));
                for (int k = 0; k < 6; ++k) {
                    double a = k * M_PI / 3 + i * 0.7;
                    p.drawEllipse(QPointF(std::cos(a) * 18, std::sin(a) * 18), 15, 13);
                }
                p.setPen(Qt::NoPen);
                p.drawEllipse(QPointF(0, 0), 22, 22);
                for (int k = 0; k < 6; ++k)
                    drawShard(p, QPointF(std::cos(k * 1.1 + i) * 22, std::sin(k * 1.1 + i) * 20), 24, k * 70 + i * 50, kShards[k % 5]);
                p.setPen(QPen(QColor(60, 50, 40), 3, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                p.drawArc(QRectF(-30, -30, 60, 60), (i * 90) * 16, 100 * 16);
            };
        } else {
            int j = i - 4; // 0..5 after the impact
            double size = (100 + std::min(j, 2) * 14) * u;
            r = centred(impact - QPointF(0, j * 2 * u), size, size * (j >= 4 ? 0.8 : 1));
            fn = [j](QPainter& p) {
                if (j <= 2) {
                    // Impact star with a white flash, then a ring of flying shards.
                    double a = 1 - j * 0.25;
                    p.setOpacity(a);
                    p.setBrush(QColor(255, 230, 80));
                    p.setPen(QPen(QColor(220, 90, 30), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.drawPath(burstPath(44 - j * 4, 24, 11, j));
                    p.setBrush(QColor(255, 255, 240));
                    p.setPen(Qt::NoPen);
                    p.drawPath(burstPath(26 - j * 3, 14, 9, j + 3));
                    p.setOpacity(1);
                }
                for (int k = 0; k < 12; ++k) {
                    double ang = k * 2 * M_PI / 12 + 0.3;
                    double dist = 14 + j * 7 + (k % 3) * 3;
                    double fall = j >= 3 ? (j - 2) * (5 + (k % 4) * 3) : 0;
                    QPointF c(std::cos(ang) * dist, std::sin(ang) * dist * 0.8 + fall);
                    if (j >= 4) {
                        c.setY(std::min(c.y(), 40.0));
                        c.setX(c.x() * 1.05);
                    }
                    drawShard(p, c, 19 - (k % 3) * 3, k * 47 + j * 30, kShards[k % 5]);
                }
                if (j >= 2) {
                    // Dust puffs.
                    p.setPen(Qt::NoPen);
                    for (int k = 0; k < 4; ++k) {
                        QPointF c(-30 + k * 20, 28 - j * 2);
                        QRadialGradient g(c, 16);
                        g.setColorAt(0, QColor(240, 230, 210, std::max(0, 140 - j * 20)));
                        g.setColorAt(1, QColor(240, 230, 210, 0));
                        p.setBrush(g);
                        p.drawEllipse(c, 16, 12);
                    }
                }
            };
        }
        f.rects.push_back(r);
        f.frames.push_back(paint(s, r, fn));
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
