/*
 * Keeps the process-wide analytics instance and the one-time event registry in file-local state,
 * and hands every event to platform::AnalyticsClient. sharedVXAnalitics creates and installs an
 * owned plain instance on first use when nothing is installed. setSharedVXAnalitics swaps in an
 * outside instance and releases the owned one unless that owned one is what is being installed.
 * Each named log helper wraps its single argument under a fixed key for one fixed event name.
 */
#include "promo/analytics/VXAnalitics.h"

#include "platform/services/AnalyticsClient.h"

#include <QSet>
#include <memory>

namespace zolto {

namespace {
VXAnalitics* g_installed = nullptr;
std::unique_ptr<VXAnalitics> g_owned; // the plain instance made when nothing was installed
// Names already logged by logOneTimeEvent; only resetShared clears them.
QSet<QString> g_oneTimeNames;
// The next seqID; it grows only for names that pass the duplicate check.
int g_oneTimeCount = 0;
}

VXAnalitics::~VXAnalitics()
{
    // The pointer is cleared only while it still points here, so destroying a replaced instance
    // leaves the newer one installed.
    if (g_installed == this)
        g_installed = nullptr;
}

VXAnalitics& VXAnalitics::sharedVXAnalitics()
{
    if (!g_installed) {
        g_owned = std::make_unique<VXAnalitics>();
        g_installed = g_owned.get();
    }
    return *g_installed;
}

void VXAnalitics::setSharedVXAnalitics(VXAnalitics* instance)
{
    std::unique_ptr<VXAnalitics> fallback;
    // Installing the owned instance itself keeps it alive; any other value, nullptr included,
    // releases it.
    if (g_owned.get() != instance)
        fallback = std::move(g_owned);
    g_installed = instance;
    // fallback dies here; it is no longer the installed one, so its destructor leaves g_installed.
}

void VXAnalitics::resetShared()
{
    g_installed = nullptr;
    // Runs after the pointer is cleared, so the dying instance's destructor finds nothing of its
    // own installed.
    g_owned.reset();
    g_oneTimeNames.clear();
    g_oneTimeCount = 0;
}

void VXAnalitics::event(const QString& name)
{
    platform::AnalyticsClient::shared().logEvent(name);
}

void VXAnalitics::event(const QString& name, const QVariantMap& args)
{
    platform::AnalyticsClient::shared().logEvent(name, args);
}

void VXAnalitics::animStartEvent(const SoundAnimation*) {}

void VXAnalitics::animFinishedEvent(const SoundAnimation*) {}

void VXAnalitics::logAppStats()
{
    logCustomAppStats();
}

void VXAnalitics::logOneTimeEvent(const QString& name)
{
    if (g_oneTimeNames.contains(name))
        return;
    g_oneTimeNames.insert(name);
    // seqID is read before the increment: the first distinct name gets 0, the second 1, and so on.
    event(name, { { "seqID", g_oneTimeCount } });
    ++g_oneTimeCount;
}

void VXAnalitics::logReward(const QString& value)
{
    event(kVXEventRewardStats, { { "reward", value } });
}

void VXAnalitics::logNewsletterSubscription(const QString& value)
{
    event(kVXEventSubscribeToNewsletter, { { "subscribeMenu", value } });
}

void VXAnalitics::logNewsletterSubscriptionEmailSent(const QString& value)
{
    event(kVXEventSubscribeToNewsletterMailSent, { { "questionNum", value } });
}

void VXAnalitics::logPushNotificationsSubscription(const QString& value)
{
    event(kVXEventPushNotifications, { { "subscribed", value } });
}

}
