#include "platform/graphics/ImageDecoder.h"

#include "platform/core/BoundedFile.h"
#include "platform/core/RunLoop.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace platform {

namespace {

// Two threads: enough to keep a list's pictures coming, few enough that the pictures being
// decoded at once stay a small multiple of one kind's bound.
constexpr int kDecodingThreads = 2;

class DecodingPool {
public:
    DecodingPool() { m_pool.setMaxThreadCount(kDecodingThreads); }
    ~DecodingPool()
    {
        // At exit the queued pictures are of no use to anyone; the running ones are short.
        m_pool.clear();
        m_pool.waitForDone();
    }
    QThreadPool& pool() { return m_pool; }

private:
    QThreadPool m_pool;
};

DecodingPool& decodingPool()
{
    static DecodingPool pool;
    return pool;
}

qint64 area(QSize size) { return qint64(std::max(size.width(), 0)) * qint64(std::max(size.height(), 0)); }

}

QSize ImageDecoder::shownSize(QSize source, QSize shown)
{
    if (source.isEmpty() || shown.isEmpty())
        return source;
    const double scale = std::max(double(shown.width()) / source.width(), double(shown.height()) / source.height());
    if (scale >= 1.0)
        return source;
    return QSize(std::max(1, int(std::lround(source.width() * scale))), std::max(1, int(std::lround(source.height() * scale))));
}

qint64 ImageDecoder::decodedPixels(QSize source, const QByteArray& format, QSize shown)
{
    const QSize target = shownSize(source, shown);
    if (format != "jpeg" || target == source || target.isEmpty())
        return area(source);
    // Qt's JPEG reader asks libjpeg for the smallest of its M/8 scales that still covers the
    // target, and scales the rest of the way itself.
    const double factor = std::min(double(source.width()) / target.width(), double(source.height()) / target.height());
    const qint64 num = std::clamp<qint64>(qint64(std::ceil(8.0 / factor)), 1, 8);
    const qint64 width = (qint64(source.width()) * num + 7) / 8;
    const qint64 height = (qint64(source.height()) * num + 7) / 8;
    return width * height;
}

ImageDecoder::Result ImageDecoder::decode(const QByteArray& bytes, const Bounds& bounds)
{
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(kAllocationLimitMB); });

    Result result;
    QBuffer buffer;
    buffer.setData(bytes);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return result;
    QImageReader reader(&buffer);
    // As every picture of the app: drawn as stored.
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return result;
    result.format = reader.format();
    result.sourceSize = reader.size();
    if (result.sourceSize.isEmpty())
        return result;
    if (decodedPixels(result.sourceSize, result.format, bounds.shownPixels) > bounds.maximumPixels) {
        result.status = Status::TooManyPixels;
        return result;
    }
    const QSize target = shownSize(result.sourceSize, bounds.shownPixels);
    if (target != result.sourceSize)
        reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        result.status = Status::Broken;
        return result;
    }
    result.image = std::move(image);
    result.status = Status::Ok;
    return result;
}

ImageDecoder::Result ImageDecoder::decodeFile(const QString& path, qint64 maximumBytes, const Bounds& bounds)
{
    const BoundedFile::Result file = BoundedFile::read(path, maximumBytes);
    if (!file.ok())
        return {};
    Result result = decode(file.data, bounds);
    if (result.status == Status::TooManyPixels)
        QFile::remove(path);
    return result;
}

ImageDecoder::Result ImageDecoder::decodeAndStore(const QByteArray& bytes, const QString& path, const Bounds& bounds)
{
    Result result = decode(bytes, bounds);
    if (!result.ok())
        return result;
    const QByteArray kept = cacheBytes(bytes, result);
    // Never write through a link to a device or a pipe.
    const BoundedFile::Status there = BoundedFile::check(path, std::numeric_limits<qint64>::max());
    QSaveFile file(path);
    if (kept.isEmpty() || (there != BoundedFile::Status::Ok && there != BoundedFile::Status::Missing)
        || !file.open(QIODevice::WriteOnly) || file.write(kept) != kept.size() || !file.commit()) {
        result.status = Status::NotStored;
        result.image = QImage();
    }
    return result;
}

QByteArray ImageDecoder::cacheBytes(const QByteArray& original, const Result& result)
{
    if (!result.ok())
        return {};
    if (!result.scaled())
        return original;
    QByteArray format = result.format;
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(90);
    if (!writer.write(result.image))
        return {};
    return encoded;
}

const char* ImageDecoder::statusText(Status status)
{
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::NotAPicture:
        return "not a picture";
    case Status::TooManyPixels:
        return "too many pixels";
    case Status::Broken:
        return "broken picture";
    case Status::NotStored:
        return "not stored";
    }
    return "?";
}

void ImageDecoder::decodeLater(const void* owner, std::function<Result()> work, std::function<void(Result)> done)
{
    const RunLoop::Ticket ticket = RunLoop::ticket(owner);
    auto answer = RunLoop::bind(owner, std::move(done));
    // Taken here, on the main thread: the loop's first use creates it on the thread that asks.
    RunLoop* loop = &RunLoop::main();
    decodingPool().pool().start([ticket, loop, work = std::move(work), answer = std::move(answer)]() mutable {
        // A row that moved on before its turn came costs nothing.
        if (!RunLoop::isLive(ticket))
            return;
        Result result = work();
        loop->post([answer = std::move(answer), result = std::move(result)]() mutable { answer(std::move(result)); });
    });
}

void ImageDecoder::waitForDone()
{
    decodingPool().pool().waitForDone();
}

}
