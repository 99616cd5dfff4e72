#include "platform/graphics/ImageLoader.h"

#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform {

namespace {

// Frames are big (3 MB on a tablet) and are read one after another. Each read goes into the memory
// of a recent frame that nothing shows any more, so a playing animation does not take fresh pages
// from the kernel (and fault them in) for every frame. The pool keeps the last two large images it
// handed out; one of them is normally the frame on screen.
class FrameRecycler {
public:
    static constexpr qsizetype kMinBytes = 512 * 1024;
    static constexpr std::size_t kKept = 2;

    // A kept image of this size and format that nobody else holds any more, or a null image.
    QImage take(QSize size, QImage::Format format)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->isDetached() && it->size() == size && it->format() == format) {
                QImage image = std::move(*it);
                m_kept.erase(it);
                return image;
            }
        }
        return {};
    }
    void keep(const QImage& image)
    {
        if (image.sizeInBytes() < kMinBytes)
            return;
        std::lock_guard lock(m_mutex);
        m_kept.push_back(image);
        while (m_kept.size() > kKept)
            m_kept.pop_front();
    }

private:
    std::mutex m_mutex; // guards m_kept
    std::deque<QImage> m_kept;
};

FrameRecycler& recycler()
{
    static FrameRecycler pool;
    return pool;
}

}

QImage ImageLoader::load(const QString& path, double scale)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The file's own orientation tag is not applied: frames are drawn upright, as stored.
    reader.setAutoTransform(false);
    QImage image = recycler().take(reader.size(), reader.imageFormat());
    if (!reader.read(&image) || image.isNull())
        return {};
    image.setDevicePixelRatio(scale > 0 ? scale : 1.0);
    recycler().keep(image);
    return image;
}

QImage ImageLoader::withPatch(const QImage& base, const QImage& patch, QPoint at, double scale)
{
    if (base.isNull())
        return {};
    QImage image = recycler().take(base.size(), base.format());
    if (image.isNull() || image.bytesPerLine() != base.bytesPerLine())
        image = QImage(base.size(), base.format());
    if (image.isNull())
        return {};
    std::memcpy(image.bits(), base.constBits(), size_t(base.sizeInBytes()));
    image.setColorTable(base.colorTable());
    image.setColorSpace(base.colorSpace());
    if (!patch.isNull()) {
        const QRect area = QRect(at, patch.size()) & image.rect();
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
        }
    }
    image.setDevicePixelRatio(scale > 0 ? scale : 1.0);
    recycler().keep(image);
    return image;
}

QSizeF ImageLoader::pointSize(const QImage& image)
{
    if (image.isNull())
        return {};
    return QSizeF(image.size()) / image.devicePixelRatio();
}

}
