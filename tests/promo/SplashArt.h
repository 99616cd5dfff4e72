#pragma once

// Where the news splash's background picture draws the banner behind the title and the box around
// the description, read from the picture's pixels: what a person sees behind those two texts.

#include <QColor>
#include <QImage>
#include <QRect>

namespace zolto::test {

struct SplashArt {
    QRect banner; // in points
    QRect box;    // in points
};

inline SplashArt splashArt(const QImage& background, const QRect& title, const QRect& description)
{
    const double scale = background.devicePixelRatio();
    const QSize size = (QSizeF(background.size()) / scale).toSize();
    auto at = [&](int x, int y) { return background.pixelColor(int(x * scale), int(y * scale)); };
    // The banner is yellow or its orange outline; the box's border is bluer than the white inside.
    auto isBanner = [](QColor c) { return c.red() > 200 && c.blue() < 180; };
    auto isBorder = [](QColor c) { return c.blue() - c.red() > 30; };
    // From a point, the last point along a direction that still is inside.
    auto reach = [&](QPoint from, QPoint step, auto inside) {
        QPoint p = from;
        while (QRect(QPoint(0, 0), size).contains(p + step) && inside(at(p.x() + step.x(), p.y() + step.y())))
            p += step;
        return p;
    };
    SplashArt art;
    const QPoint middle = title.center();
    art.banner = QRect(QPoint(reach(middle, { -1, 0 }, isBanner).x(), reach(middle, { 0, -1 }, isBanner).y()),
        QPoint(reach(middle, { 1, 0 }, isBanner).x(), reach(middle, { 0, 1 }, isBanner).y()));
    // Inside the box, right of where the banner may lie over it; the border is one step further.
    auto notBorder = [&](QColor c) { return !isBorder(c); };
    const QPoint inside(description.right() - 4, description.center().y());
    art.box = QRect(QPoint(reach(description.center(), { -1, 0 }, notBorder).x() - 1, reach(inside, { 0, -1 }, notBorder).y() - 1),
        QPoint(reach(inside, { 1, 0 }, notBorder).x() + 1, reach(inside, { 0, 1 }, notBorder).y() + 1));
    return art;
}

}
