/*
 * Builds bundle paths for the library's pictures and loads them at scale 2 on any display.
 */
#include "promo/util/VXResources.h"

#include "platform/core/Bundle.h"
#include "platform/graphics/ImageLoader.h"

namespace zolto {

QString VXResources::imagePath(const QString& name)
{
    return platform::Bundle::path(kImagesFolder + name);
}

QImage VXResources::image(const QString& name)
{
    return platform::ImageLoader::load(imagePath(name), 2.0);
}

}
