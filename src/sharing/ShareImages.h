#pragma once

#include <QImage>
#include <QString>

// The sharing screens' pictures from the bundle, by the phone's or the tablet's name. A missing
// picture is a null image; the widgets then leave it out. Main thread.

namespace zolto {

class ShareImages {
public:
    static bool isIpad();
    // The tablet name on a tablet, else the phone name.
    static QString deviceName(const QString& phone, const QString& tablet);
    static QImage named(const QString& name);
    static QImage named(const QString& phone, const QString& tablet) { return named(deviceName(phone, tablet)); }
    // The size in points; empty for a null image.
    static QSize pointSize(const QImage& image);
};

}
