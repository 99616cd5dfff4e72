#include "appconfig/AppsGridNews.h"

#include "gallery/MediaList.h"

#include "platform/core/Device.h"
#include "promo/grid/VXGridContentListener.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/util/VXUtils.h"

namespace zolto {

VXAppsGrid& AppsGridNews::sharedAppsGridNews()
{
    if (VXAppsGrid::hasSharedAppsGrid())
        return VXAppsGrid::sharedAppsGrid();
    auto grid = std::make_shared<AppsGridNews>();
    grid->setAppsGridBaseURL(gridBaseUrl());
    grid->setAppsGridRefreshInterval(kDefaultRefreshInterval);
    grid->setPushTokenRefreshInterval(kDefaultPushTokenRefreshInterval);
    grid->setVideoSharingGalleryEnabled(true);
    // The gallery's Top and New lists come from every applied answer, the cached one at start-up too.
    grid->addContentListener(&MediaList::sharedMediaList());
    VXAppsGrid::setSharedAppsGrid(grid);
    return VXAppsGrid::sharedAppsGrid();
}

QString AppsGridNews::gridBaseUrl()
{
    const bool tablet = platform::Device::isTablet() || VXAppsGrid::isIPad();
    // Without a configured host the URL has no host: requests fail at once, as on a dead network.
    return VXHttpProxyHelper::primaryBaseUrl() + (tablet ? kVXGridTabletPath : kVXGridPhonePath);
}

QString AppsGridNews::getDisplayResolutionStr()
{
    if (platform::Device::isTablet())
        return QStringLiteral("1024");
    return VXUtils::isRetinaDisplay() ? QStringLiteral("960") : QStringLiteral("480");
}

void AppsGridNews::updateAppsGridWithJSONDict(const std::optional<QJsonObject>& dict, bool isCachedData)
{
    VXAppsGrid::updateAppsGridWithJSONDict(dict, isCachedData);
    if (!dict)
        return;
    const QJsonValue videoLists = dict->value("videoLists");
    const auto listeners = contentListeners();
    for (VXGridContentListener* listener : listeners)
        listener->updateListWithJson(videoLists);
}

}
