#include "sharing/ShareImages.h"

#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/graphics/ImageLoader.h"

namespace zolto {

bool ShareImages::isIpad()
{
    return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad;
}

QString ShareImages::deviceName(const QString& phone, const QString& tablet)
{
    return isIpad() ? tablet : phone;
}

QImage ShareImages::named(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString path = platform::Bundle::pathForResource(name, QString(), QString());
    return path.isEmpty() ? QImage() : platform::ImageLoader::load(path);
}

QSize ShareImages::pointSize(const QImage& image)
{
    return image.isNull() ? QSize() : platform::ImageLoader::pointSize(image).toSize();
}

}
