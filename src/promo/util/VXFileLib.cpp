/*
 * Reads and sets file modification times in seconds counted from platform::Clock's reference date.
 * It downloads a URL into an image or a file through VXURLUtils::synchronousGet, and totals the
 * size of a folder. touchFile and setOldFileDate are both setFileModificationDate with a chosen
 * time.
 */
#include "promo/util/VXFileLib.h"

#include "platform/core/Clock.h"
#include "platform/graphics/ImageDecoder.h"
#include "promo/util/VXURLUtils.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zolto {

namespace {
double toReferenceSeconds(const QDateTime& date)
{
    // Converts Unix milliseconds to seconds less kReferenceDateOffset; parts of a second are kept
    // as the fraction.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - platform::Clock::kReferenceDateOffset;
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Reverses toReferenceSeconds, truncated to whole milliseconds and given in UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + platform::Clock::kReferenceDateOffset) * 1000.0), Qt::UTC);
}
}

std::optional<double> VXFileLib::getFileModificationDate(const QString& path)
{
    QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return toReferenceSeconds(info.lastModified());
}

bool VXFileLib::setFileModificationDate(const QString& path, double date)
{
    QFile file(path);
    // The existence check is needed because opening read-write would create a missing file; a
    // missing or unopenable file gives false.
    if (!file.exists() || !file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(fromReferenceSeconds(date), QFileDevice::FileModificationTime);
}

bool VXFileLib::touchFile(const QString& path)
{
    return setFileModificationDate(path, platform::Clock::shared().now());
}

bool VXFileLib::setOldFileDate(const QString& path)
{
    return setFileModificationDate(path, kOldFileDate);
}

QImage VXFileLib::getUIImageFromURL(const QString& url)
{
    if (url.isEmpty())
        return {};
    auto body = VXURLUtils::synchronousGet(url, {}, {}, nullptr);
    if (!body)
        return {};
    // Decodes within kDefaultMaximumPixels and returns only the image from the result.
    return platform::ImageDecoder::decode(*body, { platform::ImageDecoder::kDefaultMaximumPixels, {} }).image;
}

bool VXFileLib::saveFileFromURL(const QString& url, const QString& filePath)
{
    if (url.isEmpty() || filePath.isEmpty())
        return false;
    auto body = VXURLUtils::synchronousGet(url, {}, {}, nullptr);
    if (!body)
        return false;
    // QSaveFile writes to a temporary file and replaces filePath only on commit, so a failed
    // download or write leaves any earlier file untouched.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(*body);
    return file.commit();
}

std::uint64_t VXFileLib::folderSize(const QString& folderPath)
{
    std::uint64_t total = 0;
    // Counts hidden and system files in every subfolder; a missing folder yields no entries, so
    // the total stays 0.
    QDirIterator it(folderPath, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += std::uint64_t(it.fileInfo().size());
    }
    return total;
}

}
