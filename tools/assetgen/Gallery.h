#pragma once

#include "Icons.h"

#include <vector>

namespace assetgen {

// The video gallery's pictures (phone and tablet forms).
std::vector<Icon> renderGalleryArt();

}
