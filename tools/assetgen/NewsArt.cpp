/*
 * Renders the news splash cards, badges, buttons, about-screen backgrounds and share tiles as
 * images, each paired with a path under kFolder. canvas allocates an image at kScale pixels per
 * point, scales the painter so every drawing helper works in points, runs the given callback, and
 * converts the result. renderNewsArt fixes the output order and file names. It drives splash with
 * one SplashGeometry per screen shape and calls the smaller helpers for the remaining art. Opaque
 * canvases come out as RGB32 on a white fill; the rest come out as ARGB32 with transparency.
 */
#include "NewsArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

namespace assetgen {

namespace {

constexpr double kScale = 2.0; // pixels per point
const QString kFolder = "VXResources.bundle/images/";

const QColor kInk(24, 64, 96);
const QColor kSkyTop(150, 214, 250);
const QColor kSkyBottom(70, 160, 222);

// Paints in points on a canvas of w x h points.
QImage canvas(double w, double h, const std::function<void(QPainter&)>& fn, bool opaque = false)
{
    // The pixel size is points times kScale, rounded, so 320 x 480 points gives 640 x 960 pixels.
    // Opaque images are filled white first, so anything left unpainted ends up white instead of
    // transparent after conversion.
    QImage img(int(std::lround(w * kScale)), int(std::lround(h * kScale)), QImage::Format_ARGB32_Premultiplied);
    img.fill(opaque ? Qt::white : Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(kScale, kScale);
    fn(p);
    p.end();
    return img.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

// Uses a fixed linear congruential generator, so the same seed always scatters the same pieces.
// next returns bits 8 to 23, in the range 0 to 65535, and dividing by 65535.0 gives a fraction
// from 0 to 1. Each piece draws its values in a fixed order: x, y, radius 2 to 5, colour, shape,
// then a rotation only for rectangles. Reordering these calls changes every following piece.
void confetti(QPainter& p, const QRectF& area, int count, unsigned seed)
{
    const QColor colors[] = {{255, 205, 60}, {255, 120, 90}, {120, 210, 120}, {255, 255, 255}, {180, 140, 240}};
    unsigned s = seed;
    auto next = [&s] {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined.
        s = s * 1103515245u + 12345u;
        return (s >> 8) & 0xffff;
    };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double x = area.left() + area.width() * (next() / 65535.0);
        const double y = area.top() + area.height() * (next() / 65535.0);
        const double r = 2 + 3 * (next() / 65535.0);
        QColor c = colors[next() % 5];
        c.setAlpha(200);
        p.setBrush(c);
        if (next() % 2) {
            p.drawEllipse(QPointF(x, y), r, r);
        } else {
            p.save();
            p.translate(x, y);
            p.rotate(next() % 90);
            p.drawRect(QRectF(-r, -r / 2, 2 * r, r));
            p.restore();
        }
    }
}

// The card every splash layout is drawn on: sky behind, a white card, a frame where the news
// picture goes, a ribbon under the title and a pale panel for the description.
struct SplashGeometry {
    // Every rectangle is in points within size, the canvas size.
    QSizeF size;
    QRectF card;
    QRectF picture;
    QRectF title;
    QRectF description;
    QRectF confettiArea;
};

// Paint order sets the stacking: sky, rays, card shadow, card, confetti, picture frame,
// placeholder, description panel, ribbon. Confetti lands on the card but under the frame, which
// covers any pieces inside it.
void splash(QPainter& p, const SplashGeometry& g)
{
    QLinearGradient sky(0, 0, 0, g.size.height());
    sky.setColorAt(0, kSkyTop);
    sky.setColorAt(1, kSkyBottom);
    p.fillRect(QRectF(QPointF(0, 0), g.size), sky);
    // Soft rays from the picture.
    p.save();
    p.setPen(Qt::NoPen);
    const QPointF c = g.picture.center();
    // Sixteen wedges, each pi/16 wide and spaced pi/8 apart, light alternate slices of the full
    // circle. Their length of twice the longer canvas side carries each wedge past the edges from
    // any centre on the canvas.
    for (int i = 0; i < 16; ++i) {
        QPainterPath ray;
        const double a0 = i * M_PI / 8, a1 = a0 + M_PI / 16, len = 2 * std::max(g.size.width(), g.size.height());
        ray.moveTo(c);
        ray.lineTo(c + QPointF(std::cos(a0) * len, std::sin(a0) * len));
        ray.lineTo(c + QPointF(std::cos(a1) * len, std::sin(a1) * len));
        ray.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 28));
        p.drawPath(ray);
    }
    p.restore();

