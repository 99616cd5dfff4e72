// Character frames kept as patches on the still picture: every frame comes out with its file's
// pixels, a frame is decoded once while its patch fits, and frames with the same pixels share one.
#include "animation/FramePatchCache.h"
#include "platform/graphics/ImageLoader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using zolto::FramePatchCache;

namespace {

bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

QImage withBlock(const QImage& image, const QRect& block, QRgb colour)
{
    QImage out = image.copy();
    for (int y = block.top(); y <= block.bottom(); ++y)
        for (int x = block.left(); x <= block.right(); ++x)
            out.setPixel(x, y, colour);
    return out;
}

TEST(FramePatchCache, FramesComeOutAsTheirFilesAndAreDecodedOnceWhileTheyFit)
{
    QTemporaryDir dir;
    // Large enough (1 MB) that composed frames reuse released frames' memory.
    const QImage still = pattern(QSize(512, 512));
    const QMap<QString, QImage> frames {
        { "still.png", still },
        { "blink.png", withBlock(still, QRect(200, 100, 40, 10), qRgb(255, 0, 0)) },
        { "blink-again.png", withBlock(still, QRect(200, 100, 40, 10), qRgb(255, 0, 0)) },
        { "wink.png", withBlock(still, QRect(200, 100, 20, 10), qRgb(0, 0, 255)) },
        { "arm.png", withBlock(still, QRect(0, 200, 300, 300), qRgb(0, 255, 0)) },
        { "sprite.png", pattern(QSize(64, 64)) },
    };
    for (auto it = frames.cbegin(); it != frames.cend(); ++it)
        ASSERT_TRUE(it.value().save(dir.filePath(it.key())));
    const QStringList order { "still.png", "blink.png", "blink-again.png", "wink.png", "arm.png", "sprite.png" };

    // Room for the eye patches (three bytes a pixel), not for the arm.
    FramePatchCache cache(platform::ImageLoader::load(dir.filePath("still.png")), 8 * 1024);
    std::vector<QImage> held;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const QString& name : order) {
            SCOPED_TRACE(name.toStdString());
            QImage frame = cache.load(dir.filePath(name));
            EXPECT_TRUE(samePixels(frame, frames[name]));
            held.push_back(frame); // frames still held are never drawn over by later ones
        }
    }
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_TRUE(samePixels(held[i], frames[order[int(i % order.size())]])) << i;

    // Round one reads every file; later rounds only the arm (it does not fit) and the sprite (it is
    // not a character frame).
    EXPECT_EQ(cache.reads(), 6 + 2 * 2);
    // The still frame, the blink (shared by both names) and the wink.
    EXPECT_EQ(cache.patchCount(), 3);
    EXPECT_LE(cache.bytes(), cache.byteBudget());

    // A double-resolution frame: the same pixels at scale 2.
    QImage retina = cache.load(dir.filePath("blink.png"), 2.0);
    EXPECT_EQ(retina.devicePixelRatio(), 2.0);
    EXPECT_TRUE(samePixels(retina, frames["blink.png"]));
    EXPECT_EQ(cache.load(dir.filePath("still.png"), 2.0).devicePixelRatio(), 2.0);
    EXPECT_TRUE(cache.load(dir.filePath("missing.png")).isNull());
}

}
