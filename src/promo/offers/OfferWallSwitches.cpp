/*
 * Keeps the two offer-wall switches as process-wide flags that start off; only
 * setEnabledForTesting changes them, both in one call.
 */
#include "promo/offers/OfferWallSwitches.h"

namespace zolto {

namespace {

bool g_tapJoy = false;
bool g_appCircle = false;

}

bool OfferWallSwitches::isTapJoyEnabled()
{
    return g_tapJoy;
}

bool OfferWallSwitches::isAppCircleEnabled()
{
    return g_appCircle;
}

void OfferWallSwitches::setEnabledForTesting(bool tapJoy, bool appCircle)
{
    g_tapJoy = tapJoy;
    g_appCircle = appCircle;
}

}
