#pragma once

#include <QImage>
#include <QString>

// The promotion library's pictures, under "VXResources.bundle/images/" in the bundle. They are drawn
// at twice their size in points, so they stay sharp on double-resolution displays and when the
// window is enlarged; the loaded image measures its size in points. Any thread.

namespace zolto {

class VXResources {
public:
    VXResources() = delete;

    static inline const QString kImagesFolder = QStringLiteral("VXResources.bundle/images/");

    // A null image when the bundle lacks the picture.
    static QImage image(const QString& name);
    static QString imagePath(const QString& name);
};

}
