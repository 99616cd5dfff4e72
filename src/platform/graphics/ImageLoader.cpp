#include "platform/graphics/ImageLoader.h"

#include <QImageReader>

namespace platform {

QImage ImageLoader::load(const QString& path, double scale)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The file's own orientation tag is not applied: frames are drawn upright, as stored.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale > 0 ? scale : 1.0);
    return image;
}

QSizeF ImageLoader::pointSize(const QImage& image)
{
    if (image.isNull())
        return {};
    return QSizeF(image.size()) / image.devicePixelRatio();
}

}
