#pragma once

#include <QString>

class QImage;

// Folder paths and display checks shared by the promotion library and the rest of the app.
// Class-level operations only; stateless, callable from any thread.

namespace zolto {

class VXUtils {
public:
    VXUtils() = delete;

    // True when the image carries a device pixel ratio of 2.
    static bool isRetinaImage(const QImage& image);
    // True on a double-resolution device profile.
    static bool isRetinaDisplay();

    static QString documentsPath(const QString& component);
    static QString cachesPath(const QString& component);
    static QString tempPath(const QString& component);
};

}
