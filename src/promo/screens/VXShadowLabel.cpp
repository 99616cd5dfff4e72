#include "promo/screens/VXShadowLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace zolto {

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

QFont VXShadowLabel::fittedFont() const
{
    QFont f = font();
    int pixels = f.pixelSize() > 0 ? f.pixelSize() : int(f.pointSizeF());
    const QRect bounds(0, 0, width(), m_maximumLines > 1 ? height() : 1 << 20);
    for (; pixels > m_minimumPixels; --pixels) {
        f.setPixelSize(pixels);
        const QFontMetrics metrics(f);
        const QRect used = metrics.boundingRect(bounds, textFlags(), text());
        const bool fitsLines = used.height() <= metrics.lineSpacing() * m_maximumLines;
        if (used.width() <= width() && fitsLines && (m_maximumLines == 1 || used.height() <= height()))
            return f;
    }
    f.setPixelSize(std::max(1, m_minimumPixels));
    return f;
}

void VXShadowLabel::paintEvent(QPaintEvent*)
{
    if (text().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = fittedFont();
    painter.setFont(font);
    const QRect r = rect();
    // A line too long even at the smallest size ends with an ellipsis.
    const QString shown = m_maximumLines == 1 ? QFontMetrics(font).elidedText(text(), Qt::ElideRight, r.width()) : text();
    painter.setPen(Qt::black);
    painter.drawText(r.translated(1, 1), textFlags(), shown);
    painter.setPen(Qt::white);
    painter.drawText(r, textFlags(), shown);
}

}
