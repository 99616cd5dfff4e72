#pragma once

#include <QFont>

// The system fonts of the screens, sized in points of the scene. The scene is drawn at its logical
// size and scaled as a whole, so a point is one logical pixel: sizes are pixel sizes, never
// typographic points, which would follow the screen's DPI and not the window's scale. Main thread.

namespace platform {

class Fonts {
public:
    static QFont system(double points);
    static QFont boldSystem(double points);
};

}
