/*
 * Renders the promotion pictures with QPainter into in-memory images and returns them, each paired
 * with a file name, from renderPromoArt(). Each builder takes a size in points and a
 * pixels-per-point scale, or a plain pixel size, and scales the painter once before drawing in
 * points. The plain, "@2x" and "Ipad" forms therefore come from one routine called with different
 * arguments. Text goes through centredText and outlinedText, which turn the string into a path so
 * that the outline and the fill follow the same shape. The banner also paints the parrot rig from
 * Parrot.h, moved and scaled into banner points inside a clip.
 */
#include "PromoArt.h"

#include "Parrot.h"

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

// A new QImage's pixels are not initialised, so the fill to transparent gives every builder a
// clear starting canvas.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QFont font(double px, bool bold = true)
{
    QFont f("DejaVu Sans");
    // The size is rounded, then held at 1 or more, so a tiny request such as 0.4, which rounds to
    // 0, still gives a usable 1-pixel font.
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setBold(bold);
    return f;
}

// Text with a dark outline, so it reads on any background.
void outlinedText(QPainter& p, const QPointF& baseline, const QString& text, const QFont& f, QColor fill,
    QColor outline, double outlineWidth)
{
    // The stroke is painted first and the fill over it, so only the outer half of the pen width
    // stays visible as the outline; the inner half lies under the fill.
    QPainterPath path;
    path.addText(baseline, f, text);
    p.setPen(QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

void centredText(QPainter& p, const QRectF& box, const QString& text, const QFont& f, QColor fill, QColor outline,
    double outlineWidth)
{
    // Centres horizontally on the advance width. The baseline sits (ascent - descent) / 2 below
    // the box centre, which centres the span from ascender to descender: with ascent 20 and
    // descent 5 the baseline is 7.5 below the centre, the top is 12.5 above it and the bottom 12.5
    // below.
    QFontMetricsF m(f);
    const double w = m.horizontalAdvance(text);
    const QPointF baseline(box.center().x() - w / 2, box.center().y() + (m.ascent() - m.descent()) / 2);
    outlinedText(p, baseline, text, f, fill, outline, outlineWidth);
}

// A house banner of w x h points drawn at the given pixels per point.
QImage banner(int w, int h, double scale)
{
    // Opaque RGB32 with no transparent fill, because the sky gradient covers every pixel.
    QImage img(int(w * scale), int(h * scale), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on every coordinate is in points, so banner(320, 50, 2) yields a 640 x 100 image
    // of the same drawing.
    p.scale(scale, scale);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(38, 166, 214));
    sky.setColorAt(1, QColor(20, 98, 170));
    p.fillRect(QRectF(0, 0, w, h), sky);
    // Soft rays behind the parrot.
    p.setPen(Qt::NoPen);
    // Nine wedges, each 18 degrees wide, start every 40 degrees from -80 and all fan out from
    // (0.9h, 0.55h). Their far corners lie w points out, which is past the banner's farthest
    // corner for both sizes: at 320 x 50 that corner is about 276 points from the centre.
    for (int i = 0; i < 9; ++i) {
        QPainterPath ray;
        const double a0 = (i * 40 - 80) * M_PI / 180, a1 = a0 + 18 * M_PI / 180;
        const QPointF c(h * 0.9, h * 0.55);
        ray.moveTo(c);
        ray.lineTo(c + QPointF(std::cos(a0), std::sin(a0)) * w);
        ray.lineTo(c + QPointF(std::cos(a1), std::sin(a1)) * w);
        ray.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 22));
        p.drawPath(ray);
    }
    // The parrot's head and shoulders peek in from the left.
    p.save();
    // The clip keeps the rig inside the banner. save() and restore() around this block drop the
    // clip and the rig transform before the text is drawn.
    p.setClipRect(QRectF(0, 0, w, h));
    // One rig unit is h/150 points, a third of a point at h 50. The feet land at y 87, below the
    // bottom edge, so the head centre (rig y -178) falls near y 28 and the crest top (-250) near y
    // 4.
    const double rig = h / 150.0;
    p.translate(h * 0.95, h * 1.74);
    p.scale(rig, rig);
    Pose pose;
    pose.beak = 0.55;
    pose.smile = 0.8;
    pose.wingR = 60;
    pose.lookX = 0.6;
    pose.crest = 0.5;
    drawParrot(p, pose);
    p.restore();
    // Message and badge.
    const double left = h * 1.95;
    const double badgeW = h * 1.55;
    QRectF textBox(left, 0, w - left - badgeW - h * 0.2, h);
    QFont title = font(h * 0.34);
    QFont sub = font(h * 0.22, false);
    QFontMetricsF tm(title);
    QString heading = QStringLiteral("Zolto talks back!");
    // Shrinks the title one pixel at a time until it fits the text box, stopping at 6 px. The
    // metrics are rebuilt after each step because a QFontMetricsF holds the font it was built
    // from.
    while (tm.horizontalAdvance(heading) > textBox.width() && title.pixelSize() > 6) {
        title.setPixelSize(title.pixelSize() - 1);
        tm = QFontMetricsF(title);
    }
    outlinedText(p, QPointF(left, h * 0.47), heading, title, QColor(255, 236, 90), QColor(20, 50, 90), h * 0.07);
    const QString line = QStringLiteral("Say something, he says it back");
    // The same fitting loop for the subtitle, with fresh metrics built on each test.
    while (QFontMetricsF(sub).horizontalAdvance(line) > textBox.width() && sub.pixelSize() > 6)
        sub.setPixelSize(sub.pixelSize() - 1);
    p.setFont(sub);
    p.setPen(QColor(235, 245, 255));
    // The subtitle is drawn as plain text without an outline, vertically centred in the band below
    // the title.
    p.drawText(QRectF(left, h * 0.56, textBox.width(), h * 0.36), Qt::AlignLeft | Qt::AlignVCenter, line);
    // "Play" badge.
    QRectF badge(w - badgeW - h * 0.12, h * 0.16, badgeW, h * 0.68);
    QLinearGradient g(badge.topLeft(), badge.bottomLeft());
    g.setColorAt(0, QColor(255, 160, 50));
    g.setColorAt(1, QColor(226, 84, 24));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255), h * 0.05));
    p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    centredText(p, badge, QStringLiteral("PLAY"), font(h * 0.3), Qt::white, QColor(120, 40, 10), h * 0.05);
    p.end();
    return img;
}

