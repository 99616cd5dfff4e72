/*
 * Draws the sharing labels: white bold text on a clear background, with a shadow built from
 * several translucent black copies painted before the text. The font shrinks one pixel at a time
 * until the text fits the contents rect.
 */
#include "sharing/ShareLabel.h"

#include "platform/ui/Fonts.h"

#include <QPainter>

namespace zolto {

ShareLabel::ShareLabel(const QRect& frame, QWidget* parent)
    : QLabel(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(platform::Fonts::boldSystem(18));
    setStyleSheet("color: white; background: transparent;");
}

QFont ShareLabel::fittedFont(QFont font, const QString& text, const QSize& bounds, bool wrap, int minimumPixels)
{
    if (text.isEmpty() || bounds.isEmpty())
        return font;
    // A font sized in points reports pixelSize -1, so the resolved pixel size from QFontInfo is
    // the starting point.
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const int flags = Qt::AlignCenter | (wrap ? Qt::TextWordWrap : 0);
    auto fits = [&](const QFont& f) {
        QFontMetrics metrics(f);
        if (!wrap)
            return metrics.horizontalAdvance(text) <= bounds.width() && metrics.height() <= bounds.height();
        QRect needed = metrics.boundingRect(QRect(QPoint(0, 0), bounds), flags, text);
        return needed.width() <= bounds.width() && needed.height() <= bounds.height();
    };
    // This is a linear search. For example, 18 pixels that overflow try 17, then 16, and so on,
    // stopping at the first fit or at minimumPixels (8 by default). That last size is returned
    // even if the text still does not fit.
    while (pixels > minimumPixels && !fits(font)) {
        --pixels;
        font.setPixelSize(pixels);
    }
    return font;
}

QFont ShareLabel::fittedFont() const
{
    return fittedFont(font(), text(), contentsRect().size(), wordWrap());
}

void ShareLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(fittedFont());
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    const QRectF box = contentsRect();
    // A blurred shadow one point down, black at 0.8: a few faint copies around the offset.
    const QPointF offsets[] = { { 0, 1 }, { -1, 1 }, { 1, 1 }, { 0, 2 }, { 0, 0 } };
    const int alphas[] = { 110, 45, 45, 45, 35 };
    for (int i = 0; i < 5; ++i) {
        painter.setPen(QColor(0, 0, 0, alphas[i]));
        painter.drawText(box.translated(offsets[i]), flags, text());
    }
    // The real text goes on top last, in the palette's text colour, which the style sheet makes
    // white.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(box, flags, text());
}

}
