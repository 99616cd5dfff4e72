#pragma once

#include "Icons.h"

#include <vector>

// The news splash's and the about screen's pictures, drawn at twice their size in points
// and written under "VXResources.bundle/images/". Icon::file is the path below the bundle root.

namespace assetgen {

std::vector<Icon> renderNewsArt();

}
