/*
 * Draws the apps grid's bitmaps (group backgrounds, page arrows and dots, a strip of digits, tile
 * badges, the placeholder frame and the grid button) and returns them with names under one
 * resource folder. Each draw function works in points: canvas sizes the image at kScale pixels per
 * point and scales the painter to match, so a 30-point icon becomes 60 by 60 pixels. renderGridArt
 * calls each draw function at a phone size and a tablet size. The palettes are read only by
 * background.
 */
#include "GridArt.h"

#include <QFont>
#include <QFontMetricsF>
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

// w and h are in points and are rounded to whole pixels after scaling. Opaque images start white
// and come back as RGB32 without alpha; the others start transparent and come back as plain
// ARGB32.
QImage canvas(double w, double h, const std::function<void(QPainter&)>& fn, bool opaque = false)
{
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

Icon icon(const QString& name, QImage image)
{
    // Every returned path starts with kFolder.
    return { kFolder + name, std::move(image) };
}

// Three colours per group: the top and bottom of the backdrop gradient and the tint of the glow.
struct Palette {
    QColor top, bottom, glow;
};

// Default (the about screen's navy, whose portrait pictures the news art draws), blue and red: the
// background changes colour from group to group.
const Palette kPalettes[3] = {
    { QColor(30, 86, 140), QColor(14, 44, 82), QColor(120, 190, 255) },
    { QColor(40, 150, 220), QColor(10, 66, 136), QColor(150, 220, 255) },
    { QColor(214, 78, 70), QColor(98, 20, 30), QColor(255, 176, 140) },
};

// A coloured backdrop with faint stripes and a glow at the top.
void background(QPainter& p, QSizeF size, const Palette& c)
{
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.bottom);
    p.fillRect(QRectF(QPointF(0, 0), size), g);
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 16), 10));
    // Diagonal stripes each rise one full height to the right. Starting at x = -height lets
    // stripes that begin left of the image still cross its lower-left corner. They repeat every 34
    // points, 10 wide and almost transparent.
    for (double x = -size.height(); x < size.width(); x += 34)
        p.drawLine(QPointF(x, size.height()), QPointF(x + size.height(), 0));
    p.restore();
    // The glow is centred at 18% of the height with a radius of 70% of the width. It fades from
    // the palette's glow colour at alpha 90 to nothing.
    QRadialGradient glow(QPointF(size.width() / 2, size.height() * 0.18), size.width() * 0.7);
    QColor glowIn = c.glow;
    glowIn.setAlpha(90);
    QColor glowOut = c.glow;
    glowOut.setAlpha(0);
    glow.setColorAt(0, glowIn);
    glow.setColorAt(1, glowOut);
    p.fillRect(QRectF(QPointF(0, 0), size), glow);
}

