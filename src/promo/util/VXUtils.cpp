/*
 * Answers display-scale questions by an exact comparison with 2.0, and joins path components onto
 * the platform's documents, caches and temporary folders.
 */
#include "promo/util/VXUtils.h"

#include "platform/core/Device.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QImage>

namespace zolto {

bool VXUtils::isRetinaImage(const QImage& image)
{
    return !image.isNull() && image.devicePixelRatio() == 2.0;
}

bool VXUtils::isRetinaDisplay()
{
    return platform::Device::scale() == 2.0;
}

QString VXUtils::documentsPath(const QString& component)
{
    // QDir::filePath returns an absolute component unchanged instead of joining it.
    return QDir(platform::Paths::documents()).filePath(component);
}

QString VXUtils::cachesPath(const QString& component)
{
    return QDir(platform::Paths::caches()).filePath(component);
}

QString VXUtils::tempPath(const QString& component)
{
    return QDir(platform::Paths::temporary()).filePath(component);
}

}
