#pragma once

#include <QImage>
#include <QString>
#include <vector>

// The scene's buttons and icons, drawn at their exact point sizes (phone and tablet forms).

namespace assetgen {

struct Icon {
    QString file; // e.g. "RecButton1.png", "btnWater-120.png"
    QImage image;
};

std::vector<Icon> renderIcons();

// Names of the visible action buttons, shared with the layout writer.
struct ActionButton {
    const char* outlet;
    const char* image; // phone picture; the tablet one adds "-120"
};
const std::vector<ActionButton>& actionButtons();

}
