/*
 * Draws a label's text in white over a black copy one point right and down, after shrinking the
 * font until the text fits. fittedFont steps the pixel size down one at a time, and shownText adds
 * an ellipsis to a single line that still overflows. paintEvent runs both once per paint, and both
 * measuring and drawing use textFlags so they wrap the same way.
 */
#include "promo/screens/VXShadowLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace zolto {

// At least one line is allowed; word wrap is on only when several are.
VXShadowLabel::VXShadowLabel(const QFont& font, int maximumLines, QWidget* parent)
    : QLabel(parent)
    , m_maximumLines(std::max(1, maximumLines))
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(m_maximumLines > 1);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int VXShadowLabel::textFlags() const
{
    return Qt::AlignCenter | (m_maximumLines > 1 ? Qt::TextWordWrap : Qt::TextSingleLine);
}

void VXShadowLabel::setHorizontalMargin(int points)
{
    m_margin = std::max(0, points);
    update();
}

QFont VXShadowLabel::fittedFont() const
{
    QFont f = font();
    // A size given in points is used as that many pixels, so 14 pt starts the search at 14 pixels.
    int pixels = f.pixelSize() > 0 ? f.pixelSize() : int(f.pointSizeF());
    const int width = textRect().width();
    // A single line is measured against an almost unlimited height, so only its width decides.
    const QRect bounds(0, 0, width, m_maximumLines > 1 ? height() : 1 << 20);
    // The minimum itself is never measured. If no size above it fits, the minimum is returned, and
    // never less than 1.
    for (; pixels > m_minimumPixels; --pixels) {
        f.setPixelSize(pixels);
        const QFontMetrics metrics(f);
        const QRect used = metrics.boundingRect(bounds, textFlags(), text());
        // Several lines must fit both the line count and the frame height.
        const bool fitsLines = used.height() <= metrics.lineSpacing() * m_maximumLines;
        if (used.width() <= width && fitsLines && (m_maximumLines == 1 || used.height() <= height()))
            return f;
    }
    f.setPixelSize(std::max(1, m_minimumPixels));
    return f;
}

QString VXShadowLabel::shownText() const
{
    return shownText(fittedFont());
}

QString VXShadowLabel::shownText(const QFont& fitted) const
{
    // A line too long even at the smallest size ends with an ellipsis.
    if (m_maximumLines > 1)
        return text();
    // Cut to the text rectangle's width in the fitted font, so text that already fits comes back
    // unchanged.
    return QFontMetrics(fitted).elidedText(text(), Qt::ElideRight, textRect().width());
}

void VXShadowLabel::paintEvent(QPaintEvent*)
{
    // Empty text draws nothing and skips the fitting.
    if (text().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Fitting tries the sizes one by one: once per paint.
    const QFont fitted = fittedFont();
    painter.setFont(fitted);
    const QRect r = textRect();
    const QString shown = shownText(fitted);
    painter.setPen(Qt::black);
    painter.drawText(r.translated(1, 1), textFlags(), shown);
    painter.setPen(Qt::white);
    painter.drawText(r, textFlags(), shown);
}

}
