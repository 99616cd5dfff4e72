/*
 * Draws a button from up to three layers in a fixed order: the background stretched over the whole
 * frame, the front picture clipped to a rounded rectangle when a radius is set, then the centred
 * single-line title. Each setter stores its value and asks for a repaint, so a change shows on the
 * next paint.
 */
#include "promo/util/VXImageButton.h"

#include "platform/graphics/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>

namespace zolto {

VXImageButton::VXImageButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void VXImageButton::setBackgroundImage(const QImage& image)
{
    m_background = image;
    update();
}

void VXImageButton::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void VXImageButton::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

QSize VXImageButton::backgroundSize() const
{
    return platform::ImageLoader::pointSize(m_background).toSize();
}

void VXImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The reduced opacity covers every layer painted after it, so a pressed button dims as a
    // whole.
    if (isDown())
        painter.setOpacity(0.75);
    if (!m_background.isNull())
        painter.drawImage(rect(), m_background);
    if (!m_image.isNull()) {
        // save/restore keeps the rounded clip from also cutting the title drawn afterwards.
        painter.save();
        if (m_cornerRadius > 0) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
            painter.setClipPath(clip);
        }
        painter.drawImage(rect(), m_image);
        painter.restore();
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}

}
