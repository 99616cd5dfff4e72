#pragma once

#include "Icons.h"

#include <vector>

// The sharing screens' pictures: the share buttons and their icons, the progress bar's frame, fill
// and mask, the close button, the backgrounds and the panels' logos and icons, phone and tablet.

namespace assetgen {

std::vector<Icon> renderShareArt();

}