// The reward bubble: w x h points, a white speech bubble with an orange rim and a tail at the
// bottom left, drawn at scale.
QImage bubble(int w, int h, double scale)
{
    // u scales the 267-point-wide design: bubble(534, 280, 1) gives u = 2, so every inset, radius
    // and pen width doubles.
    QImage img = canvas(int(w * scale), int(h * scale));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const double u = w / 267.0;
    // The body leaves 4u on the top, left and right, and ends at h - 22u, leaving room below for
    // the tail.
    const QRectF body(4 * u, 4 * u, w - 8 * u, h - 26 * u);
    QPainterPath shape;
    shape.addRoundedRect(body, 26 * u, 26 * u);
    QPainterPath tail;
    // The tail starts 6u above the body's bottom edge so that it overlaps the body, and its tip
    // reaches h - 3u.
    tail.moveTo(40 * u, body.bottom() - 6 * u);
    tail.lineTo(28 * u, h - 3 * u);
    tail.lineTo(74 * u, body.bottom() - 6 * u);
    tail.closeSubpath();
    // The union makes a single outline, so the rim stroke runs round the tail without crossing the
    // join.
    shape = shape.united(tail);
    // Shadow.
    p.save();
    // The shadow is the same shape shifted 3u down and painted before the bubble, so it shows only
    // below the bubble.
    p.translate(0, 3 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawPath(shape);
    p.restore();
    QLinearGradient fill(0, body.top(), 0, body.bottom());
    fill.setColorAt(0, QColor(255, 255, 255));
    fill.setColorAt(1, QColor(255, 244, 214));
    p.setBrush(fill);
    p.setPen(QPen(QColor(244, 140, 36), 4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shape);
    // Sparkles in the corners.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 60));
    // Two sparkles, one near each top corner.
    for (QPointF c : { QPointF(w - 24 * u, 22 * u), QPointF(22 * u, 24 * u) }) {
        QPainterPath star;
        // Eight vertices 45 degrees apart, alternating 7u and 2.5u from the centre. The even ones,
        // at 0, 90, 180 and 270 degrees, make four long points along the axes. The ternary starts
        // the path with moveTo at the first vertex.
        for (int i = 0; i < 8; ++i) {
            const double r = (i % 2 ? 2.5 : 7) * u;
            const double a = i * M_PI / 4;
            QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    }
    p.end();
    return img;
}

QImage freeLabel(int w, int h, double scale)
{
    QImage img = canvas(int(w * scale), int(h * scale));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // Inset by 1 point. The corner radius of 0.3h is 9.6 for a 32-point label, less than half the
    // height, so the ends are rounded corners rather than half circles.
    QRectF r(1, 1, w - 2, h - 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(238, 58, 58));
    g.setColorAt(1, QColor(176, 20, 32));
    p.setBrush(g);
    p.setPen(QPen(Qt::white, h * 0.08));
    p.drawRoundedRect(r, h * 0.3, h * 0.3);
    centredText(p, r, QStringLiteral("FREE!"), font(h * 0.58), Qt::white, QColor(110, 10, 20), h * 0.08);
    p.end();
    return img;
}

// Fifteen cells from the top, one every step points: 1..9, 0, dot, percent (wider), plus, minus,
// times. Every cell is cellW x cellH points (the percent cell wideW).
QImage numberStrip(double unit, double scale)
{
    // Cells are stacked vertically, one step apart. The image is as wide as the widest cell and 14
    // steps plus one cell tall. At unit 1 that is 21 x 728 points, so both the "@2x" strip and the
    // unit-2 "Ipad" strip come out at 42 x 1456 pixels.
    const double step = 50 * unit, cellW = 18 * unit, cellH = 28 * unit, wideW = 21 * unit;
    QImage img = canvas(int(std::lround(wideW * scale)), int(std::lround((14 * step + cellH) * scale)));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    const QString symbols[15] = { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ".", "%", "+", "-", "\u00D7" };
    // Merged pictures overlap by 8 of 18 points on a phone and by 10 of 36 on a tablet, so a glyph
    // keeps to the middle of its cell: narrow, tall figures with a little air between them.
    const double glyphW = unit > 1 ? 22 : 9;
    for (int k = 0; k < 15; ++k) {
        // Index 11 is the percent sign, the only cell that uses the wider width.
        QRectF cell(0, k * step, k == 11 ? wideW : cellW, cellH);
        // The three operators, indices 12 to 14, get a slightly smaller font than the figures.
        QFont f = font(cellH * (k >= 12 ? 0.8 : 0.86));
        const double advance = QFontMetricsF(f).horizontalAdvance(symbols[k]);
        // The squeeze only narrows and never widens: an advance of 15 against a target of 9 gives
        // 0.6. The percent sign's target is its cell width less 2 units.
        const double squeeze = std::min(1.0, (k == 11 ? wideW - 2 * unit : glyphW) / advance);
        p.save();
        // Scales about the cell's centre line (translate to it, scale, translate back), so the
        // glyph narrows in place. centredText centres with the unsqueezed advance, and the
        // transform maps that around the same line.
        p.translate(cell.center().x(), 0);
        p.scale(squeeze, 1);
        p.translate(-cell.center().x(), 0);
        centredText(p, cell, symbols[k], f, QColor(255, 132, 20), QColor(96, 36, 6), cellH * 0.1);
        p.restore();
    }
    p.end();
    return img;
}

QImage popupBackground(int w, int h, double scale, const QRectF& panel)
{
    // The phone call passes scale 2, so its backdrop is 640 x 960 pixels while it is laid out in
    // 320 x 480 points.
    QImage img = canvas(int(w * scale), int(h * scale));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    // Dims the whole screen before the panel is drawn.
    p.fillRect(QRectF(0, 0, w, h), QColor(0, 0, 0, 150));
    // u is 1 for the phone's 280-wide panel and 2 for the tablet's 560-wide one, so the shadow
    // offset, radius, rim and well all double.
    const double u = panel.width() / 280.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(panel.translated(0, 5 * u), 22 * u, 22 * u);
    QLinearGradient g(panel.topLeft(), panel.bottomLeft());
    g.setColorAt(0, QColor(58, 170, 226));
    g.setColorAt(0.55, QColor(30, 110, 190));
    g.setColorAt(1, QColor(22, 70, 140));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255), 4 * u));
    p.drawRoundedRect(panel, 22 * u, 22 * u);
    // A lighter well behind the icon.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 36));
    // The lighter well is centred horizontally, 146u below the panel's top, with radius 70u.
    p.drawEllipse(QPointF(panel.center().x(), panel.top() + 146 * u), 70 * u, 70 * u);
    p.end();
    return img;
}

