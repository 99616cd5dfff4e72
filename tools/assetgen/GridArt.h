#pragma once

#include "Icons.h"

#include <vector>

// The apps grid's pictures: backgrounds per group colour and orientation, close-free page control
// (arrows, dots, the digit strip), tile badges (installed, gift, send), the empty icon frame and the
// grid button. Drawn at twice their size in points under "VXResources.bundle/images/".

namespace assetgen {

std::vector<Icon> renderGridArt();

}