    // Card with a shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 40, 80, 60));
    p.drawRoundedRect(g.card.translated(0, 4), 22, 22);
    QLinearGradient card(0, g.card.top(), 0, g.card.bottom());
    card.setColorAt(0, QColor(255, 253, 245));
    card.setColorAt(1, QColor(240, 247, 255));
    p.setBrush(card);
    p.setPen(QPen(QColor(255, 255, 255), 3));
    p.drawRoundedRect(g.card, 22, 22);

    // One piece per 900 square points of area. The phone's 86 x 200 area gives 17200 / 900, which
    // truncates to 19 pieces, with the fixed seed 7.
    confetti(p, g.confettiArea, int(g.confettiArea.width() * g.confettiArea.height() / 900), 7);

    // Picture frame (the picture itself has rounded corners of 25).
    const QRectF frame = g.picture.adjusted(-5, -5, 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 40, 80, 70));
    p.drawRoundedRect(frame.translated(0, 3), 29, 29);
    QLinearGradient gold(0, frame.top(), 0, frame.bottom());
    gold.setColorAt(0, QColor(255, 214, 90));
    gold.setColorAt(1, QColor(236, 150, 40));
    p.setBrush(gold);
    p.drawRoundedRect(frame, 29, 29);
    p.setBrush(QColor(220, 236, 248));
    p.drawRoundedRect(g.picture, 25, 25);
    // A question mark stands where no picture arrived.
    QFont f("DejaVu Sans");
    f.setBold(true);
    // Half the picture height in points; the painter scale doubles this in the final pixels.
    f.setPixelSize(int(g.picture.height() * 0.5));
    p.setFont(f);
    p.setPen(QColor(180, 206, 228));
    p.drawText(g.picture, Qt::AlignCenter, "?");

    // Description panel, then the ribbon behind the title: should the two ever meet, the ribbon
    // stays whole.
    p.setPen(QPen(QColor(190, 215, 235), 1.5));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(g.description.adjusted(-4, -2, 4, 2), 12, 12);

    QRectF ribbon = g.title.adjusted(-12, 0, 12, 0);
    QPainterPath band;
    band.addRoundedRect(ribbon, ribbon.height() / 2, ribbon.height() / 2);
    QLinearGradient yellow(0, ribbon.top(), 0, ribbon.bottom());
    yellow.setColorAt(0, QColor(255, 236, 150));
    yellow.setColorAt(1, QColor(255, 206, 80));
    p.setPen(QPen(QColor(230, 160, 40), 1.5));
    p.setBrush(yellow);
    p.drawPath(band);
}

