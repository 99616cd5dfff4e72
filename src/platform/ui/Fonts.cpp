/*
 * Builds the application's default font at a pixel size rounded from scene points, at least 1,
 * with a bold variant.
 */
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace platform {

QFont Fonts::system(double points)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(points))));
    return font;
}

QFont Fonts::boldSystem(double points)
{
    QFont font = system(points);
    font.setBold(true);
    return font;
}

}
