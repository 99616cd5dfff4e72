#pragma once

#include "promo/grid/VXAppsGridInstalls.h"

// The app's installed-apps registry: the library's, installed as the single instance at launch.
// It adds no behaviour. Main thread.

namespace zolto {

class AppsGridOffers : public VXAppsGridInstalls {
public:
    // The installed registry; creates and installs an AppsGridOffers when there is none.
    static VXAppsGridInstalls& sharedOffers();
};

}
