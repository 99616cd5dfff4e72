#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

// File dates, folder sizes and the library's synchronous downloads. Dates are seconds since
// 2001-01-01 00:00 UTC, the unit of platform::Clock, so cache ages compare directly with "now".
// Class-level operations; the downloads spin a local event loop and must run on the main thread.

namespace zolto {

class VXFileLib {
public:
    VXFileLib() = delete;

    // 2001-12-24 00:00:00 UTC: marks a cached file as outdated.
    static constexpr double kOldFileDate = 1009152000.0 - 978307200.0;

    // Nothing when the file does not exist.
    static std::optional<double> getFileModificationDate(const QString& path);
    static bool setFileModificationDate(const QString& path, double date);
    static bool touchFile(const QString& path);
    static bool setOldFileDate(const QString& path);

    // Synchronous GET with a time-out; a null image / false on any failure or an empty URL.
    static QImage getUIImageFromURL(const QString& url);
    static bool saveFileFromURL(const QString& url, const QString& filePath);

    // Sum of the sizes of every file below the folder, in bytes; 0 for a missing folder.
    static std::uint64_t folderSize(const QString& folderPath);
};

}
