#include "animation/FramePatchCache.h"

#include "platform/graphics/ImageDiff.h"
#include "platform/graphics/ImageLoader.h"

#include <algorithm>
#include <cstring>

namespace zolto {

namespace {

// Opaque frames keep their patch in three bytes a pixel instead of four.
QImage patchPixels(const QImage& frame, const QRect& rect)
{
    QImage pixels = frame.copy(rect);
    if (pixels.format() == QImage::Format_RGB32)
        pixels.convertTo(QImage::Format_RGB888);
    pixels.setDevicePixelRatio(1.0);
    return pixels;
}

size_t lineBytes(const QImage& image)
{
    return size_t(qsizetype(image.width()) * image.depth() / 8);
}

size_t pixelHash(const QImage& image)
{
    size_t hash = 0;
    for (int y = 0; y < image.height(); ++y)
        hash = qHashBits(image.constScanLine(y), lineBytes(image), hash);
    return hash;
}

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), lineBytes(a)) != 0)
            return false;
    return true;
}

}

FramePatchCache::FramePatchCache(const QImage& base, qsizetype byteBudget)
    : m_base(base)
    , m_budget(std::max<qsizetype>(byteBudget, 0))
{
}

QImage FramePatchCache::load(const QString& path, double scale)
{
    if (const auto it = m_byPath.constFind(path); it != m_byPath.cend()) {
        const Patch& patch = **it;
        if (patch.rect.isEmpty() && m_base.devicePixelRatio() == scale)
            return m_base;
        return platform::ImageLoader::withPatch(m_base, patch.pixels, patch.rect.topLeft(), scale);
    }
    return read(path, scale);
}

QImage FramePatchCache::read(const QString& path, double scale)
{
    ++m_reads;
    QImage frame = platform::ImageLoader::load(path, scale);
    if (frame.isNull() || m_base.isNull() || m_readEachTime.contains(path) || frame.size() != m_base.size()
        || frame.format() != m_base.format())
        return frame;
    if (PatchPtr patch = keep(platform::changedPixels(m_base, frame), frame))
        m_byPath.insert(path, patch);
    else
        m_readEachTime.insert(path);
    return frame;
}

FramePatchCache::PatchPtr FramePatchCache::keep(const QRect& rect, const QImage& frame)
{
    auto patch = std::make_shared<Patch>();
    patch->rect = rect;
    if (!rect.isEmpty()) {
        // Checked before the copy, unless a kept patch may have the same pixels: most frames that
        // do not fit are large.
        const bool sameRectKept = std::any_of(m_patches.begin(), m_patches.end(), [&](const PatchPtr& kept) { return kept->rect == rect; });
        if (!sameRectKept && qsizetype(rect.width()) * rect.height() * 3 > m_budget - m_bytes)
            return nullptr;
        patch->pixels = patchPixels(frame, rect);
        patch->bytes = patch->pixels.sizeInBytes();
        patch->hash = pixelHash(patch->pixels);
    }
    for (const PatchPtr& kept : m_patches)
        if (kept->rect == rect && kept->hash == patch->hash && samePixels(kept->pixels, patch->pixels))
            return kept;
    // Nothing is let go to make room: the frames that fill the budget are the ones played first and
    // most (the idle loop), and swapping frames in and out would read every frame of a loop longer
    // than the budget each time round.
    if (patch->bytes > m_budget - m_bytes)
        return nullptr;
    m_bytes += patch->bytes;
    m_patches.push_back(patch);
    return patch;
}

}
