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
    // The tablet's sheet is rounded like its frame: its picture with the corners outside a rounded
    // rectangle of this radius (points) cleared, edges smoothed, so what lies below shows there.
    static QImage withRoundedCorners(const QImage& image, double radius);
    // A sharing screen's background picture; on a tablet rounded like the sheet's frame, so that
    // nothing of it shows outside the frame's corners.
    static QImage sheetBackground(const QString& phone, const QString& tablet);
    // The corner radius of the tablet's sheet: its frame line's, drawn 4 points in, taken out to the edge.
    static constexpr double kSheetCornerRadius = 20.0;
};

}
