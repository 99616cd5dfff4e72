#pragma once

#include "Icons.h"

#include <vector>

// The promotion library's own pictures in the bundle root: the offline house-ad banners
// ("offline-zolto-*.jpg"), the reward bubble, its "free" label and number strip (plain, "@2x" and
// "Ipad" forms), and the offer pop-up's backdrop and buttons.

namespace assetgen {

std::vector<Icon> renderPromoArt();

}
