#pragma once

#include <QString>
#include <QVariantMap>

// The one door through which the app reports analytics events. Events are class-level operations
// that go straight to platform::AnalyticsClient; the shared instance exists for the hooks that
// subclasses override. The class does not own an installed instance (the installer keeps it); it
// owns only the plain one it creates when nothing was installed. Main thread.

namespace zolto {

class SoundAnimation;

inline constexpr const char* kVXEventRewardStats = "RewardStats";
inline constexpr const char* kVXEventSubscribeToNewsletter = "SubscribeToNewsletter";
inline constexpr const char* kVXEventSubscribeToNewsletterMailSent = "SubscribeToNewsletterMailSent";
inline constexpr const char* kVXEventPushNotifications = "PushNotifications";

class VXAnalitics {
public:
    VXAnalitics() = default;
    VXAnalitics(const VXAnalitics&) = delete;
    VXAnalitics& operator=(const VXAnalitics&) = delete;
    // Uninstalls itself when it is the shared instance.
    virtual ~VXAnalitics();

    // The installed instance; a plain one is created and installed when there is none.
    static VXAnalitics& sharedVXAnalitics();
    // Not owned; nullptr uninstalls.
    static void setSharedVXAnalitics(VXAnalitics* instance);
    // Tests: forget the installed instance and the one-time names.
    static void resetShared();

    static void event(const QString& name);
    static void event(const QString& name, const QVariantMap& args);

    // Animation start/end hooks; the library does nothing with them.
    static void animStartEvent(const SoundAnimation* animation);
    static void animFinishedEvent(const SoundAnimation* animation);

    void logAppStats();
    virtual void logCustomAppStats() {}

    // The first call per name and process logs the event with "seqID" = the number of one-time
    // events logged before it; later calls with the same name do nothing.
    static void logOneTimeEvent(const QString& name);

    static void logReward(const QString& value);
    static void logNewsletterSubscription(const QString& value);
    static void logNewsletterSubscriptionEmailSent(const QString& value);
    static void logPushNotificationsSubscription(const QString& value);
};

}
