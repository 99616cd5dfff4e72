/*
 * Draws numbers from a digit strip the caller names, at a fixed height, and caches each drawn
 * number under its decimal text. Pictures are joined with a spacing of 17 on a tablet and 9 on a
 * phone.
 */
#include "promo/rewards/CustomNumbers.h"

#include "platform/core/Device.h"

namespace zolto {

CustomNumbers::CustomNumbers(const QString& numbersImage, int width, int height, int spacing)
    : CustomNumbers(NumberStrip(numbersImage), width, height, spacing)
{
}

CustomNumbers::CustomNumbers(NumberStrip strip, int width, int height, int spacing)
    : m_strip(std::move(strip))
    , m_imagesArray(m_strip.digits(spacing, width, height))
    , m_imgHeight(height)
{
}

QImage CustomNumbers::mergeImage(const QImage& a, const QImage& b) const
{
    return m_strip.merge(a, b, platform::Device::isTablet() ? 17 : 9, m_imgHeight);
}

QImage CustomNumbers::getImageForNumber(int value)
{
    const QString key = QString::asprintf("%d", value);
    if (auto it = m_imagesCache.find(key); it != m_imagesCache.end())
        return it.value();
    QImage image = NumberStrip::spell(value, m_imagesArray, [this](const QImage& a, const QImage& b) { return mergeImage(a, b); });
    // A null picture is not cached, so a number that cannot be drawn is redrawn on every call.
    if (!image.isNull())
        m_imagesCache.insert(key, image);
    return image;
}

}
