/*
 * Builds the page-number digits from the strip image for the device, with tablet cells twice the
 * size of phone cells.
 */
#include "promo/screens/VXCustomNumbers.h"

#include "platform/core/Device.h"
#include "promo/util/VXResources.h"

namespace zolto {

namespace {

struct DigitCells {
    int step, width, height;
};

DigitCells cells()
{
    return platform::Device::isTablet() ? DigitCells { 100, 36, 56 } : DigitCells { 50, 18, 28 };
}

}

// cells() is called three times; each call returns the same set, because the device type is the
// same each time.
VXCustomNumbers::VXCustomNumbers()
    : CustomNumbers(NumberStrip(VXResources::image(platform::Device::isTablet() ? kTabletStrip : kPhoneStrip)),
          cells().width, cells().height, cells().step)
{
}

}
