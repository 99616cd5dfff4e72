/*
 * Builds two PNG check sheets per device stage from the JPEG frames already rendered under root,
 * drawn in light text on a dark grey background. Both writers read frames by animation folder and
 * four-digit index, and crop the parrot's area after turning a rig-unit rectangle into pixels
 * through the Stage. They score the change between two crops with meanDifference. The talk strip
 * compares each talk level's mouth with the level before. The seam sheet compares each seam's last
 * frame with the next one and also draws their amplified difference. Either writer returns false
 * at the first frame that fails to load, and otherwise returns the result of saving.
 */
#include "Sheets.h"

#include "Animations.h"
#include "Stage.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace assetgen {

namespace {

const QColor kSheetBackground(44, 46, 52);
const QColor kSheetText(230, 230, 230);

QString deviceName(const Stage& s)
{
    // The frame path puts s.folder directly before the animation folder, so it ends in a
    // separator; chopping one character leaves the name used in the output file names.
    QString name = s.folder;
    name.chop(1);
    return name;
}

QImage frame(const Stage& s, const QString& root, const QString& folder, int index)
{
    // Reads root/<stage folder><animation folder>/NNNN.jpg with the index padded to four digits,
    // so 7 gives 0007.jpg; a missing file yields a null image, which callers test.
    return QImage(QString("%1/%2%3/%4.jpg").arg(root, s.folder, folder).arg(index, 4, 10, QChar('0'))).convertToFormat(QImage::Format_RGB32);
}

// The parrot's region of a frame in pixels, from a rectangle in rig units.
QRect pixelRect(const Stage& s, QRectF rig)
{
    QRectF pt = s.rigRect(rig);
    // Left and top round down and right and bottom round up, so every partly covered pixel is
    // kept; the -1 is there because QRect's bottom-right corner is inclusive, e.g. a right edge at
    // 99.3 pixels ceils to 100 and keeps column 99.
    QRect px(QPoint(int(std::floor(pt.left() * s.pxPerPoint)), int(std::floor(pt.top() * s.pxPerPoint))),
             QPoint(int(std::ceil(pt.right() * s.pxPerPoint)) - 1, int(std::ceil(pt.bottom() * s.pxPerPoint)) - 1));
    // Clipping to the frame keeps the later copy() calls inside the picture.
    return px.intersected(QRect(QPoint(0, 0), s.pixelSize()));
}

void setFont(QPainter& p, int pixels, bool bold)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    p.setFont(font);
}

} // namespace

double meanDifference(const QImage& a, const QImage& b)
{
    // Null or mismatched pictures score the maximum, 255, so a failed comparison reads as a large
    // change.
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Averages over channels and pixels: in a 2x1 picture whose one pixel differs by 30 in red
    // alone, the score is 30 / 6 = 5.
    return sum / (3.0 * x.width() * x.height());
}

bool writeTalkLevelStrip(const Stage& s, const QString& root)
{
    const int levels = 16;
    const QRect head = pixelRect(s, QRectF(-78, -292, 156, 200));
    const QRect mouth = pixelRect(s, QRectF(-36, -172, 72, 80));
    const int labelH = 22, pad = 6;
    QImage strip(levels * (head.width() + pad) + pad, head.height() + 2 * labelH + 2 * pad, QImage::Format_RGB32);
    strip.fill(kSheetBackground);
    QPainter p(&strip);
    setFont(p, 13, true);
    p.setPen(kSheetText);
    QImage previous;
    for (int i = 0; i < levels; ++i) {
        QImage img = frame(s, root, "zolto_talk", i);
        if (img.isNull())
            return false;
        const int x = pad + i * (head.width() + pad);
        p.drawImage(QPoint(x, labelH + pad), img.copy(head));
        p.drawText(QRect(x, pad, head.width(), labelH), Qt::AlignCenter, QString("level %1").arg(i));
        // Level 0 has no predecessor, so it gets no mouth label.
        if (!previous.isNull()) {
            // How far the mouth moved since the level before: even steps read as an even opening.
            double d = meanDifference(img.copy(mouth), previous.copy(mouth));
            p.drawText(QRect(x, labelH + pad + head.height(), head.width(), labelH), Qt::AlignCenter, QString("mouth %1").arg(d, 0, 'f', 1));
        }
        previous = img;
    }
    p.end();
    return strip.save(QString("%1/talk-levels-%2.png").arg(root, deviceName(s)), "png");
}

bool writeSeamSheet(const Stage& s, const QString& root)
{
    const std::vector<Seam> seams = animationSeams();
    const QRect parrot = pixelRect(s, QRectF(-150, -310, 300, 330));
    // Three pictures per seam, each about 150 pixels wide, two seams in a row.
    const double thumbScale = 150.0 / parrot.width();
    const QSize thumb(150, int(std::lround(parrot.height() * thumbScale)));
    const int labelH = 20, pad = 8, perRow = 2;
    const int cellW = 3 * thumb.width() + 2 * 4, cellH = labelH + thumb.height();
    // Rounds up: five seams in rows of two need three rows.
    const int rows = int(seams.size() + perRow - 1) / perRow;
    const int titleH = 30;
    QImage sheet(perRow * (cellW + 3 * pad) + pad, titleH + rows * (cellH + pad) + pad, QImage::Format_RGB32);
    sheet.fill(kSheetBackground);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    setFont(p, 16, true);
    p.setPen(kSheetText);
    p.drawText(pad, 21, QString("%1  last frame | next frame | difference x4").arg(deviceName(s)));
    setFont(p, 11, false);
    for (size_t i = 0; i < seams.size(); ++i) {
        const Seam& seam = seams[i];
        QImage last = frame(s, root, seam.folder, seam.frame);
        QImage next = frame(s, root, seam.nextFolder, seam.nextFrame);
        if (last.isNull() || next.isNull())
            return false;
        last = last.copy(parrot);
        next = next.copy(parrot);
        QImage diff(last.size(), QImage::Format_RGB32);
        for (int y = 0; y < diff.height(); ++y)
            for (int x = 0; x < diff.width(); ++x) {
                QRgb a = last.pixel(x, y), b = next.pixel(x, y);
                // Sums the three channel differences, multiplies by 4, divides by 3 and clamps to
                // 255: a difference of 10 in each channel gives 40.
                int d = std::min(255, 4 * (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))) / 3);
                diff.setPixel(x, y, qRgb(d, d, d));
            }
        const int x = pad + int(i % perRow) * (cellW + 3 * pad);
        const int y = titleH + int(i / perRow) * (cellH + pad);
        const double d = meanDifference(last, next);
        // Seams whose mean difference is under one grey level are labelled in the normal text
        // colour, and all others in red.
        p.setPen(d < 1.0 ? kSheetText : QColor(255, 120, 100));
        p.drawText(QRect(x, y, cellW, labelH), Qt::AlignLeft | Qt::AlignVCenter,
                   QString("%1 #%2  >  %3 #%4   diff %5").arg(seam.folder).arg(seam.frame).arg(seam.nextFolder).arg(seam.nextFrame).arg(d, 0, 'f', 2));
        int tx = x;
        // The three thumbnails are scaled into the same box with 4-pixel gaps, which is what cellW
        // allows for.
        for (const QImage* img : {&last, &next, &diff}) {
            p.drawImage(QRect(QPoint(tx, y + labelH), thumb), *img);
            tx += thumb.width() + 4;
        }
    }
    p.end();
    return sheet.save(QString("%1/seam-sheet-%2.png").arg(root, deviceName(s)), "png");
}

}
