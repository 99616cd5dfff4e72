/*
 * Builds an add-on's frame list from its folder under Documents/"Addons". It validates the
 * two-part key, lists the ".png" and ".csv" files in name order and reads one coordinate table
 * with a size cap. It pairs the i-th image with the i-th table line. Each frame keeps a path
 * relative to the add-on root.
 */
#include "animation/SubAnimation.h"

#include "animation/RectCoord.h"
#include "animation/SubAnimFrameCoords.h"
#include "platform/core/BoundedFile.h"
#include "platform/core/Device.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>

namespace zolto {

namespace {

// Hidden resource-fork companions that archivers leave next to real files.
const QString kHiddenPrefix = QStringLiteral("._");

QStringList entriesEndingWith(const QStringList& entries, const QString& suffix)
{
    QStringList result;
    for (const QString& name : entries)
        if (name.endsWith(suffix) && !name.startsWith(kHiddenPrefix))
            result << name;
    return result;
}

bool isPlainName(const QString& name)
{
    // Rejects both separators and the "." and ".." names, so one part can never name more than a
    // single folder entry.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}

bool SubAnimation::isValidKey(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('/'));
    // Exactly two parts are needed: "a/b/c" and "a/" both fail, the latter because its second part
    // is empty.
    return parts.size() == 2 && isPlainName(parts[0]) && isPlainName(parts[1]);
}

SubAnimation::SubAnimation(const QString& relativeFolder)
    : SubAnimation(relativeFolder, platform::Device::isTablet())
{
}

SubAnimation::SubAnimation(const QString& relativeFolder, bool isIPad)
{
    if (!isValidKey(relativeFolder))
        return;
    const QDir dir(QDir(platform::Paths::documentsPath(SubAnimFrameCoords::kAddonsFolder)).filePath(relativeFolder));
    // Sorted, so the frames come in the order their numbered names give on every file system.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QStringList images = entriesEndingWith(entries, QStringLiteral(".png"));
    const QStringList tables = entriesEndingWith(entries, QStringLiteral(".csv"));

    QStringList lines;
    if (!tables.isEmpty()) {
        // With the name sort, "coords.csv" comes before "coordsIpad.csv", so index 1 is the tablet
        // table when both exist.
        const QString table = tables[isIPad && tables.size() > 1 ? 1 : 0];
        // Add-on data may come from outside: a pipe or an oversized table counts as none.
        const platform::BoundedFile::Result file = platform::BoundedFile::read(dir.filePath(table), SubAnimFrameCoords::kMaximumFileLength);
        if (file.ok())
            lines = QString::fromLatin1(file.data).split(QLatin1Char('\n'));
    }
    m_subAnimationFrames.reserve(std::size_t(images.size()));
    for (int i = 0; i < images.size(); ++i) {
        // With three images and a two-line table, the third image gets the default rectangle.
        const RectCoord rect = i < lines.size() ? RectCoord(lines[i]) : RectCoord();
        m_subAnimationFrames.emplace_back(relativeFolder + QLatin1Char('/') + images[i], rect.getRect());
    }
}

const SubAnimationFrame* SubAnimation::getFrameForIndex(int index) const
{
    if (index < 0 || index >= int(m_subAnimationFrames.size()))
        return nullptr;
    return &m_subAnimationFrames[std::size_t(index)];
}

}
