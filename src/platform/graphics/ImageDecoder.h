#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// Decodes the pictures that come from the network, and what the disk caches keep of them. The
// header is read first: a picture whose decoding would hold more pixels than its kind allows is
// refused before a single pixel is decoded. The rest is decoded once at the size it is shown (JPEG
// scales while decoding; other formats decode and scale at once), so only the small picture stays.
// decode() runs on any thread; decodeLater() runs the work on a small pool of its own threads and
// answers on the main thread.

namespace platform {

class ImageDecoder {
public:
    // What one kind of picture may cost, and the box it is drawn in.
    struct Bounds {
        qint64 maximumPixels = 0; // pixels decoding one picture may hold
        QSize shownPixels; // the box it covers on screen, in pixels; empty keeps the picture's size
    };
    enum class Status {
        Ok,
        NotAPicture, // no format reads it, or its header says nothing of its size
        TooManyPixels, // refused from its header
        Broken, // a picture whose pixels could not be read (a truncated file)
        NotStored, // decoded, but its cache file could not be written
    };
    struct Result {
        Status status = Status::NotAPicture;
        QImage image; // null unless Ok
        QSize sourceSize; // what the header says
        QByteArray format; // "png", "jpeg"...
        bool ok() const { return status == Status::Ok; }
        // Decoded smaller than it came.
        bool scaled() const { return ok() && image.size() != sourceSize; }
    };

    // Bounds every read of any picture file in the process (Qt's own limit is 128 MB): the largest
    // pixel bound of any kind is a small fraction of it, the app's own art far below it too.
    static constexpr int kAllocationLimitMB = 64;

    // The bound of a picture of no particular kind: 2048 x 2048, 16 MB decoded.
    static constexpr qint64 kDefaultMaximumPixels = 2048 * 2048;

    static Result decode(const QByteArray& bytes, const Bounds& bounds);
    // A picture a disk cache keeps: read only when it is a regular file within maximumBytes. A file
    // past the pixel bound (kept by an earlier version) is deleted unread.
    static Result decodeFile(const QString& path, qint64 maximumBytes, const Bounds& bounds);
    // Decodes downloaded bytes and keeps what cacheBytes() gives of them at path, atomically, only
    // over a regular file or none. Ok only when the file was written too.
    static Result decodeAndStore(const QByteArray& bytes, const QString& path, const Bounds& bounds);
    // The size a picture of size source is decoded at: scaled to cover shown, never enlarged.
    static QSize shownSize(QSize source, QSize shown);
    // The pixels the decoder produces for a picture of this size and format shown in that box (the
    // bound counts these): the whole picture, or for a JPEG the smallest of its eighths that still
    // covers the box.
    static qint64 decodedPixels(QSize source, const QByteArray& format, QSize shown);
    // What a disk cache keeps of a decoded picture: the bytes as they came when it was decoded at
    // its own size, otherwise the decoded picture encoded again (in its own format when that can be
    // written, PNG otherwise). Empty when it cannot be encoded.
    static QByteArray cacheBytes(const QByteArray& original, const Result& result);

    static const char* statusText(Status status);

    // Called on the main thread. Runs work on the decoding threads and done(result) afterwards on
    // the main thread. Both are dropped once RunLoop::cancelAll(owner) ran after this call: work
    // that has not started yet does not start. At most two pictures are decoded at once, which
    // bounds the memory they hold.
    static void decodeLater(const void* owner, std::function<Result()> work, std::function<void(Result)> done);
    // Waits until no work is queued or running (its answer is posted then). For tests.
    static void waitForDone();
};

}
