#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

// Reads frame and picture files at a given scale: an image of scale 2 keeps its pixels but measures
// half of them in points (its device pixel ratio is 2), as double-resolution art must. Any thread.

namespace platform {

class ImageLoader {
public:
    // The image at path with the given scale; a null image when the file is missing or unreadable.
    static QImage load(const QString& path, double scale = 1.0);
    // The size in points: pixels divided by the image's scale.
    static QSizeF pointSize(const QImage& image);
};

}
