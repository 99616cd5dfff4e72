/*
 * Looks up a picture by name. On a double-resolution display it tries the "@2x" variant first,
 * then falls back to the plain name; each name is resolved to a file path before loading.
 */
#include "promo/util/VXNamedImage.h"

#include "platform/graphics/ImageLoader.h"
#include "platform/ui/LayoutLoader.h"
#include "promo/util/VXUtils.h"

#include <QFileInfo>

namespace zolto {

namespace {

QString resolve(const QString& name)
{
    // An absolute path is used only when the file exists; any other name goes through the layout
    // loader's image lookup.
    if (QFileInfo(name).isAbsolute())
        return QFileInfo::exists(name) ? name : QString();
    return platform::LayoutLoader::imagePath(name);
}

}

QImage VXNamedImage::imageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (VXUtils::isRetinaDisplay()) {
        const qsizetype dot = name.lastIndexOf('.');
        const QString doubled = dot < 0 ? name + "@2x" : name.left(dot) + "@2x" + name.mid(dot);
        const QString path = resolve(doubled);
        if (!path.isEmpty())
            return platform::ImageLoader::load(path, 2.0);
    }
    const QString path = resolve(name);
    return path.isEmpty() ? QImage() : platform::ImageLoader::load(path, 1.0);
}

}
