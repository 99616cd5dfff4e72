#include "platform/graphics/ImageLoader.h"

#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace platform {

namespace {

// Frames are big (3 MB on a tablet) and are read one after another. Each read goes into the memory
// of a recent frame that nothing shows any more, so a playing animation does not take fresh pages
// from the kernel (and fault them in) for every frame. The pool keeps the last two large images it
// handed out; one of them is normally the frame on screen. For a frame made from a still picture and
// a patch it also remembers which picture and where the patch went: the next frame made in that
// memory then restores just that area, and a view can compare just the areas two frames cover.
class FrameRecycler {
public:
    static constexpr qsizetype kMinBytes = 512 * 1024;
    static constexpr std::size_t kKept = 2;

    struct Origin {
        qint64 baseKey = 0; // the still picture's cache key; 0 for a frame read from a file
        QRect area; // where the frame may differ from that picture
    };
    struct Kept {
        QImage image;
        Origin origin;
    };

    // A kept image of this size and format that nobody else holds any more, or a null image.
    Kept take(QSize size, QImage::Format format)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->image.isDetached() && it->image.size() == size && it->image.format() == format) {
                Kept kept = std::move(*it);
                m_kept.erase(it);
                return kept;
            }
        }
        return {};
    }
    void keep(const QImage& image, Origin origin)
    {
        if (image.sizeInBytes() < kMinBytes)
            return;
        std::lock_guard lock(m_mutex);
        m_kept.push_back({ image, origin });
        while (m_kept.size() > kKept)
            m_kept.pop_front();
    }
    // How a kept image was made from a still picture; nothing for any other image. The cache key
    // changes whenever an image's pixels may change, so a match is still as made.
    std::optional<Origin> origin(const QImage& image)
    {
        if (image.isNull())
            return std::nullopt;
        std::lock_guard lock(m_mutex);
        for (const Kept& kept : m_kept)
            if (kept.origin.baseKey != 0 && kept.image.cacheKey() == image.cacheKey())
                return kept.origin;
        return std::nullopt;
    }

private:
    std::mutex m_mutex; // guards m_kept
    std::deque<Kept> m_kept;
};

FrameRecycler& recycler()
{
    static FrameRecycler pool;
    return pool;
}

// Copies the pixels of area from one image to another of the same size and format.
void copyArea(const QImage& from, QImage& to, const QRect& area)
{
    const QRect inside = area & to.rect();
    if (inside.isEmpty())
        return;
    if (to.depth() < 8) {
        std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
        return;
    }
    const qsizetype pixelBytes = to.depth() / 8;
    const qsizetype offset = inside.left() * pixelBytes;
    const size_t bytes = size_t(inside.width() * pixelBytes);
    uchar* bits = to.bits();
    const qsizetype stride = to.bytesPerLine();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        std::memcpy(bits + y * stride + offset, from.constScanLine(y) + offset, bytes);
}

}

QImage ImageLoader::load(const QString& path, double scale)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The file's own orientation tag is not applied: frames are drawn upright, as stored.
    reader.setAutoTransform(false);
    QImage image = recycler().take(reader.size(), reader.imageFormat()).image;
    if (!reader.read(&image) || image.isNull())
        return {};
    image.setDevicePixelRatio(scale > 0 ? scale : 1.0);
    recycler().keep(image, {});
    return image;
}

QImage ImageLoader::withPatch(const QImage& base, const QImage& patch, QPoint at, double scale)
{
    if (base.isNull())
        return {};
    FrameRecycler::Kept reused = recycler().take(base.size(), base.format());
    QImage image = std::move(reused.image);
    if (image.isNull() || image.bytesPerLine() != base.bytesPerLine()) {
        image = QImage(base.size(), base.format());
        reused.origin = {};
    }
    if (image.isNull())
        return {};
    if (reused.origin.baseKey == base.cacheKey()) {
        // It holds the same picture but for its last patch: only that area is put back.
        copyArea(base, image, reused.origin.area);
    } else {
        std::memcpy(image.bits(), base.constBits(), size_t(base.sizeInBytes()));
        image.setColorTable(base.colorTable());
        image.setColorSpace(base.colorSpace());
    }
    FrameRecycler::Origin origin { base.cacheKey(), QRect() };
    if (!patch.isNull()) {
        const QRect area = QRect(at, patch.size()) & image.rect();
        origin.area = area;
        if (patch.format() == image.format() && image.depth() >= 8) {
            const qsizetype bytes = qsizetype(area.width()) * image.depth() / 8;
            for (int y = area.top(); y <= area.bottom(); ++y)
                std::memcpy(image.scanLine(y) + qsizetype(area.left()) * image.depth() / 8,
                    patch.constScanLine(y - at.y()) + qsizetype(area.left() - at.x()) * image.depth() / 8, size_t(bytes));
        } else if (patch.format() == QImage::Format_RGB888
            && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                || image.format() == QImage::Format_ARGB32_Premultiplied)) {
            // The patches of opaque frames; by hand, as the painter hands large drawings to a thread
            // pool, which costs more than the copy.
            for (int y = area.top(); y <= area.bottom(); ++y) {
                const uchar* from = patch.constScanLine(y - at.y()) + qsizetype(area.left() - at.x()) * 3;
                QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left();
                for (int x = 0; x < area.width(); ++x, from += 3)
                    to[x] = qRgb(from[0], from[1], from[2]);
            }
        } else {
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(at, patch);
            origin = {}; // where the painter drew is not tracked
        }
    }
    image.setDevicePixelRatio(scale > 0 ? scale : 1.0);
    recycler().keep(image, origin);
    return image;
}

QRect ImageLoader::differenceBound(const QImage& a, const QImage& b)
{
    const QRect whole = b.isNull() ? a.rect() : b.rect();
    if (a.size() != b.size() || a.format() != b.format())
        return whole;
    if (a.cacheKey() == b.cacheKey())
        return {};
    const auto originA = recycler().origin(a);
    const auto originB = recycler().origin(b);
    if (originA && originB && originA->baseKey == originB->baseKey)
        return originA->area | originB->area;
    if (originA && originA->baseKey == b.cacheKey())
        return originA->area;
    if (originB && originB->baseKey == a.cacheKey())
        return originB->area;
    return whole;
}

QSizeF ImageLoader::pointSize(const QImage& image)
{
    if (image.isNull())
        return {};
    return QSizeF(image.size()) / image.devicePixelRatio();
}

}
