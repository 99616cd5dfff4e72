#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QString>

// Reads frame and picture files at a given scale: an image of scale 2 keeps its pixels but measures
// half of them in points (its device pixel ratio is 2), as double-resolution art must. Any thread.

namespace platform {

class ImageLoader {
public:
    // The image at path with the given scale; a null image when the file is missing or unreadable.
    static QImage load(const QString& path, double scale = 1.0);
    // A copy of base with patch drawn over it, its top-left corner at the pixel at, at the given
    // scale. Like a read, a large copy reuses the memory of a released frame.
    static QImage withPatch(const QImage& base, const QImage& patch, QPoint at, double scale = 1.0);
    // An area outside which a and b are known to have the same pixels: when both are recent
    // withPatch results on the same base, or one of them is that base. Otherwise the whole of b.
    static QRect differenceBound(const QImage& a, const QImage& b);
    // The size in points: pixels divided by the image's scale.
    static QSizeF pointSize(const QImage& image);
};

}
