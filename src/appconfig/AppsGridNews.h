#pragma once

#include "promo/grid/VXAppsGrid.h"

// The app's configuration of the promotion grid: the phone or tablet base URL on the configured
// promotion host, a daily refresh, a weekly push-token refresh, the video gallery switched on, and
// the answer's "videoLists" handed to the content listeners (the gallery) for cached and fresh
// answers alike. Main thread.

namespace zolto {

class AppsGridNews : public VXAppsGrid {
public:
    AppsGridNews() = default;

    // The installed grid when there is one; otherwise creates, configures and installs this class.
    static VXAppsGrid& sharedAppsGridNews();
    // "1024" on a tablet, "960" on a double-resolution phone, else "480".
    static QString getDisplayResolutionStr();
    // The grid URL base for this device: tablet idiom or an iPad model get the tablet path.
    static QString gridBaseUrl();

    void updateAppsGridWithJSONDict(const std::optional<QJsonObject>& dict, bool isCachedData) override;
};

}
