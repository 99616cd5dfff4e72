#include "platform/ui/ImageView.h"

#include "platform/graphics/ImageDiff.h"
#include "platform/graphics/ImageLoader.h"

#include <QPainter>
#include <algorithm>
#include <utility>

namespace platform {

ImageView::ImageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

ImageView::ImageView(const QImage& image, QWidget* parent)
    : ImageView(parent)
{
    setImage(image);
}

void ImageView::setImage(const QImage& image)
{
    // By value first: image may be this view's own (setImage(image())).
    const QImage previous = std::exchange(m_image, QImage(image));
    ++m_imageChangeCount;
    if (!isVisible())
        return; // shown whole once it becomes visible
    if (previous.isNull() || image.isNull() || previous.size() != image.size()
        || previous.devicePixelRatio() != image.devicePixelRatio()) {
        update();
        return;
    }
    // Most frames of an animation change a small part of the picture; only that part is redrawn,
    // and a frame equal to the one shown (the same image set again too) is not redrawn at all.
    // Frames made from one still picture are compared only where their patches lie.
    const QRect pixels = changedPixels(previous, image, ImageLoader::differenceBound(previous, image));
    if (pixels.isEmpty())
        return;
    const QRectF target = imageRect();
    if (target.isEmpty())
        return;
    const double sx = target.width() / image.width();
    const double sy = target.height() / image.height();
    const QRectF changed(target.x() + pixels.x() * sx, target.y() + pixels.y() * sy, pixels.width() * sx, pixels.height() * sy);
    // Smooth scaling blends each drawn point with its neighbours, so a changed pixel reaches a
    // little beyond its own square.
    update(changed.adjusted(-2, -2, 2, 2).toAlignedRect() & rect());
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    update();
}

void ImageView::setAlpha(double alpha)
{
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    update();
}

QRectF ImageView::imageRect() const
{
    if (m_image.isNull())
        return {};
    QSizeF bounds = size();
    QSizeF image = ImageLoader::pointSize(m_image);
    if (image.isEmpty())
        return {};
    switch (m_contentMode) {
    case ContentMode::ScaleToFill:
        return QRectF(QPointF(0, 0), bounds);
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        double sx = bounds.width() / image.width();
        double sy = bounds.height() / image.height();
        double s = m_contentMode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        QSizeF scaled = image * s;
        return QRectF(QPointF((bounds.width() - scaled.width()) / 2, (bounds.height() - scaled.height()) / 2), scaled);
    }
    case ContentMode::Center:
        return QRectF(QPointF((bounds.width() - image.width()) / 2, (bounds.height() - image.height()) / 2), image);
    case ContentMode::TopLeft:
        return QRectF(QPointF(0, 0), image);
    }
    return QRectF(QPointF(0, 0), bounds);
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull() || m_alpha <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_alpha);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_contentMode == ContentMode::ScaleAspectFill)
        painter.setClipRect(rect());
    painter.drawImage(imageRect(), m_image);
}

}
