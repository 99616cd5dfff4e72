/*
 * Creates and installs an AppsGridOffers on first call, then returns whichever registry is
 * installed.
 */
#include "appconfig/AppsGridOffers.h"

namespace zolto {

VXAppsGridInstalls& AppsGridOffers::sharedOffers()
{
    if (!VXAppsGridInstalls::hasSharedInstalls())
        VXAppsGridInstalls::setSharedInstalls(std::make_shared<AppsGridOffers>());
    return VXAppsGridInstalls::sharedInstalls();
}

}
