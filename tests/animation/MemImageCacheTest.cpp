/*
 * Exercises the byte budget of the in-memory image cache. It covers eviction by insertion order or
 * by last use, keeping the first image stored under a key, storing an image larger than the
 * budget, freezing the budget at the bytes left, and counting size in points. The last test goes
 * through the static cached loader: a cached file is still served after the file is deleted, until
 * the static content is cleared.
 */
#include "animation/MemImageCache.h"
#include "animation/SoundAnimation.h"
#include "platform/core/Device.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zolto::MemImageCache;

namespace {

// 10 x 1 points x 4 bytes = 40 bytes.
QImage fortyBytes(QColor colour = Qt::red)
{
    QImage image(10, 1, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(MemImageCache, EvictsOldestFirstUnderTheBudget)
{
    MemImageCache cache(100);
    cache.addImage(fortyBytes(), "A");
    cache.addImage(fortyBytes(), "B");
    // The third 40-byte image would bring the total to 120, over the 100 budget, so the oldest
    // entry A goes and 80 bytes remain.
    cache.addImage(fortyBytes(), "C");
    EXPECT_FALSE(cache.contains("A"));
    EXPECT_TRUE(cache.contains("B"));
    EXPECT_TRUE(cache.contains("C"));
    EXPECT_EQ(cache.currentBytes(), 80);
}

TEST(MemImageCache, LeastRecentlyUsedEviction)
{
    MemImageCache cache(100);
    cache.setUseLRU(true);
    cache.addImage(fortyBytes(), "A");
    cache.addImage(fortyBytes(), "B");
    // Reading A marks it as recently used, so B is the one evicted when C arrives.
    EXPECT_FALSE(cache.getImage("A").isNull());
    cache.addImage(fortyBytes(), "C");
    EXPECT_TRUE(cache.contains("A"));
    EXPECT_FALSE(cache.contains("B"));
}

TEST(MemImageCache, KnownKeyIsNotReplaced)
{
    MemImageCache cache(100);
    cache.addImage(fortyBytes(Qt::red), "A");
    cache.addImage(fortyBytes(Qt::blue), "A");
    EXPECT_EQ(cache.getImage("A").pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(cache.currentBytes(), 40);
    EXPECT_EQ(cache.count(), 1);
}

TEST(MemImageCache, OversizeImageIsStoredAlone)
{
    MemImageCache cache(100);
    cache.addImage(fortyBytes(), "A");
    QImage big(30, 1, QImage::Format_ARGB32); // 120 bytes
    cache.addImage(big, "big");
    EXPECT_FALSE(cache.contains("A"));
    EXPECT_TRUE(cache.contains("big"));
    EXPECT_EQ(cache.currentBytes(), 120);
}

TEST(MemImageCache, MemoryBarrierFreezesTheBudget)
{
    MemImageCache cache(100);
    cache.addImage(fortyBytes(), "A");
    cache.addImage(fortyBytes(), "B");
    // With A and B held, the call drops A and sets the limit to the 40 bytes still held, so C can
    // only fit by evicting B.
    cache.removeLastObjectAndSetMemoryBarrier();
    EXPECT_FALSE(cache.contains("A"));
    EXPECT_EQ(cache.maxBytesLimit(), 40);
    cache.addImage(fortyBytes(), "C");
    EXPECT_FALSE(cache.contains("B"));
    cache.clearAll();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.currentBytes(), 0);
}

TEST(MemImageCache, SizeIsCountedInPoints)
{
    QImage retina(20, 2, QImage::Format_ARGB32);
    retina.setDevicePixelRatio(2.0);
    // 20 x 2 pixels at ratio 2 are 10 x 1 points, which is 40 bytes; a null image counts as 0.
    EXPECT_EQ(MemImageCache::getImageMemBytes(retina), 40);
    EXPECT_EQ(MemImageCache::getImageMemBytes(QImage()), 0);
}

TEST(MemImageCache, CachedLoaderKeysByFolderAndFile)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("talk");
    QString path = dir.filePath("talk/f_0000.png");
    fortyBytes().save(path);
    zolto::SoundAnimation::clearStaticContent();
    QImage first = zolto::SoundAnimation::loadCachedImageWithPath(path);
    ASSERT_FALSE(first.isNull());
    // With the file deleted, the next load can only succeed from the cache.
    QFile::remove(path);
    // Served from memory once cached.
    EXPECT_FALSE(zolto::SoundAnimation::loadCachedImageWithPath(path).isNull());
    zolto::SoundAnimation::clearStaticContent();
    EXPECT_TRUE(zolto::SoundAnimation::loadCachedImageWithPath(path).isNull());
}

}
