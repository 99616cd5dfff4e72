/*
 * Draws the video gallery's bitmaps with QPainter and returns them with their file names.
 * renderGalleryArt passes each draw function to its add helper, which runs it on two fresh
 * canvases, phone size then tablet size, so the drawing code scales its shapes from the rectangle
 * it is given. The helpers share only the three colour constants.
 */
#include "Gallery.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

// The video gallery's pictures: header, close button, the three tabs, the row background, the vote
// and report buttons, the small like icon and the prompt button; phone size, then the tablet's.

namespace assetgen {

namespace {

// Gives fn an antialiased painter on a transparent premultiplied image plus the rectangle (0, 0,
// w, h). It then ends the painter so all drawing lands, and returns the image converted to plain
// ARGB32.
QImage canvas(int w, int h, const std::function<void(QPainter&, QRectF)>& fn)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    fn(p, QRectF(0, 0, w, h));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

const QColor kTeal(28, 122, 140);
const QColor kTealDark(14, 72, 88);
const QColor kOrange(240, 140, 40);

void header(QPainter& p, QRectF r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, kTeal.lighter(125));
    g.setColorAt(1, kTealDark);
    p.fillRect(r, g);
    // A row of film-strip holes along the bottom edge.
    const double hole = r.height() / 10;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    // hole is a tenth of the height. On the 72-pixel phone header each hole is 11.52 by 7.2 and
    // sits 12.96 above the bottom; the holes start at x = 7.2 and repeat every 21.6.
    for (double x = hole; x < r.width(); x += hole * 3)
        p.drawRoundedRect(QRectF(x, r.height() - hole * 1.8, hole * 1.6, hole), hole / 4, hole / 4);
    p.fillRect(QRectF(0, r.height() - 2, r.width(), 2), QColor(0, 0, 0, 90));
}

void closeButton(QPainter& p, QRectF r)
{
    const QRectF c = r.adjusted(2, 2, -2, -2);
    p.setPen(QPen(Qt::white, r.width() / 16));
    p.setBrush(QColor(200, 50, 40));
    p.drawEllipse(c);
    const double m = r.width() * 0.32;
    p.setPen(QPen(Qt::white, r.width() / 9, Qt::SolidLine, Qt::RoundCap));
    // The cross arms span 32% to 68% of each side, which is 12.8 to 27.2 in the 40-pixel phone
    // button.
    p.drawLine(QPointF(m, m), QPointF(r.width() - m, r.height() - m));
    p.drawLine(QPointF(r.width() - m, m), QPointF(m, r.height() - m));
}

// One tab: rounded on the outer side of the first and last tab; pressed tabs are dark.
void tab(QPainter& p, QRectF r, int number, bool pressed)
{
    const double radius = r.height() / 4;
    QPainterPath path;
    path.addRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    QLinearGradient g(0, 0, 0, r.height());
    if (pressed) {
        g.setColorAt(0, kTealDark.darker(130));
        g.setColorAt(1, kTealDark);
    } else {
        g.setColorAt(0, QColor(250, 250, 245));
        g.setColorAt(1, QColor(205, 210, 210));
    }
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.setBrush(g);
    p.drawPath(path);
    // Only the third tab carries an icon. The heart is two mirrored cubic curves meeting below the
    // centre and at a dip above it. It is sized by s, 0.42 of the height, about 24.4 for the
    // 58-pixel tabs.
    if (number == 3) {
        // The liked list: a heart.
        const double s = r.height() * 0.42;
        const QPointF c = r.center();
        QPainterPath heart;
        heart.moveTo(c.x(), c.y() + s * 0.6);
        heart.cubicTo(c.x() - s * 1.3, c.y() - s * 0.2, c.x() - s * 0.5, c.y() - s * 1.1, c.x(), c.y() - s * 0.35);
        heart.cubicTo(c.x() + s * 0.5, c.y() - s * 1.1, c.x() + s * 1.3, c.y() - s * 0.2, c.x(), c.y() + s * 0.6);
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? QColor(255, 90, 110) : QColor(210, 50, 70));
        p.drawPath(heart);
    }
}

void rowBackground(QPainter& p, QRectF r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(236, 240, 242));
    p.fillRect(r, g);
    p.fillRect(QRectF(0, r.height() - 1, r.width(), 1), QColor(190, 196, 200));
    // The frame behind the thumbnail.
    const double thumb = r.height() > 200 ? 300 : 100;
    // The frame fits a 300-pixel thumbnail when the row is taller than 200 and a 100-pixel one
    // otherwise, so the 120 phone row gets 100 and the 320 tablet row gets 300. Starting at 9.5
    // puts the 1-pixel outline on whole pixels.
    p.setPen(QPen(QColor(150, 156, 160), 1));
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(QRectF(9.5, 9.5, thumb + 1, thumb + 1));
}

