#pragma once

// Helpers of the promotion screens' widget tests: a device profile for one test, pictures of a
// widget at its native size, at half and at double the size, saved under build/test-output/, and
// picture answers of the fake server.

#include "platform/core/Device.h"
#include "support/FakePromoServer.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace zolto::test {

class DeviceProfileScope {
public:
    explicit DeviceProfileScope(platform::DeviceProfile profile)
        : m_previous(platform::Device::profile())
    {
        platform::Device::setProfile(profile);
    }
    ~DeviceProfileScope() { platform::Device::setProfile(m_previous); }
    DeviceProfileScope(const DeviceProfileScope&) = delete;
    DeviceProfileScope& operator=(const DeviceProfileScope&) = delete;

private:
    platform::DeviceProfile m_previous;
};

// The widget drawn at scale (0.5, 1, 2), as the scaled window shows it.
inline QImage renderAt(QWidget& widget, double scale)
{
    QImage image(QSize(int(widget.width() * scale), int(widget.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 40, 40));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

// Saves NAME-native.png (a grab), NAME-half.png and NAME-double.png; true when all were written.
inline bool saveShots(QWidget& widget, const QString& name)
{
    const QString dir = QStringLiteral(ZOLTO_BUNDLE_DIR "/../test-output");
    QDir().mkpath(dir);
    bool ok = widget.grab().toImage().save(dir + "/" + name + "-native.png");
    ok = renderAt(widget, 0.5).save(dir + "/" + name + "-half.png") && ok;
    ok = renderAt(widget, 2.0).save(dir + "/" + name + "-double.png") && ok;
    return ok;
}

// A PNG answer of the fake server.
inline FakePromoServer::Answer pngAnswer(const QImage& image)
{
    FakePromoServer::Answer answer;
    answer.body.clear();
    QBuffer buffer(&answer.body);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    answer.contentType = "image/png";
    return answer;
}

}
