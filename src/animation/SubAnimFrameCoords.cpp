/*
 * Reads and caches per-frame rectangle tables for add-on sprites, keyed by a relative folder name
 * under a root folder. Every lookup goes through tableForKey. It checks the key, answers from
 * m_coordsCache if the table is there, and otherwise reads the phone or tablet file with a size
 * cap, parses it and caches it. getCoordsForSubAnimKey and coordsCountForKey index that table. The
 * add-on helpers build "<animation>/<add-on>" keys, which must pass SubAnimation::isValidKey.
 * sortAddOnsByZIndex writes each add-on's frame stacking number and then orders the list. One
 * shared instance is created lazily in a function-local slot and can be dropped with resetShared.
 */
#include "animation/SubAnimFrameCoords.h"

#include "animation/AddOnItem.h"
#include "animation/SubAnimation.h"
#include "platform/core/BoundedFile.h"
#include "platform/core/Device.h"
#include "platform/core/Paths.h"

#include <QDir>

#include <algorithm>

namespace zolto {

namespace {

std::unique_ptr<SubAnimFrameCoords>& sharedSlot()
{
    static std::unique_ptr<SubAnimFrameCoords> instance;
    return instance;
}

// Keys name one folder below the root (add-on keys may come from downloaded data): nothing that
// climbs out of it or starts over at the file system's root.
bool isPlainRelativeKey(const QString& key)
{
    // Empty parts are skipped, so "a//b" is accepted as "a" and "b", while "a/../b" is rejected.
    if (key.isEmpty() || QDir::isAbsolutePath(key) || key.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return false;
    return true;
}

}

SubAnimFrameCoords::SubAnimFrameCoords(const QString& addonsDir)
    : SubAnimFrameCoords(addonsDir, platform::Device::isTablet())
{
}

SubAnimFrameCoords::SubAnimFrameCoords(const QString& addonsDir, bool isIPad)
    : m_addonsDir(addonsDir)
    , m_isIPad(isIPad)
{
    m_coordsCache.reserve(kInitialCapacity);
}

SubAnimFrameCoords& SubAnimFrameCoords::sharedCoords()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<SubAnimFrameCoords>(platform::Paths::documentsPath(kAddonsFolder));
    return *slot;
}

void SubAnimFrameCoords::resetShared()
{
    sharedSlot().reset();
}

const std::vector<RectCoord>* SubAnimFrameCoords::tableForKey(const QString& key)
{
    if (!isPlainRelativeKey(key))
        return nullptr;
    // A cache hit needs no file access, so fileReadCount does not grow.
    auto it = m_coordsCache.constFind(key);
    if (it != m_coordsCache.constEnd())
        return it.value().get();

    QString path = QDir(m_addonsDir).filePath(key + QLatin1Char('/') + (m_isIPad ? kTabletFileName : kPhoneFileName));
    // A file longer than kMaximumFileLength fails the read, so it gives no table just like a
    // missing file.
    platform::BoundedFile::Result file = platform::BoundedFile::read(path, kMaximumFileLength);
    if (!file.ok())
        return nullptr;
    // Only successful reads are counted, and a failed read is not cached, so the next call tries
    // the file again.
    ++m_fileReadCount;
    auto table = parseTable(file.data);
    if (!table)
        return nullptr;
    // The shared pointer in the hash owns the vector. The raw pointers handed out stay valid until
    // clearCache or the hash entry is replaced.
    m_coordsCache.insert(key, table);
    return table.get();
}

std::shared_ptr<const std::vector<RectCoord>> SubAnimFrameCoords::parseTable(const QByteArray& bytes)
{
    // Latin-1 maps each byte to one character, so the length check below counts bytes.
    QString text = QString::fromLatin1(bytes);
    if (text.size() < kMinimumFileLength)
        return nullptr;
    // Empty pieces are kept: "1,2\n3,4" gives two entries, and "1,2\n3,4\n" gives three, the last
    // built from an empty line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto table = std::make_shared<std::vector<RectCoord>>();
    table->reserve(std::size_t(lines.size()));
    for (const QString& line : lines)
        table->emplace_back(line);
    return table;
}

const RectCoord* SubAnimFrameCoords::getCoordsForSubAnimKey(const QString& key, int frameIndex)
{
    const std::vector<RectCoord>* table = tableForKey(key);
    // Compared unsigned, so a negative index is past the end too.
    if (!table || unsigned(frameIndex) >= table->size())
        return nullptr;
    return &(*table)[std::size_t(frameIndex)];
}

int SubAnimFrameCoords::coordsCountForKey(const QString& key)
{
    const std::vector<RectCoord>* table = tableForKey(key);
    return table ? int(table->size()) : 0;
}

void SubAnimFrameCoords::clearCache()
{
    m_coordsCache.clear();
}

QString SubAnimFrameCoords::getSubAnimImagePath(const QString& animation, const QString& subAnim,
    const QString& imageName) const
{
    // Three single names: nothing in them may reach outside the add-on folder.
    if (!SubAnimation::isValidKey(animation + QLatin1Char('/') + subAnim)
        || !SubAnimation::isValidKey(subAnim + QLatin1Char('/') + imageName))
        return QString();
    return m_addonsDir + QStringLiteral("/%1/%2/%3.png").arg(animation, subAnim, imageName);
}

const RectCoord* SubAnimFrameCoords::getCoordsForAnim(const QString& animation, const QString& subAnim, int frameIndex)
{
    const QString key = QStringLiteral("%1/%2").arg(animation, subAnim);
    if (!SubAnimation::isValidKey(key))
        return nullptr;
    return getCoordsForSubAnimKey(key, frameIndex);
}

void SubAnimFrameCoords::sortAddOnsByZIndex(std::vector<std::shared_ptr<AddOnItem>>& addOns, const QString& animation,
    int frameIndex)
{
    for (const auto& addOn : addOns) {
        if (!addOn)
            continue;
        const RectCoord* rect = getCoordsForAnim(animation, addOn->addOnId(), frameIndex);
        // A missing table or a frame past its end gives 0, the same as a null rectangle.
        addOn->setFrameZIndex(rect ? rect->zIndex() : 0);
    }
    // Stable sort keeps the incoming order among equal numbers. Null add-ons are compared as 0, so
    // they sit among the zero-numbered ones.
    std::stable_sort(addOns.begin(), addOns.end(), [](const auto& a, const auto& b) {
        const int za = a ? a->effectiveZIndex() : 0;
        const int zb = b ? b->effectiveZIndex() : 0;
        return za < zb;
    });
}

}
