/*
 * Byte-bounded image cache. A hash holds the images and a deque holds their keys newest first, so
 * eviction takes from the back; with LRU on, a hit moves its key to the front.
 */
#include "animation/MemImageCache.h"

#include "platform/graphics/ImageLoader.h"

#include <algorithm>

namespace zolto {

MemImageCache::MemImageCache(int maxBytesLimit)
    : m_maxBytesLimit(maxBytesLimit)
{
}

QImage MemImageCache::getImage(const QString& key)
{
    auto it = m_sImgCacheDict.constFind(key);
    if (it == m_sImgCacheDict.constEnd())
        return {};
    if (m_useLRU) {
        // Linear search through the deque, so an LRU hit costs time in proportion to the entry
        // count.
        auto pos = std::find(m_sImgCacheArray.begin(), m_sImgCacheArray.end(), key);
        if (pos != m_sImgCacheArray.end()) {
            m_sImgCacheArray.erase(pos);
            m_sImgCacheArray.push_front(key);
        }
    }
    return it.value();
}

void MemImageCache::addImage(const QImage& image, const QString& key)
{
    // An existing key keeps its old image, so its bytes are never counted twice.
    if (m_sImgCacheDict.contains(key))
        return;
    int bytes = getImageMemBytes(image);
    // Room is made before the insert, so the new entry is never the one evicted.
    ensureMemoryCapacity(bytes);
    m_sImgCacheDict.insert(key, image);
    m_sImgCacheArray.push_front(key);
    m_currentBytes += bytes;
}

int MemImageCache::getImageMemBytes(const QImage& image)
{
    if (image.isNull())
        return 0;
    QSizeF points = platform::ImageLoader::pointSize(image);
    // Counted from point size, not pixels: a 100×50 point image counts 20000 bytes at any pixel
    // ratio.
    return int(points.width()) * int(points.height()) * 4;
}

void MemImageCache::evictLast()
{
    QString key = m_sImgCacheArray.back();
    m_sImgCacheArray.pop_back();
    auto it = m_sImgCacheDict.find(key);
    if (it != m_sImgCacheDict.end()) {
        m_currentBytes -= getImageMemBytes(it.value());
        m_sImgCacheDict.erase(it);
    }
}

void MemImageCache::ensureMemoryCapacity(int bytes)
{
    while (m_currentBytes + bytes > m_maxBytesLimit && !m_sImgCacheArray.empty())
        evictLast();
}

void MemImageCache::removeLastObjectAndSetMemoryBarrier()
{
    if (!m_sImgCacheArray.empty())
        evictLast();
    m_maxBytesLimit = m_currentBytes;
}

void MemImageCache::clearAll()
{
    m_sImgCacheDict.clear();
    m_sImgCacheArray.clear();
    m_currentBytes = 0;
}

}
