#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <deque>

// Decoded frame images kept in memory under a byte budget. Evicts the oldest entry first, or the
// least recently used one with useLRU. An image is counted as its size in points times 4 bytes.
// Main thread only.

namespace zolto {

class MemImageCache {
public:
    explicit MemImageCache(int maxBytesLimit);

    // A null image when the key is not cached.
    QImage getImage(const QString& key);
    // Nothing when the key is cached already; otherwise makes room and stores the image (an image
    // larger than the whole budget is stored all the same once everything else is gone).
    void addImage(const QImage& image, const QString& key);
    static int getImageMemBytes(const QImage& image);
    void ensureMemoryCapacity(int bytes);
    // Evicts the oldest entry and lowers the budget to what is left, so the cache cannot grow.
    void removeLastObjectAndSetMemoryBarrier();
    void clearAll();

    bool useLRU() const { return m_useLRU; }
    void setUseLRU(bool use) { m_useLRU = use; }
    int maxBytesLimit() const { return m_maxBytesLimit; }
    void setMaxBytesLimit(int bytes) { m_maxBytesLimit = bytes; }
    int currentBytes() const { return m_currentBytes; }
    int count() const { return int(m_sImgCacheArray.size()); }
    bool contains(const QString& key) const { return m_sImgCacheDict.contains(key); }

private:
    void evictLast();

    QHash<QString, QImage> m_sImgCacheDict;
    std::deque<QString> m_sImgCacheArray; // front is the newest (or most recently used)
    int m_maxBytesLimit;
    int m_currentBytes = 0;
    bool m_useLRU = false;
};

}
