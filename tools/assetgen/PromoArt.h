#pragma once

#include "Icons.h"

#include <vector>

// The promotion screens' pictures (news splash, about screen), drawn at twice their size in points
// and written under "VXResources.bundle/images/". Icon::file is the path below the bundle root.

namespace assetgen {

std::vector<Icon> renderPromoArt();

}