// The star has 28 vertices, alternating between radius 0.49 and 0.40 of size and starting straight
// up at -pi/2. At size 44 that is 21.56 and 17.6, with a 12-pixel font that never drops below 6.
// The text is rotated 15 degrees counter-clockwise about the centre.
void badge(QPainter& p, double size)
{
    const QPointF c(size / 2, size / 2);
    QPainterPath star;
    const int points = 14;
    for (int i = 0; i < points * 2; ++i) {
        const double r = (i % 2 ? 0.40 : 0.49) * size;
        const double a = i * M_PI / points - M_PI / 2;
        const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        // The first vertex starts the path; every later one extends it.
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    QRadialGradient red(c - QPointF(size * 0.15, size * 0.15), size * 0.7);
    red.setColorAt(0, QColor(255, 110, 90));
    red.setColorAt(1, QColor(200, 30, 40));
    p.setPen(QPen(QColor(255, 255, 255), size / 22));
    p.setBrush(red);
    p.drawPath(star);
    p.save();
    p.translate(c);
    p.rotate(-15);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(std::max(6, int(size * 0.28)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(-size / 2, -size / 2, size, size), Qt::AlignCenter, "NEW");
    p.restore();
}

// The body is inset 2 on the left, top and right and 3 at the bottom, leaving room for the shadow
// offset 2 downward. Radius is half the height, so the ends are full semicircles: 200 x 50 gives a
// 196 x 45 body with radius 22.5. The gloss covers the top half, inset 6 at the sides and 3 at the
// top.
void pillButton(QPainter& p, double w, double h, QColor color)
{
    const QRectF r(2, 2, w - 4, h - 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(r.translated(0, 2), r.height() / 2, r.height() / 2);
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, color.lighter(135));
    g.setColorAt(1, color.darker(125));
    p.setBrush(g);
    p.setPen(QPen(color.darker(160), 1.5));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QLinearGradient gloss(0, r.top(), 0, r.center().y());
    gloss.setColorAt(0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1, QColor(255, 255, 255, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(r.adjusted(6, 3, -6, -r.height() / 2), r.height() / 4, r.height() / 4);
}

void closeButton(QPainter& p, double size)
{
    const QPointF c(size / 2, size / 2);
    const double r = size / 2 - 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawEllipse(c + QPointF(0, 1.5), r, r);
    p.setBrush(QColor(50, 55, 62));
    p.setPen(QPen(Qt::white, size / 12));
    p.drawEllipse(c, r - size / 24, r - size / 24);
    p.setPen(QPen(Qt::white, size / 9, Qt::SolidLine, Qt::RoundCap));
    const double d = size * 0.17;
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
}

// The inset of 1 keeps the border, size/25 wide, inside the canvas. The corner radius is 22% of
// size.
void roundedTile(QPainter& p, double size, QColor color)
{
    const QRectF r(1, 1, size - 2, size - 2);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, color.lighter(125));
    g.setColorAt(1, color.darker(115));
    p.setPen(QPen(QColor(255, 255, 255, 200), size / 25));
    p.setBrush(g);
    p.drawRoundedRect(r, size * 0.22, size * 0.22);
}

void letterTile(QPainter& p, double size, QColor color, const QString& letter)
{
    roundedTile(p, size, color);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(int(size * 0.7));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, size * 0.04, size, size), Qt::AlignCenter, letter);
}

// The bird outline is drawn in a 100 x 100 box and scaled to size, as the envelope is in mailTile.
void birdTile(QPainter& p, double size)
{
    roundedTile(p, size, QColor(64, 170, 235));
    p.save();
    p.scale(size / 100.0, size / 100.0);
    QPainterPath bird;
    bird.moveTo(22, 62);
    bird.cubicTo(35, 78, 62, 80, 74, 60);
    bird.cubicTo(80, 50, 80, 40, 78, 34);
    bird.lineTo(86, 28);
    bird.lineTo(76, 28);
    bird.cubicTo(68, 20, 56, 24, 55, 36);
    bird.cubicTo(44, 36, 32, 30, 25, 22);
    bird.cubicTo(22, 32, 26, 40, 33, 44);
    bird.lineTo(26, 44);
    bird.cubicTo(28, 52, 34, 56, 40, 58);
    bird.cubicTo(34, 62, 28, 63, 22, 62);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bird);
    p.restore();
}

void mailTile(QPainter& p, double size)
{
    roundedTile(p, size, QColor(240, 150, 40));
    p.save();
    p.scale(size / 100.0, size / 100.0);
    const QRectF env(20, 30, 60, 42);
    p.setPen(QPen(QColor(150, 80, 10), 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(env, 5, 5);
    p.setBrush(Qt::NoBrush);
    QPainterPath flap;
    flap.moveTo(env.topLeft() + QPointF(3, 3));
    flap.lineTo(env.center().x(), env.center().y() + 4);
    flap.lineTo(env.topRight() + QPointF(-3, 3));
    p.drawPath(flap);
    p.restore();
}

void aboutBackground(QPainter& p, QSizeF size)
{
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(30, 86, 140));
    g.setColorAt(1, QColor(14, 44, 82));
    p.fillRect(QRectF(QPointF(0, 0), size), g);
    // Faint diagonal stripes.
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 14), 14));
    // Lines start at x = -height and rise at 45 degrees, covering height in both directions.
    // Starting that far left lets the stripes reach the canvas's lower-left corner; they are
    // spaced 40 points apart.
    for (double x = -size.height(); x < size.width(); x += 40)
        p.drawLine(QPointF(x, size.height()), QPointF(x + size.height(), 0));
    p.restore();
    QRadialGradient glow(QPointF(size.width() / 2, size.height() * 0.3), size.width() * 0.8);
    glow.setColorAt(0, QColor(120, 190, 255, 70));
    glow.setColorAt(1, QColor(120, 190, 255, 0));
    p.fillRect(QRectF(QPointF(0, 0), size), glow);
}