QImage roundButton(int px, const std::function<void(QPainter&)>& symbol, QColor base)
{
    QImage img = canvas(px, px);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in a 100-unit square. The circle's radius of 44 plus half the 7-unit pen reaches 47.5,
    // just inside the edge.
    p.scale(px / 100.0, px / 100.0);
    QRadialGradient g(QPointF(38, 30), 70);
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(0.7, base);
    g.setColorAt(1, base.darker(140));
    p.setBrush(g);
    p.setPen(QPen(Qt::white, 7));
    p.drawEllipse(QPointF(50, 50), 44, 44);
    // The symbol runs in the same 100-unit space with the white pen and the gradient brush still
    // set, so each symbol sets the pen and brush it needs.
    symbol(p);
    p.end();
    return img;
}

QImage installButton(int w, int h)
{
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in pixels without a scale. The face leaves 4 at the top and sides and 6 at the bottom,
    // and the shadow, shifted 5 down, ends 1 pixel above the bottom edge.
    QRectF r(4, 4, w - 8, h - 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(r.translated(0, 5), r.height() / 2, r.height() / 2);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(140, 226, 80));
    g.setColorAt(1, QColor(48, 150, 36));
    p.setBrush(g);
    p.setPen(QPen(Qt::white, h * 0.06));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    centredText(p, r, QStringLiteral("Install"), font(h * 0.44), Qt::white, QColor(24, 80, 16), h * 0.06);
    p.end();
    return img;
}

}

