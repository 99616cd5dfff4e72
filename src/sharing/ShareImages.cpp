/*
 * Picks the phone or tablet variant of a picture name and loads it from the bundle. On a tablet it
 * also clears a sheet picture's corners outside a rounded rectangle. An empty name or an
 * unresolved path gives a null image, and pointSize turns that into an empty size.
 */
#include "sharing/ShareImages.h"

#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/graphics/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>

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

QImage ShareImages::withRoundedCorners(const QImage& image, double radius)
{
    if (image.isNull())
        return image;
    // The picture needs an alpha channel, so that the erased corners can become transparent even
    // when the source is opaque.
    QImage rounded = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRectF bounds(QPointF(0, 0), rounded.deviceIndependentSize());
    QPainterPath corners;
    // Odd-even filling of the full rectangle plus the rounded one leaves only the four corner
    // areas inside the path. DestinationOut then erases the image there, whatever colour is
    // painted.
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(bounds);
    corners.addRoundedRect(bounds, radius, radius);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(corners, Qt::black);
    return rounded;
}

QImage ShareImages::sheetBackground(const QString& phone, const QString& tablet)
{
    QImage background = named(phone, tablet);
    return isIpad() ? withRoundedCorners(background, kSheetCornerRadius) : background;
}

}
