#include "platform/graphics/ImageDiff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace platform {

namespace {

// The first byte in [from, to) where the lines differ, or to; eight bytes at a time.
qsizetype firstDifference(const uchar* a, const uchar* b, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    for (; i + 8 <= to; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
    }
    while (i < to && a[i] == b[i])
        ++i;
    return i;
}

// One past the last byte in [from, to) where the lines differ, or from.
qsizetype lastDifference(const uchar* a, const uchar* b, qsizetype from, qsizetype to)
{
    qsizetype i = to;
    for (; i - 8 >= from; i -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i - 8, 8);
        std::memcpy(&y, b + i - 8, 8);
        if (x != y)
            break;
    }
    while (i > from && a[i - 1] == b[i - 1])
        --i;
    return i;
}

// The smallest rectangle inside area holding every difference of a and b (same size and format).
QRect changedInside(const QImage& a, const QImage& b, const QRect& area)
{
    if (area.isEmpty())
        return {};
    const int depth = a.depth();
    // Below a byte per pixel the columns are not worth narrowing: whole lines are compared.
    const qsizetype pixelBytes = depth / 8;
    const qsizetype begin = depth < 8 ? 0 : area.left() * pixelBytes;
    const qsizetype end = depth < 8 ? (qsizetype(a.width()) * depth + 7) / 8 : (qsizetype(area.right()) + 1) * pixelBytes;
    auto rowDiffers = [&](int y) { return std::memcmp(a.constScanLine(y) + begin, b.constScanLine(y) + begin, size_t(end - begin)) != 0; };
    int top = area.top();
    while (top <= area.bottom() && !rowDiffers(top))
        ++top;
    if (top > area.bottom())
        return {};
    int bottom = area.bottom();
    while (bottom > top && !rowDiffers(bottom))
        --bottom;
    if (depth < 8)
        return QRect(0, top, a.width(), bottom - top + 1);
    qsizetype left = end, right = begin; // in bytes: [left, right) holds every difference so far
    for (int y = top; y <= bottom; ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        if (left > begin)
            left = std::min(left, firstDifference(p, q, begin, left));
        if (right < end)
            right = std::max(right, lastDifference(p, q, right, end));
    }
    const int x0 = int(left / pixelBytes);
    const int x1 = int((right + pixelBytes - 1) / pixelBytes);
    return QRect(x0, top, x1 - x0, bottom - top + 1);
}

// Null when a and b can be compared pixel by pixel; else what changedPixels answers for them.
std::optional<QRect> notComparable(const QImage& a, const QImage& b)
{
    if (a.isNull() && b.isNull())
        return QRect();
    if (a.size() != b.size() || a.format() != b.format() || a.colorTable() != b.colorTable())
        return b.isNull() ? a.rect() : b.rect();
    if (a.cacheKey() == b.cacheKey())
        return QRect();
    return std::nullopt;
}

}

QRect changedPixels(const QImage& a, const QImage& b)
{
    if (const auto answer = notComparable(a, b))
        return *answer;
    return changedInside(a, b, a.rect());
}

QRect changedPixels(const QImage& a, const QImage& b, const QRect& within)
{
    if (const auto answer = notComparable(a, b))
        return *answer;
    return changedInside(a, b, within & a.rect());
}

}
