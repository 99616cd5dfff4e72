#include "platform/graphics/ImageDiff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

}

QRect changedPixels(const QImage& a, const QImage& b)
{
    if (a.isNull() && b.isNull())
        return {};
    if (a.size() != b.size() || a.format() != b.format() || a.colorTable() != b.colorTable())
        return b.isNull() ? a.rect() : b.rect();
    if (a.cacheKey() == b.cacheKey())
        return {};
    const int height = a.height();
    const int depth = a.depth();
    const qsizetype lineBytes = (qsizetype(a.width()) * depth + 7) / 8;
    auto rowDiffers = [&](int y) { return std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(lineBytes)) != 0; };
    int top = 0;
    while (top < height && !rowDiffers(top))
        ++top;
    if (top == height)
        return {};
    int bottom = height - 1;
    while (bottom > top && !rowDiffers(bottom))
        --bottom;
    // Below a byte per pixel the columns are not worth narrowing.
    if (depth < 8)
        return QRect(0, top, a.width(), bottom - top + 1);
    const qsizetype pixelBytes = depth / 8;
    qsizetype left = lineBytes, right = 0; // in bytes: [left, right) holds every difference so far
    for (int y = top; y <= bottom; ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        if (left > 0)
            left = std::min(left, firstDifference(p, q, 0, left));
        if (right < lineBytes)
            right = std::max(right, lastDifference(p, q, right, lineBytes));
    }
    const int x0 = int(left / pixelBytes);
    const int x1 = int((right + pixelBytes - 1) / pixelBytes);
    return QRect(x0, top, x1 - x0, bottom - top + 1);
}

}
