/*
 * Renders the sharing screens' pictures (buttons, a three-layer progress bar, backdrops, service
 * icons, progress badges, wordmarks and form fields) and returns them with file names from
 * renderShareArt(). Most builders go through canvas, which clears a transparent image, hands a
 * painter and the size to a drawing lambda, ends painting and converts the result to ARGB32.
 * unitIcon adds a scale, so each glyph is drawn once in a 100-unit square and reused at any pixel
 * size. The bar's frame, mask and fill all size themselves from barWindow, so editing that
 * rectangle keeps the three layers in step. Glyph functions are plain painters that badge and
 * poweredBy place with their own transforms.
 */
#include "ShareArt.h"

#include <QFont>
#include <algorithm>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace assetgen {

namespace {

// The kitchen's greens and the parrot's warm accent, so the sharing screens sit with the scene.
const QColor kLeaf(64, 140, 58);
const QColor kDeepLeaf(22, 62, 36);
const QColor kCream(250, 244, 222);
const QColor kAccent(245, 170, 40);

QImage canvas(QSize size, const std::function<void(QPainter&, QSizeF)>& fn)
{
    // Painting happens on the premultiplied format, and the image is converted to
    // non-premultiplied ARGB32 only after the painter has ended.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    fn(p, QSizeF(size));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Draws in a 100 x 100 unit square scaled to the image.
QImage unitIcon(int px, const std::function<void(QPainter&)>& fn)
{
    // The lambda captures px and fn by reference, which is enough because canvas calls it before
    // unitIcon returns.
    return canvas(QSize(px, px), [&](QPainter& p, QSizeF) {
        p.scale(px / 100.0, px / 100.0);
        fn(p);
    });
}

QImage shareButton(QSize size)
{
    return canvas(size, [](QPainter& p, QSizeF s) {
        // The button is inset 1.5 on the top and sides and 2.5 at the bottom. The shadow is the
        // same rounded rectangle shifted 2 down, and the radius is 0.32 of the height (15.36 at
        // 48).
        QRectF r(1.5, 1.5, s.width() - 3, s.height() - 4);
        double radius = s.height() * 0.32;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(r.translated(0, 2), radius, radius);
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setColorAt(0, QColor(255, 253, 240));
        g.setColorAt(0.5, kCream);
        g.setColorAt(1, QColor(222, 208, 160));
        p.setBrush(g);
        p.setPen(QPen(kLeaf.darker(120), s.height() / 24.0));
        p.drawRoundedRect(r, radius, radius);
        QLinearGradient gloss(0, r.top(), 0, r.center().y());
        gloss.setColorAt(0, QColor(255, 255, 255, 170));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        // The gloss covers only the top half, inset 4 at the sides and 3 at the top, and fades to
        // clear at r's centre line.
        p.drawRoundedRect(r.adjusted(4, 3, -4, -r.height() / 2), radius * 0.7, radius * 0.7);
    });
}

// The bar's window: where the fill shows through the frame (and the mask's size).
QRectF barWindow(bool tablet)
{
    // The tablet rectangle is twice the phone's except for its height, 33 against 17.
    return tablet ? QRectF(26, 24, 338, 33) : QRectF(13, 12, 169, 17);
}

QImage barFrame(bool tablet)
{
    QSize size = tablet ? QSize(390, 81) : QSize(195, 41);
    QRectF window = barWindow(tablet);
    return canvas(size, [&](QPainter& p, QSizeF s) {
        QPainterPath outer;
        double radius = s.height() * 0.45;
        // The radius is 0.45 of the image height, almost a full pill shape.
        outer.addRoundedRect(QRectF(2, 2, s.width() - 4, s.height() - 4), radius, radius);
        QPainterPath hole;
        // Half-height corners make the window a pill. Subtracting it from the outer shape leaves a
        // ring through which the fill layer behind shows.
        hole.addRoundedRect(window, window.height() / 2, window.height() / 2);
        QLinearGradient g(0, 0, 0, s.height());
        g.setColorAt(0, kLeaf.lighter(125));
        g.setColorAt(1, kDeepLeaf);
        p.setPen(QPen(Qt::white, s.height() / 20.0));
        p.setBrush(g);
        // The white pen strokes both edges of the ring, the outer one and the window's. The dark
        // rim painted next covers the window edge.
        p.drawPath(outer.subtracted(hole));
        // A thin inner rim around the window.
        p.setPen(QPen(QColor(0, 0, 0, 120), s.height() / 30.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hole);
    });
}

QImage barMask(bool tablet)
{
    QRectF window = barWindow(tablet);
    // Sized to the window, not the frame: 169 x 17 on the phone.
    QSize size = window.size().toSize();
    // Opaque with no alpha: the image is white, with a black pill filling it edge to edge, so only
    // the corners stay white.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), size.height() / 2.0, size.height() / 2.0);
    return img;
}

// Twice the window's width: the full half on the left, the empty track on the right.
QImage barFill(bool tablet)
{
    QSize window = barWindow(tablet).size().toSize();
    // Twice the window's width, so 338 x 17 on the phone.
    QSize size(window.width() * 2, window.height());
    return canvas(size, [&](QPainter& p, QSizeF s) {
        double half = s.width() / 2;
        QLinearGradient full(0, 0, 0, s.height());
        full.setColorAt(0, kAccent.lighter(130));
        full.setColorAt(0.5, kAccent);
        full.setColorAt(1, kAccent.darker(130));
        p.fillRect(QRectF(0, 0, half, s.height()), full);
        // Diagonal stripes on the full part.
        p.setPen(QPen(QColor(255, 255, 255, 70), s.height() / 3.0));
        // The clip keeps the stripes inside the full half.
        p.setClipRect(QRectF(0, 0, half, s.height()));
        // Lines rise at 45 degrees, one every 1.2 heights and h/3 wide. Starting at -h lets the
        // first stripe's upper end sit at the left edge. On the phone that means a stripe every
        // 20.4 units across the 169-unit half.
        for (double x = -s.height(); x < half; x += s.height() * 1.2)
            p.drawLine(QPointF(x, s.height()), QPointF(x + s.height(), 0));
        // Clipping must be off before the empty track is filled; otherwise the clip to the left
        // half would hide it completely.
        p.setClipping(false);
        QLinearGradient empty(0, 0, 0, s.height());
        empty.setColorAt(0, QColor(20, 40, 25));
        empty.setColorAt(1, QColor(50, 80, 55));
        p.fillRect(QRectF(half, 0, half, s.height()), empty);
    });
}

QImage closeButton(int px)
{
    return unitIcon(px, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        // The shadow is the disc's circle shifted 3 down and slightly larger (44 against 40).
        p.drawEllipse(QPointF(50, 53), 44, 44);
        QRadialGradient g(QPointF(40, 35), 60);
        g.setColorAt(0, QColor(235, 90, 70));
        g.setColorAt(1, QColor(150, 30, 25));
        p.setBrush(g);
        p.setPen(QPen(Qt::white, 7));
        p.drawEllipse(QPointF(50, 50), 40, 40);
        p.setPen(QPen(Qt::white, 11, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(35, 35), QPointF(65, 65));
        p.drawLine(QPointF(65, 35), QPointF(35, 65));
    });
}

// The phone's menu lies over the scene's picture: a soft dimming with a frame. The tablet's sheet
// is opaque.
QImage shareBackground(bool tablet)
{
    QSize size = tablet ? QSize(540, 620) : QSize(320, 480);
    return canvas(size, [&](QPainter& p, QSizeF s) {
        if (tablet) {
            QLinearGradient g(0, 0, 0, s.height());
            g.setColorAt(0, QColor(40, 96, 52));
            g.setColorAt(1, QColor(14, 44, 24));
            p.fillRect(QRectF(QPointF(0, 0), s), g);
            // Faint tiles, as on the kitchen's backsplash.
            p.setPen(QPen(QColor(255, 255, 255, 18), 2));
            // Grid lines every 45 pixels in both directions, starting at the edges.
            for (double x = 0; x < s.width(); x += 45)
                p.drawLine(QPointF(x, 0), QPointF(x, s.height()));
            for (double y = 0; y < s.height(); y += 45)
                p.drawLine(QPointF(0, y), QPointF(s.width(), y));
        } else {
            // The dimming darkens from the centre outwards. Past 0.7 of the height, the gradient's
            // default padding keeps the outer colour.
            QRadialGradient g(QPointF(s.width() / 2, s.height() / 2), s.height() * 0.7);
            g.setColorAt(0, QColor(10, 30, 15, 120));
            g.setColorAt(1, QColor(5, 15, 8, 200));
            p.fillRect(QRectF(QPointF(0, 0), s), g);
        }
        p.setPen(QPen(QColor(255, 255, 255, 120), 3));
        p.setBrush(Qt::NoBrush);
        // Both forms share this frame: inset 4, radius 16, and a half-transparent 3-pixel pen.
        p.drawRoundedRect(QRectF(QPointF(0, 0), s).adjusted(4, 4, -4, -4), 16, 16);
    });
}

QImage panelPicture(bool tablet)
{
    QSize size = tablet ? QSize(400, 390) : QSize(280, 290);
    return canvas(size, [&](QPainter& p, QSizeF s) {
        // A translucent green card, inset 3 so that its 3-pixel rim stays inside the image.
        QRectF r = QRectF(QPointF(0, 0), s).adjusted(3, 3, -3, -3);
        p.setPen(QPen(QColor(255, 255, 255, 200), 3));
        QLinearGradient g(0, 0, 0, s.height());
        g.setColorAt(0, QColor(kLeaf.red(), kLeaf.green(), kLeaf.blue(), 215));
        g.setColorAt(1, QColor(kDeepLeaf.red(), kDeepLeaf.green(), kDeepLeaf.blue(), 230));
        p.setBrush(g);
        p.drawRoundedRect(r, 20, 20);
    });
}

// Each glyph draws in the 100-unit square set up by unitIcon or re-placed by badge and poweredBy.
// The triangle's centroid x is (40 + 74 + 40) / 3, about 51.3, so it sits almost on the circle's
// centre.
void playGlyph(QPainter& p)
{
    QRadialGradient g(QPointF(40, 35), 60);
    g.setColorAt(0, kLeaf.lighter(140));
    g.setColorAt(1, kLeaf.darker(130));
    p.setBrush(g);
    p.setPen(QPen(Qt::white, 5));
    p.drawEllipse(QPointF(50, 50), 44, 44);
    QPainterPath tri;
    tri.moveTo(40, 28);
    tri.lineTo(74, 50);
    tri.lineTo(40, 72);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

void photoGlyph(QPainter& p)
{
    p.setPen(QPen(QColor(90, 70, 40), 4));
    p.setBrush(QColor(255, 250, 235));
    // The frame is 84 x 68, with the sky inset by 8 inside it. The hills' base lies on the sky's
    // bottom edge at y 76.
    p.drawRoundedRect(QRectF(8, 16, 84, 68), 8, 8);
    QLinearGradient sky(0, 24, 0, 76);
    sky.setColorAt(0, QColor(120, 190, 240));
    sky.setColorAt(1, QColor(200, 235, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(QRectF(16, 24, 68, 52));
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QPointF(68, 38), 7, 7);
    QPainterPath hills;
    hills.moveTo(16, 76);
    hills.lineTo(38, 46);
    hills.lineTo(54, 64);
    hills.lineTo(64, 54);
    hills.lineTo(84, 76);
    hills.closeSubpath();
    p.setBrush(kLeaf);
    p.drawPath(hills);
}

void mailGlyph(QPainter& p)
{
    p.setPen(QPen(QColor(70, 70, 90), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 250, 255));
    p.drawRoundedRect(QRectF(8, 22, 84, 58), 6, 6);
    // The flap is an open V with no brush, so it is only stroked across the envelope.
    QPainterPath flap;
    flap.moveTo(10, 25);
    flap.lineTo(50, 56);
    flap.lineTo(90, 25);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void facebookGlyph(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(59, 89, 152));
    p.drawRoundedRect(QRectF(8, 8, 84, 84), 16, 16);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(74);
    p.setFont(f);
    p.setPen(Qt::white);
    // The letter's box is centred at (55, 57) rather than at the square's centre, which moves the
    // glyph right and down.
    p.drawText(QRectF(20, 14, 70, 86), Qt::AlignCenter, "f");
}

void youtubeGlyph(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawRoundedRect(QRectF(6, 20, 88, 60), 18, 18);
    QPainterPath tri;
    tri.moveTo(40, 34);
    tri.lineTo(66, 50);
    tri.lineTo(40, 66);
    tri.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

// A progress icon: a round badge with a glyph inside.
void badge(QPainter& p, QColor color, const std::function<void(QPainter&)>& glyph)
{
    // The shadow disc has radius 46 and sits 3 below the badge, which has radius 44.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawEllipse(QPointF(50, 53), 46, 46);
    QRadialGradient g(QPointF(38, 32), 70);
    g.setColorAt(0, color.lighter(150));
    g.setColorAt(1, color.darker(140));
    p.setBrush(g);
    p.setPen(QPen(Qt::white, 5));
    p.drawEllipse(QPointF(50, 50), 44, 44);
    p.save();
    // Translating by 22 and scaling by 0.56 maps the glyph's 100-unit square onto 22 to 78,
    // centred at 50 inside the badge. save() and restore() keep this transform from reaching the
    // caller.
    p.translate(22, 22);
    p.scale(0.56, 0.56);
    glyph(p);
    p.restore();
}

void filmGlyph(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 45));
    p.drawRoundedRect(QRectF(6, 18, 88, 64), 8, 8);
    p.setBrush(QColor(240, 240, 240));
    // Six sprocket holes per row at x = 12 + 14i; the last one spans 82 to 90, inside the 6 to 94
    // strip.
    for (int i = 0; i < 6; ++i) {
        p.drawRect(QRectF(12 + i * 14, 22, 8, 8));
        p.drawRect(QRectF(12 + i * 14, 70, 8, 8));
    }
    p.setBrush(kAccent);
    p.drawRect(QRectF(14, 34, 72, 32));
}

// The forms' text boxes: a dark inset well, so the light text of the fields reads on it.
QImage textBox(QSize size)
{
    return canvas(size, [](QPainter& p, QSizeF s) {
        QRectF r(1, 1, s.width() - 2, s.height() - 2);
        // The radius is capped at 10: 0.3 of 36 would give 10.8.
        const double radius = std::min(10.0, s.height() * 0.3);
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setColorAt(0, QColor(12, 34, 20, 235));
        g.setColorAt(1, QColor(30, 62, 40, 215));
        p.setBrush(g);
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        p.drawRoundedRect(r, radius, radius);
        p.setPen(QPen(QColor(0, 0, 0, 120), 2));
        // The dark shadow line runs 2.5 below the top, inset by the radius so that it stays on the
        // straight part of the edge.
        p.drawLine(QPointF(r.left() + radius, r.top() + 2.5), QPointF(r.right() - radius, r.top() + 2.5));
    });
}

// The frame behind a comment field: a dark, slightly see-through box with a light rim.
QImage commentField(QSize size)
{
    return canvas(size, [](QPainter& p, QSizeF s) {
        QRectF r = QRectF(QPointF(0, 0), s).adjusted(1.5, 1.5, -1.5, -1.5);
        // The radius is 8% of the shorter side: 8 for the 100-tall field and 12 for the 150-tall
        // one.
        const double radius = std::min(s.width(), s.height()) * 0.08;
        p.setPen(QPen(QColor(255, 255, 255, 150), 2));
        p.setBrush(QColor(20, 34, 26, 200));
        p.drawRoundedRect(r, radius, radius);
    });
}

// A wordmark: "powered by" over the service's glyph and name.
QImage poweredBy(QSize size, const QString& name, const std::function<void(QPainter&)>& glyph)
{
    // Laid out in multiples of the height h. At 50 the glyph is a 38-pixel square starting 6 in
    // from the corner, and both text lines start at x 52.5. name and glyph are captured by
    // reference, and canvas runs the lambda before returning.
    return canvas(size, [&](QPainter& p, QSizeF s) {
        QRectF r = QRectF(QPointF(0, 0), s).adjusted(2, 2, -2, -2);
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawRoundedRect(r, s.height() * 0.25, s.height() * 0.25);
        const double h = s.height();
        QFont small("DejaVu Sans");
        small.setPixelSize(int(h * 0.22));
        p.setFont(small);
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRectF(h * 1.05, h * 0.08, s.width() - h * 1.1, h * 0.3), Qt::AlignLeft | Qt::AlignVCenter, "powered by");
        QFont big("DejaVu Sans");
        big.setBold(true);
        big.setPixelSize(int(h * 0.42));
        p.setFont(big);
        p.setPen(QColor(30, 30, 30));
        p.drawText(QRectF(h * 1.05, h * 0.36, s.width() - h * 1.1, h * 0.55), Qt::AlignLeft | Qt::AlignVCenter, name);
        p.save();
        p.translate(h * 0.12, h * 0.12);
        p.scale(h * 0.76 / 100.0, h * 0.76 / 100.0);
        glyph(p);
        p.restore();
    });
}

}

std::vector<Icon> renderShareArt()
{
    std::vector<Icon> art;
    // add moves each image into the list, so pictures keep the order of the calls below.
    auto add = [&art](const QString& file, QImage image) { art.push_back({ file, std::move(image) }); };
    add("shareButton.png", shareButton({ 244, 48 }));
    add("shareButtonIpad.png", shareButton({ 332, 68 }));
    // Each bar layer and backdrop is made once per form; the tablet names take "Ipad" just before
    // ".png".
    for (bool tablet : { false, true }) {
        const QString s = tablet ? "Ipad" : "";
        add("pb-layer1" + s + ".png", barFrame(tablet));
        add("pb-layer2" + s + ".png", barFill(tablet));
        add("pb-mask" + s + ".png", barMask(tablet));
        add("shareBackground" + s + ".png", shareBackground(tablet));
        add("share-background-portrait" + s + ".png", panelPicture(tablet));
    }
    add("mediaClose.png", closeButton(30));
    add("mediaCloseIpad.png", closeButton(44));
    const struct {
        const char* phone;
        const char* tablet;
        void (*glyph)(QPainter&);
    } icons[] = {
        { "playIcon.png", "playIconIpad.png", playGlyph },
        { "photoIcon.png", "photosIconIpad.png", photoGlyph },
        { "mailIcon.png", "mailIconIpad.png", mailGlyph },
        { "facebookIcon.png", "facebookIconIpad.png", facebookGlyph },
        { "youtubeIcon.png", "youtubeIconIpad.png", youtubeGlyph },
    };
    // Every glyph is drawn as a 32-pixel phone icon and a 48-pixel tablet icon.
    for (const auto& icon : icons) {
        add(icon.phone, unitIcon(32, icon.glyph));
        add(icon.tablet, unitIcon(48, icon.glyph));
    }
    // Progress icons are 64 pixels on the phone and 96 on the tablet, each wrapping a glyph in a
    // badge.
    add("PhotoProgressIcon.png", unitIcon(64, [](QPainter& p) { badge(p, kLeaf, photoGlyph); }));
    add("PhotoProgressIconIpad.png", unitIcon(96, [](QPainter& p) { badge(p, kLeaf, photoGlyph); }));
    add("MainProgressIcon.png", unitIcon(64, [](QPainter& p) { badge(p, kAccent, filmGlyph); }));
    add("MainProgressIconIpad.png", unitIcon(96, [](QPainter& p) { badge(p, kAccent, filmGlyph); }));
    add("poweredByYouTube.png", poweredBy({ 200, 50 }, "YouTube", youtubeGlyph));
    add("youtubeLogoIpad.png", poweredBy({ 300, 70 }, "YouTube", youtubeGlyph));
    add("shareTitleTextField.png", textBox({ 272, 36 }));
    add("shareTitleTextFieldIpad.png", textBox({ 400, 40 }));
    add("poweredByFacebook.png", poweredBy({ 200, 50 }, "Facebook", facebookGlyph));
    add("poweredByFBLogoIpad.png", poweredBy({ 300, 70 }, "Facebook", facebookGlyph));
    // Sized to fit the YouTube form between its title field and its button; the Facebook comment
    // panel centres the same picture.
    add("shareDescriptionTextField.png", commentField({ 270, 100 }));
    // The tablet field is 1.5 times the phone's in both directions.
    add("shareDescriptionTextFieldIpad.png", commentField({ 400, 150 }));
    return art;
}

}