// Joins a file name to the bundle's image folder.
Icon icon(const QString& name, QImage image)
{
    return {kFolder + name, std::move(image)};
}

}

// Returns the artwork in a fixed order. Each SplashGeometry lists canvas size, card, picture,
// title, description and confetti area. The phone portrait, landscape and tablet cards differ only
// in these rectangles; splash draws them all the same way.
std::vector<Icon> renderNewsArt()
{
    std::vector<Icon> out;
    const SplashGeometry phone {{320, 480}, {6, 6, 308, 468}, {26, 24, 194, 194}, {25, 231, 231, 35},
        {18, 272, 270, 93}, {226, 20, 86, 200}};
    const SplashGeometry landscape {{480, 320}, {6, 6, 468, 308}, {27, 100, 194, 194}, {27, 33, 223, 33},
        {251, 90, 205, 120}, {300, 20, 170, 60}};
    const SplashGeometry tablet {{540, 620}, {8, 8, 524, 604}, {49, 42, 194, 194}, {40, 281, 381, 47},
        {40, 346, 460, 95}, {260, 30, 260, 220}};
    out.push_back(icon("wealth-splash-background.png", canvas(320, 480, [&](QPainter& p) { splash(p, phone); }, true)));
    out.push_back(icon("New-Splash-LANDSCAPE.png", canvas(480, 320, [&](QPainter& p) { splash(p, landscape); }, true)));
    out.push_back(icon("splash-advert-form.png", canvas(540, 620, [&](QPainter& p) { splash(p, tablet); }, true)));
    out.push_back(icon("wealth-splash-new.png", canvas(44, 44, [](QPainter& p) { badge(p, 44); })));
    out.push_back(icon("splash-advert-new.png", canvas(75, 75, [](QPainter& p) { badge(p, 75); })));
    const QColor green(60, 170, 70);
    out.push_back(icon("Yes.png", canvas(200, 50, [&](QPainter& p) { pillButton(p, 200, 50, green); })));
    out.push_back(icon("YesL.png", canvas(228, 50, [&](QPainter& p) { pillButton(p, 228, 50, green); })));
    out.push_back(icon("vxnewsClose.png", canvas(32, 32, [](QPainter& p) { closeButton(p, 32); })));
    out.push_back(icon("vxnewsCloseIpad.png", canvas(44, 44, [](QPainter& p) { closeButton(p, 44); })));

    out.push_back(icon("grid-bg-default.png", canvas(320, 480, [](QPainter& p) { aboutBackground(p, {320, 480}); }, true)));
    out.push_back(icon("ipad-grid-bg-default.jpg", canvas(540, 620, [](QPainter& p) { aboutBackground(p, {540, 620}); }, true)));
    out.push_back(icon("close.png", canvas(32, 32, [](QPainter& p) { closeButton(p, 32); })));
    out.push_back(icon("ipad-close.png", canvas(44, 44, [](QPainter& p) { closeButton(p, 44); })));
    // Each share tile is drawn at 40 and 50 points, with the integer size as the file name suffix,
    // for example "mail40.png".
    for (double size : {40.0, 50.0}) {
        const QString n = QString::number(int(size));
        out.push_back(icon("facebook" + n + ".png", canvas(size, size, [size](QPainter& p) { letterTile(p, size, QColor(59, 89, 152), "f"); })));
        out.push_back(icon("twitter" + n + ".png", canvas(size, size, [size](QPainter& p) { birdTile(p, size); })));
        out.push_back(icon("mail" + n + ".png", canvas(size, size, [size](QPainter& p) { mailTile(p, size); })));
    }
    return out;
}

}
