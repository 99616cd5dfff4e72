/*
 * Builds a progress bar from three pictures. The constructor stacks a frame image view above a
 * fill view that starts empty. setProgress cuts a mask-sized window out of the fill picture,
 * clears it outside the mask's shape with maskImage and shows the result in the fill view at a
 * fixed offset inside the frame. The window's left edge moves left as the progress grows, so it
 * slides across the fill picture from one part to the other.
 */
#include "sharing/VXProgressBar.h"

#include "platform/ui/ImageView.h"
#include "promo/util/VXUtils.h"
#include "sharing/ShareImages.h"

#include <QPainter>

namespace zolto {

VXProgressBar::VXProgressBar(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_isIpad(ShareImages::isIpad())
{
    setGeometry(frame);
    setAttribute(Qt::WA_NoSystemBackground);
    QImage background = ShareImages::named(kFrame, kFrameIpad);
    m_layerProgress = new platform::ImageView(this);
    // Zero-sized until the first accepted setProgress gives it a frame and an image.
    m_layerProgress->setGeometry(0, 0, 0, 0);
    m_layerBackground = new platform::ImageView(background, this);
    QSize size = ShareImages::pointSize(background);
    // When the frame picture has no point size, the frame view takes the whole widget.
    m_layerBackground->setGeometry(QRect(QPoint(0, 0), size.isEmpty() ? frame.size() : size));
    // The frame lies above the fill.
    m_layerBackground->raise();
}

QImage VXProgressBar::maskImage(const QImage& image, const QImage& mask)
{
    if (image.isNull() || mask.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The mask is stretched to the image's pixel size with no smoothing, whatever its aspect.
    QImage shape = mask.convertToFormat(QImage::Format_ARGB32).scaled(result.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage alpha(result.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shape.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(alpha.scanLine(y));
        for (int x = 0; x < shape.width(); ++x) {
            // Dark shows the image, light hides it; a transparent mask pixel hides it too.
            int keep = (255 - qGray(in[x])) * qAlpha(in[x]) / 255;
            out[x] = qPremultiply(qRgba(0, 0, 0, keep));
        }
    }
    QPainter painter(&result);
    // DestinationIn scales each result pixel by the alpha pixel's alpha and ignores its colour.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, alpha);
    painter.end();
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

void VXProgressBar::setProgress(float p)
{
    // Written as a negated test so that NaN is rejected as well.
    if (!(p >= 0.0f && p <= 1.0f))
        return;
    m_progress = p;
    QImage fill = ShareImages::named(kFill, kFillIpad);
    QImage mask = ShareImages::named(kMask, kMaskIpad);
    if (fill.isNull() || mask.isNull())
        return;
    const bool retina = VXUtils::isRetinaImage(fill);
    QSize maskPoints = ShareImages::pointSize(mask);
    int w = maskPoints.width();
    int h = maskPoints.height();
    // Example: a mask 200 points wide at p 0.25 gives x = 200 - 50 = 150; p 1 gives 0 and p 0
    // gives 200.
    int x = w - int(w * p);
    m_windowX = x;
    const int factor = retina ? 2 : 1;
    QImage pixels = fill;
    pixels.setDevicePixelRatio(1);
    // A retina fill holds two pixels per point, so the window is doubled into pixels and clipped
    // to the picture.
    QRect window = QRect(x * factor, 0, w * factor, h * factor).intersected(pixels.rect());
    QImage cut = pixels.copy(window);
    QImage maskPixels = mask;
    maskPixels.setDevicePixelRatio(1);
    // The cut is trimmed to the mask's pixel size and the mask piece is taken at the cut's size,
    // so maskImage pairs them pixel for pixel.
    cut = cut.copy(QRect(0, 0, std::min(cut.width(), maskPixels.width()), std::min(cut.height(), maskPixels.height())));
    QImage shown = maskImage(cut, maskPixels.copy(QRect(QPoint(0, 0), cut.size())));
    shown.setDevicePixelRatio(retina ? 2.0 : 1.0);
    // The fill's offset inside the frame is twice as large on a tablet.
    const QPoint at = m_isIpad ? QPoint(26, 24) : QPoint(13, 12);
    m_layerProgress->setGeometry(QRect(at, ShareImages::pointSize(shown)));
    m_layerProgress->setImage(shown);
}

}