// Phone art comes from scale 1 and scale 2 of the same point size, and tablet art from doubled
// point sizes at scale 1.
std::vector<Icon> renderPromoArt()
{
    std::vector<Icon> art;
    art.push_back({ "offline-zolto-320x50.jpg", banner(320, 50, 1) });
    art.push_back({ "offline-zolto-640x100.jpg", banner(320, 50, 2) });
    // The tablet banner keeps its historical name; it is drawn at the 728 x 90 banner size.
    art.push_back({ "offline-zolto-729x90.jpg", banner(728, 90, 1) });

    art.push_back({ "bubbleBig.png", bubble(267, 140, 1) });
    art.push_back({ "bubbleBig@2x.png", bubble(267, 140, 2) });
    art.push_back({ "bubbleBigIpad.png", bubble(534, 280, 1) });
    art.push_back({ "free.png", freeLabel(90, 32, 1) });
    art.push_back({ "free@2x.png", freeLabel(90, 32, 2) });
    art.push_back({ "freeIpad.png", freeLabel(180, 64, 1) });
    art.push_back({ "percents-forRaising.png", numberStrip(1, 1) });
    art.push_back({ "percents-forRaising@2x.png", numberStrip(1, 2) });
    art.push_back({ "percents-forRaisingIpad.png", numberStrip(2, 1) });

    art.push_back({ "offerPopupBackground.png", popupBackground(320, 480, 2, QRectF(20, 70, 280, 340)) });
    art.push_back({ "offerPopupBackgroundIpad.png", popupBackground(768, 1024, 1, QRectF(104, 172, 560, 680)) });
    art.push_back({ "offerInstallButton.png", installButton(400, 112) });
    art.push_back({ "offerRefreshButton.png", roundButton(88, [](QPainter& p) {
        p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 100 degrees and sweeps
        // 270 degrees counter-clockwise. The arrowhead below sits around the arc's start point,
        // about (46, 28).
        p.drawArc(QRectF(28, 28, 44, 44), 100 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(46, 14);
        head.lineTo(62, 28);
        head.lineTo(44, 38);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(head);
    }, QColor(40, 140, 220)) });
    art.push_back({ "offerCloseButton.png", roundButton(88, [](QPainter& p) {
        p.setPen(QPen(Qt::white, 11, Qt::SolidLine, Qt::RoundCap));
        // The close cross draws only lines, so the gradient brush left by roundButton has no
        // effect.
        p.drawLine(QPointF(34, 34), QPointF(66, 66));
        p.drawLine(QPointF(66, 34), QPointF(34, 66));
    }, QColor(220, 50, 50)) });
    return art;
}

}
