#pragma once

#include <QImage>
#include <QString>

// A picture of the bundle by its name, as the app's art is looked up: on a double-resolution device
// "name@2x.ext" is preferred and loaded at scale 2; otherwise the plain file at scale 1. The name
// may be a bundle path, a file in the bundle's "images/" folder or an absolute path. A null image
// when it is missing. Any thread.

namespace zolto {

class VXNamedImage {
public:
    VXNamedImage() = delete;

    static QImage imageNamed(const QString& name);
};

}