void thumb(QPainter& p, QRectF box, bool up, QColor color)
{
    // A thumb: a rounded fist with the thumb sticking up (or down).
    p.save();
    // Coordinates below are relative to the box centre, and s is half the shorter side (8.5 for
    // the 19 by 17 mini icon). A down thumb is the same shape turned 180 degrees, and save and
    // restore keep the transform from leaking to the caller.
    p.translate(box.center());
    if (!up)
        p.rotate(180);
    const double s = std::min(box.width(), box.height()) / 2;
    p.setPen(QPen(color.darker(160), s / 10));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(-s * 0.55, -s * 0.05, s * 1.1, s * 0.85), s * 0.2, s * 0.2);
    p.drawRoundedRect(QRectF(-s * 0.25, -s * 0.85, s * 0.42, s * 0.95), s * 0.2, s * 0.2);
    p.restore();
}

void voteButton(QPainter& p, QRectF r, bool up)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, QColor(252, 252, 252));
    g.setColorAt(1, QColor(210, 214, 216));
    p.setPen(QPen(QColor(120, 126, 130), 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 5, r.height() / 5);
    // The thumb box drops a quarter of the width and 15% of the height on each side, leaving 30 by
    // 28 inside the 60 by 40 phone button.
    thumb(p, r.adjusted(r.width() * 0.25, r.height() * 0.15, -r.width() * 0.25, -r.height() * 0.15), up,
        up ? QColor(60, 170, 70) : QColor(210, 70, 60));
}

void reportButton(QPainter& p, QRectF r)
{
    p.setPen(QPen(QColor(120, 60, 20), r.width() / 20));
    p.setBrush(kOrange);
    QPainterPath triangle;
    triangle.moveTo(r.width() / 2, r.height() * 0.08);
    triangle.lineTo(r.width() * 0.94, r.height() * 0.88);
    triangle.lineTo(r.width() * 0.06, r.height() * 0.88);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.setPen(QPen(Qt::white, r.width() / 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.width() / 2, r.height() * 0.35), QPointF(r.width() / 2, r.height() * 0.6));
    // A single point drawn with the round-capped pen, a tenth of the width thick, makes the
    // exclamation mark's dot.
    p.drawPoint(QPointF(r.width() / 2, r.height() * 0.76));
}

void okButton(QPainter& p, QRectF r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, QColor(255, 220, 120));
    g.setColorAt(1, kOrange);
    p.setPen(QPen(QColor(150, 80, 10), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 3, r.height() / 3);
}

}

std::vector<Icon> renderGalleryArt()
{
    std::vector<Icon> art;
    auto add = [&art](const QString& phone, QSize phoneSize, QSize tabletSize, const std::function<void(QPainter&, QRectF)>& fn) {
        art.push_back({ phone, canvas(phoneSize.width(), phoneSize.height(), fn) });
        QString tablet = phone;
        // The tablet name is the phone name with the tablet suffix inserted four characters from
        // the end, just before ".png".
        tablet.insert(tablet.size() - 4, "Ipad");
        art.push_back({ tablet, canvas(tabletSize.width(), tabletSize.height(), fn) });
    };
    add("mediaHeader.png", { 320, 72 }, { 768, 145 }, header);
    add("mediaClose.png", { 40, 40 }, { 80, 80 }, closeButton);
    const QSize phoneTabs[3] = { { 100, 58 }, { 100, 58 }, { 64, 58 } };
    const QSize tabletTabs[3] = { { 250, 116 }, { 250, 116 }, { 150, 116 } };
    // Three tabs, each plain and pressed, give six pictures per size, named like
    // media-button-2-press.png. The third tab is narrower on both devices.
    for (int n = 1; n <= 3; ++n)
        for (bool pressed : { false, true })
            add(QString("media-button-%1%2.png").arg(n).arg(pressed ? "-press" : ""), phoneTabs[n - 1], tabletTabs[n - 1],
                [n, pressed](QPainter& p, QRectF r) { tab(p, r, n, pressed); });
    add("movie-background.png", { 320, 120 }, { 768, 320 }, rowBackground);
    add("mini-thumb.png", { 19, 17 }, { 39, 31 }, [](QPainter& p, QRectF r) { thumb(p, r, true, QColor(60, 170, 70)); });
    add("thumbs-up-button.png", { 60, 40 }, { 120, 80 }, [](QPainter& p, QRectF r) { voteButton(p, r, true); });
    add("thumbs-down-button.png", { 60, 40 }, { 120, 80 }, [](QPainter& p, QRectF r) { voteButton(p, r, false); });
    add("report-button.png", { 40, 40 }, { 80, 80 }, reportButton);
    add("mediaOkButton.png", { 80, 40 }, { 160, 80 }, okButton);
    return art;
}

}