void arrow(QPainter& p, double size, bool left)
{
    const QRectF r(1, 1, size - 2, size - 2);
    p.setPen(QPen(QColor(255, 255, 255, 230), size * 0.07));
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(r);
    QPainterPath head;
    // The chevron points the way dir says. For the 30-point left arrow c = 15 and a = 6, so it
    // runs from (18.6, 9) to the tip at (10.2, 15) and back to (18.6, 21).
    const double c = size / 2, a = size * 0.2;
    const double dir = left ? -1 : 1;
    head.moveTo(c - dir * a * 0.6, c - a);
    head.lineTo(c + dir * a * 0.8, c);
    head.lineTo(c - dir * a * 0.6, c + a);
    p.setPen(QPen(Qt::white, size * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

void dot(QPainter& p, double size, bool full)
{
    const QRectF r(1, 1, size - 2, size - 2);
    p.setPen(QPen(QColor(255, 255, 255, full ? 255 : 200), size * 0.1));
    p.setBrush(full ? QColor(255, 255, 255) : QColor(0, 0, 0, 110));
    p.drawEllipse(r);
    // A full dot is solid white with a dark centre of radius 0.18 of the size; a blank one is a
    // translucent dark disc inside a slightly faded outline.
    if (full) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(r.center(), size * 0.18, size * 0.18);
    }
}

// Ten cells, digits 1 to 9 then 0 from the top, each width x height at the given step.
void digitStrip(QPainter& p, double step, double width, double height)
{
    // Cell k shows digit (k + 1) mod 10 at y = k * step, so a strip needs nine steps plus one cell
    // height; the phone strip is 18 by 478 points. The font's pixel size is 84% of the cell
    // height, which is 23 for 28-point cells.
    const QString digits = QStringLiteral("1234567890");
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(height * 0.84));
    // Merged numbers overlap by half a cell, so each figure keeps to the middle of its cell.
    const double glyph = width * 0.5;
    for (int k = 0; k < 10; ++k) {
        const QRectF cell(0, k * step, width, height);
        const QString text = digits.mid(k, 1);
        const double advance = QFontMetricsF(f).horizontalAdvance(text);
        // Only figures wider than glyph, half the cell, are squeezed. The translate, scale,
        // translate below narrows them horizontally about the cell's centre line; narrower figures
        // keep squeeze at 1.
        const double squeeze = std::min(1.0, glyph / advance);
        p.save();
        p.translate(cell.center().x(), 0);
        p.scale(squeeze, 1);
        p.translate(-cell.center().x(), 0);
        QPainterPath path;
        path.addText(0, 0, f, text);
        const QRectF b = path.boundingRect();
        // The text path is laid out at the origin and then moved so its bounding box is centred in
        // the cell, whatever the font's metrics.
        path.translate(cell.center().x() - b.center().x(), cell.center().y() - b.center().y());
        p.setPen(QPen(QColor(20, 20, 20, 220), height * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        // Stroking the dark outline first and filling white over it leaves only the outer half of
        // the outline visible around each figure.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(path);
        p.restore();
    }
}

void badge(QPainter& p, double size, const QColor& fill)
{
    const QRectF r(1, 1, size - 2, size - 2);
    p.setPen(QPen(Qt::white, size * 0.08));
    p.setBrush(fill);
    p.drawEllipse(r);
}

void checkBadge(QPainter& p, double size)
{
    badge(p, size, QColor(46, 168, 64));
    QPainterPath tick;
    tick.moveTo(size * 0.27, size * 0.52);
    tick.lineTo(size * 0.44, size * 0.68);
    tick.lineTo(size * 0.74, size * 0.33);
    p.setPen(QPen(Qt::white, size * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void giftBadge(QPainter& p, double size)
{
    badge(p, size, QColor(220, 60, 110));
    const QRectF box(size * 0.27, size * 0.42, size * 0.46, size * 0.32);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(box);
    p.drawRect(QRectF(size * 0.23, size * 0.33, size * 0.54, size * 0.1));
    p.setBrush(QColor(220, 60, 110));
    // A badge-coloured strip down the middle of the white box and lid reads as the ribbon. The two
    // unfilled ellipses above it form the bow.
    p.drawRect(QRectF(size * 0.46, size * 0.33, size * 0.08, size * 0.41));
    p.setPen(QPen(Qt::white, size * 0.06));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(size * 0.34, size * 0.2, size * 0.15, size * 0.13));
    p.drawEllipse(QRectF(size * 0.51, size * 0.2, size * 0.15, size * 0.13));
}

void sendBadge(QPainter& p, double size)
{
    badge(p, size, QColor(240, 150, 30));
    const QRectF env(size * 0.24, size * 0.33, size * 0.52, size * 0.36);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(env, size * 0.04, size * 0.04);
    QPainterPath flap;
    flap.moveTo(env.topLeft());
    flap.lineTo(env.center().x(), env.top() + env.height() * 0.55);
    flap.lineTo(env.topRight());
    // The flap is stroked in the badge's orange so it looks cut into the white envelope.
    p.setPen(QPen(QColor(240, 150, 30), size * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

// The frame an icon sits in until its picture arrives (or when it never does).
void iconFrame(QPainter& p, double size)
{
    const QRectF r(1, 1, size - 2, size - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(255, 255, 255, 90));
    g.setColorAt(1, QColor(255, 255, 255, 40));
    p.setPen(QPen(QColor(255, 255, 255, 160), size * 0.03, Qt::DashLine));
    p.setBrush(g);
    p.drawRoundedRect(r, size * 0.18, size * 0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    const double cell = size * 0.16, gap = size * 0.06;
    // start centres the 3 by 3 grid. For 57 points, cell = 9.12, gap = 3.42 and start = (57 -
    // 27.36 - 6.84) / 2 = 11.4.
    const double start = (size - 3 * cell - 2 * gap) / 2;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            p.drawRoundedRect(QRectF(start + x * (cell + gap), start + y * (cell + gap), cell, cell), cell * 0.25, cell * 0.25);
}

// The scene's apps-grid button: a tile of nine coloured app squares.
void gridButton(QPainter& p, double size)
{
    const QRectF r(size * 0.08, size * 0.08, size * 0.84, size * 0.84);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The same rounded rectangle is shifted down by 3% of the size and drawn first in translucent
    // black, giving the tile a drop shadow.
    p.drawRoundedRect(r.translated(0, size * 0.03), size * 0.18, size * 0.18);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(255, 214, 90));
    g.setColorAt(1, QColor(240, 140, 30));
    p.setPen(QPen(Qt::white, size * 0.05));
    p.setBrush(g);
    p.drawRoundedRect(r, size * 0.18, size * 0.18);
    const QColor colors[9] = { { 66, 160, 90 }, { 58, 128, 214 }, { 214, 78, 70 }, { 150, 90, 200 }, { 255, 255, 255 },
        { 40, 170, 190 }, { 230, 90, 150 }, { 90, 200, 90 }, { 60, 90, 200 } };
    const double cell = size * 0.19, gap = size * 0.055;
    const double start = (size - 3 * cell - 2 * gap) / 2;
    p.setPen(Qt::NoPen);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // colors is read row by row, so the white square lands in the centre of the grid.
            p.setBrush(colors[y * 3 + x]);
            p.drawRoundedRect(QRectF(start + x * (cell + gap), start + y * (cell + gap), cell, cell), cell * 0.28, cell * 0.28);
        }
}

}

std::vector<Icon> renderGridArt()
{
    std::vector<Icon> out;
    const char* names[3] = { "default", "blue", "red" };
    for (int i = 0; i < 3; ++i) {
        const Palette& c = kPalettes[i];
        const QString n = QString::fromLatin1(names[i]);
        // The default group gets only a landscape background. Blue and red also get a phone
        // portrait PNG and a 540 by 620 tablet JPEG, seven opaque backgrounds in all.
        if (i > 0) {
            out.push_back(icon("grid-bg-" + n + ".png", canvas(320, 480, [&c](QPainter& p) { background(p, { 320, 480 }, c); }, true)));
            out.push_back(icon("ipad-grid-bg-" + n + ".jpg", canvas(540, 620, [&c](QPainter& p) { background(p, { 540, 620 }, c); }, true)));
        }
        out.push_back(icon("grid-bg-" + n + "-landscape.png", canvas(480, 320, [&c](QPainter& p) { background(p, { 480, 320 }, c); }, true)));
    }
    out.push_back(icon("arrow-left.png", canvas(30, 30, [](QPainter& p) { arrow(p, 30, true); })));
    out.push_back(icon("arrow-right.png", canvas(30, 30, [](QPainter& p) { arrow(p, 30, false); })));
    out.push_back(icon("ipad-arrow-left.png", canvas(52, 52, [](QPainter& p) { arrow(p, 52, true); })));
    out.push_back(icon("ipad-arrow-right.png", canvas(52, 52, [](QPainter& p) { arrow(p, 52, false); })));
    out.push_back(icon("dot-blank-black.png", canvas(13, 13, [](QPainter& p) { dot(p, 13, false); })));
    out.push_back(icon("dot-full-black.png", canvas(13, 13, [](QPainter& p) { dot(p, 13, true); })));
    out.push_back(icon("ipad-dot-blank-black.png", canvas(19, 19, [](QPainter& p) { dot(p, 19, false); })));
    out.push_back(icon("ipad-dot-full-black.png", canvas(19, 19, [](QPainter& p) { dot(p, 19, true); })));
    // The strip heights follow digitStrip's layout of nine steps plus one cell: 478 points on the
    // phone and 956 on the tablet, where every length doubles.
    out.push_back(icon("percents-forRaising.png", canvas(18, 9 * 50 + 28, [](QPainter& p) { digitStrip(p, 50, 18, 28); })));
    out.push_back(icon("percents-forRaisingIpad.png", canvas(36, 9 * 100 + 56, [](QPainter& p) { digitStrip(p, 100, 36, 56); })));
    out.push_back(icon("install.png", canvas(30, 30, [](QPainter& p) { checkBadge(p, 30); })));
    out.push_back(icon("install-iPad.png", canvas(40, 40, [](QPainter& p) { checkBadge(p, 40); })));
    out.push_back(icon("gift.png", canvas(30, 30, [](QPainter& p) { giftBadge(p, 30); })));
    out.push_back(icon("gift-iPad.png", canvas(40, 40, [](QPainter& p) { giftBadge(p, 40); })));
    out.push_back(icon("send.png", canvas(30, 30, [](QPainter& p) { sendBadge(p, 30); })));
    out.push_back(icon("send-iPad.png", canvas(40, 40, [](QPainter& p) { sendBadge(p, 40); })));
    out.push_back(icon("icon-frame.png", canvas(57, 57, [](QPainter& p) { iconFrame(p, 57); })));
    out.push_back(icon("icon-frame-iPad.png", canvas(72, 72, [](QPainter& p) { iconFrame(p, 72); })));
    out.push_back(icon("grid-button.png", canvas(60, 60, [](QPainter& p) { gridButton(p, 60); })));
    out.push_back(icon("grid-button-iPad.png", canvas(120, 120, [](QPainter& p) { gridButton(p, 120); })));
    return out;
}

}
