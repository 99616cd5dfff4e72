/*
 * Builds the reward bubble's number pictures by cutting fifteen cells from a strip chosen by
 * device type, then joins them into signed, dotted and suffixed numbers. Every join goes through
 * mergeImage, which hands NumberStrip a spacing of 8 minus the given value at the shared image
 * height. Two suffix forms store their results per value.
 */
#include "promo/rewards/BubblePickerNumbers.h"

#include "platform/core/Device.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zolto {

namespace {

bool tablet()
{
    return platform::Device::isTablet();
}

}

BubblePickerNumbers::BubblePickerNumbers()
    : m_strip(QString::fromLatin1(tablet() ? kBubbleNumbersStripTablet : kBubbleNumbersStripPhone))
    , m_imagesArray(kCellCount)
{
    // Cells sit step apart in the strip; the Unused cell is cut wider, 42 or 21, than the others,
    // 36 or 18.
    const int step = tablet() ? 100 : 50;
    const int width = tablet() ? 36 : 18;
    const int height = imageHeight();
    const int wideWidth = tablet() ? 42 : 21;
    const auto digits = m_strip.digits(step, width, height);
    for (int d = 0; d < 10; ++d)
        m_imagesArray[std::size_t(d)] = digits[std::size_t(d)];
    for (int k = Dot; k < kCellCount; ++k)
        m_imagesArray[std::size_t(k)] = m_strip.cell(k, step, k == Unused ? wideWidth : width, height);
}

int BubblePickerNumbers::imageHeight() const
{
    return tablet() ? 56 : 28;
}

QImage BubblePickerNumbers::mergeImage(const QImage& a, const QImage& b, int spacing) const
{
    return m_strip.merge(a, b, 8 - spacing, imageHeight());
}

QImage BubblePickerNumbers::mergeImage(const QImage& a, const QImage& b) const
{
    // The default reaches the strip as 8 - (-2) = 10 on a tablet and 8 - 0 = 8 on a phone.
    return mergeImage(a, b, tablet() ? -2 : 0);
}

QImage BubblePickerNumbers::getImageForNumber(int value) const
{
    return NumberStrip::spell(value, m_imagesArray, [this](const QImage& a, const QImage& b) { return mergeImage(a, b); });
}

QImage BubblePickerNumbers::getImageForNumberWithPlusPrefix(int value) const
{
    // A negative value takes the minus cell, then its magnitude: -5 draws minus followed by 5.
    const QImage& sign = m_imagesArray[value < 0 ? Minus : Plus];
    // The magnitude in 64 bits (the smallest int has no positive twin), clamped: anything past the
    // largest number draws nothing, and a number too large to draw gives no picture rather than a
    // lone sign.
    const qint64 magnitude = std::abs(qint64(value));
    return mergeImage(sign, getImageForNumber(int(std::min<qint64>(magnitude, std::numeric_limits<int>::max()))));
}

QImage BubblePickerNumbers::getImageForNumberWithPlusPrefixAndDotDotDot(int value) const
{
    QImage image = getImageForNumberWithPlusPrefix(value);
    // Three dot cells are appended one at a time, each with the default spacing.
    for (int i = 0; i < 3; ++i)
        image = mergeImage(image, m_imagesArray[Dot]);
    return image;
}

QImage BubblePickerNumbers::getImageForNumberWithX(int value)
{
    if (auto it = m_withXCache.find(value); it != m_withXCache.end())
        return it.value();
    // Spacing 4 reaches the strip as 8 - 4 = 4.
    QImage image = mergeImage(getImageForNumber(value), m_imagesArray[Times], 4);
    // A null picture is not cached, so a number that cannot be drawn is redrawn on every call.
    if (!image.isNull())
        m_withXCache.insert(value, image);
    return image;
}

QImage BubblePickerNumbers::getImageForNumberWithPlus(int value)
{
    // The plus cell follows the number here, while getImageForNumberWithPlusPrefix puts it first.
    QImage image = mergeImage(getImageForNumber(value), m_imagesArray[Plus]);
    if (!image.isNull())
        m_withPlusCache.insert(value, image);
    return image;
}

}
