/*
 * Connects the launch interfaces to the real services, mostly by forwarding each call to the
 * shared instance of AppsGridNews, VorbexNews or ShareMainView. PromotionGrid and PromotionNews
 * hold no state of their own, so any number of them act on the same shared grid and news.
 * GridWithoutData has no server to wait for and reports its load as finished at once, but through
 * the main run loop.
 */
#include "scene/LaunchServices.h"

#include "appconfig/AppsGridNews.h"
#include "appconfig/VorbexNews.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "sharing/ShareMainView.h"

namespace zolto {

QString LaunchGrid::getDisplayResolutionStr()
{
    return AppsGridNews::getDisplayResolutionStr();
}

void PromotionGrid::startUpGridLoadSequence()
{
    AppsGridNews::sharedAppsGridNews().startUpGridLoadSequence();
}

// This goes to VXAppsGrid's static, not to the shared AppsGridNews instance used by the other grid
// calls.
void PromotionGrid::invalidateLastCheckDate()
{
    VXAppsGrid::invalidateLastCheckDate();
}

bool PromotionGrid::arePushNotificationsEnabled() const
{
    return AppsGridNews::sharedAppsGridNews().arePushNotificationsEnabled();
}

void PromotionGrid::resetUsageTimeStartTime()
{
    AppsGridNews::sharedAppsGridNews().resetUsageTimeStartTime();
}

void PromotionGrid::updateUsageTime(bool save)
{
    AppsGridNews::sharedAppsGridNews().updateUsageTime(save);
}

void PromotionGrid::registerForPushWithProvider(const QByteArray& token)
{
    AppsGridNews::sharedAppsGridNews().registerForPushWithProvider(token);
}

void PromotionNews::checkForNewsIfNeeded()
{
    // No delegate yet: the scene becomes it when it is made.
    VorbexNews::sharedNews().checkForNewsIfNeeded(nullptr);
}

void PromotionNews::setWaitLongerAtStartup(bool wait)
{
    VorbexNews::sharedNews().setWaitLongerAtStartup(wait);
}

void PromotionNews::invalidateLastCheckDate()
{
    VXNews::invalidateLastCheckDate();
}

bool PromotionNews::hasPendingNewsToShow() const
{
    return VorbexNews::sharedNews().hasPendingNewsToShow();
}

void PromotionNews::setDelegate(VXNewsDelegate* delegate)
{
    VorbexNews::sharedNews().setDelegate(delegate);
}

void PromotionNews::showPendingNews(QWidget* parent)
{
    VorbexNews::sharedNews().showPendingNews(parent);
}

bool PromotionNews::checkIfInAppNewsAlertToShow()
{
    return VorbexNews::sharedNews().checkIfInAppNewsAlertToShow();
}

void SiteAccounts::logoutFromAllSites()
{
    ShareMainView::logoutFromAllSites();
}

void GridWithoutData::startUpGridLoadSequence()
{
    // Like a completion, the news arrives after the launch step that asked for it.
    platform::RunLoop::main().post([] {
        // The post runs after the current event, so an observer added right after
        // startUpGridLoadSequence returns still receives the notification.
        platform::NotificationCenter::defaultCenter().post(kGridHasBeenLoadedNotification);
    });
}

}
