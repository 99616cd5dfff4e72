/*
 * Cuts digit cells out of a vertical strip picture, draws two pictures side by side with an
 * overlap, and builds a number's picture from its digits. digits() calls cell() for each of the
 * ten rows and reorders them so the index is the digit. spell() walks the value's places and joins
 * the digit pictures with the merge function the caller passes. Sizes are in points: on a
 * double-resolution strip the pixel rectangle is doubled and each cell carries a device pixel
 * ratio of 2.
 */
#include "promo/rewards/NumberStrip.h"

#include "platform/graphics/ImageLoader.h"
#include "promo/util/VXNamedImage.h"
#include "promo/util/VXUtils.h"

#include <QPainter>
#include <cmath>

namespace zolto {

NumberStrip::NumberStrip(const QString& name)
    : m_strip(VXNamedImage::imageNamed(name))
    , m_isRetina(VXUtils::isRetinaImage(m_strip))
{
}

NumberStrip::NumberStrip(const QImage& strip)
    : m_strip(strip)
    , m_isRetina(VXUtils::isRetinaImage(strip))
{
}

QImage NumberStrip::cell(int index, int step, int width, int height) const
{
    const int f = m_isRetina ? 2 : 1;
    // Example on a double-resolution strip: index 3, step 30, width 20 and height 25 give the
    // pixels (0, 180, 40, 50).
    const QRect pixels(0, index * step * f, width * f, height * f);
    // A rectangle that reaches past the strip gives a null cell rather than a clipped one, so a
    // short strip yields null digits, which spell then rejects.
    if (m_strip.isNull() || !QRect(QPoint(0, 0), m_strip.size()).contains(pixels))
        return {};
    QImage image = m_strip.copy(pixels);
    // With the ratio set, painters and pointSize see the cell at its point size rather than its
    // pixel size.
    image.setDevicePixelRatio(f);
    return image;
}

std::vector<QImage> NumberStrip::digits(int step, int width, int height) const
{
    std::vector<QImage> result(10);
    for (int k = 0; k < 10; ++k)
        result[std::size_t((k + 1) % 10)] = cell(k, step, width, height);
    return result;
}

QImage NumberStrip::merge(const QImage& a, const QImage& b, int overlap, int height) const
{
    if (a.isNull() || b.isNull())
        return {};
    // On a normal strip the result is always at scale 1; on a double-resolution strip it takes a's
    // ratio, and b is drawn into that resolution.
    const double scale = m_isRetina ? a.devicePixelRatio() : 1.0;
    const QSizeF sa = platform::ImageLoader::pointSize(a);
    const QSizeF sb = platform::ImageLoader::pointSize(b);
    // Example: a and b 20 points wide with an overlap of 9 give 31 points; an overlap of at least
    // both widths gives a width of 0 or less and a null result.
    const double width = sa.width() + sb.width() - overlap;
    if (width <= 0 || height <= 0)
        return {};
    QImage result(int(std::lround(width * scale)), int(std::lround(height * scale)), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(QRectF(QPointF(0, 0), sa), a);
    // b is drawn after a, so inside the overlapping band b covers a.
    painter.drawImage(QRectF(QPointF(sa.width() - overlap, 0), sb), b);
    painter.end();
    return result;
}

QImage NumberStrip::spell(int value, const std::vector<QImage>& digits,
    const std::function<QImage(const QImage&, const QImage&)>& mergeFn)
{
    if (value < 0 || value > kLargestNumber || digits.size() < 10)
        return {};
    // The loop skips leading zeros, so 0 alone would leave the result null; it is answered here
    // with the digit 0.
    if (value == 0)
        return digits[0];
    QImage result;
    // The divisor starts at 1,000,000, so seven places cover the largest value. Example 205: the
    // places down to 1000 give 0 and are skipped as leading zeros, 100 gives 2, 10 gives 0 (kept,
    // as it is no longer leading), and 1 gives 5, so the result is merge(merge(2, 0), 5).
    for (int divisor = kLargestNumber; divisor >= 1; divisor /= 10) {
        const int digit = value / divisor;
        value %= divisor;
        if (result.isNull() && digit == 0)
            continue;
        if (digits[std::size_t(digit)].isNull())
            return {};
        result = result.isNull() ? digits[std::size_t(digit)] : mergeFn(result, digits[std::size_t(digit)]);
        // One failing merge makes the whole number null.
        if (result.isNull())
            return {};
    }
    return result;
}

}
