#pragma once

#include "promo/offers/AppCircleOffers.h"
#include "promo/offers/AppCircleReward.h"
#include "promo/offers/TapJoyOffers.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

// The base of a character's reward status: owns the two offer-wall clients, credits packs from the
// shared catalogue (for installs, service points, a push launch, the first install), keeps what is
// still pending in its archive ("appCircleInstalls", "tjrwrd", "rInit") and shows earned rewards
// in a bubble. Most steps are hooks a character's subclass fills in. The push pack is credited at
// most once per launch. Main thread only.

namespace zolto {

class PurchasePack;
class RewardAppContext;
class RewardsViewController;

inline constexpr const char* kCharacterStatusInstallsKey = "appCircleInstalls";
inline constexpr const char* kCharacterStatusTapJoyRewardKey = "tjrwrd";
inline constexpr const char* kCharacterStatusInitialRewardKey = "rInit";
inline constexpr const char* kFirstInstallPackId = "firstInstallPack";
inline constexpr const char* kPushPackId = "push";
inline constexpr const char* kPushRewardName = "notification";

class CharacterStatus {
public:
    CharacterStatus();
    // From an archive's values; missing keys give empty state (and no server request).
    explicit CharacterStatus(const QVariantMap& archive);
    virtual ~CharacterStatus();
    CharacterStatus(const CharacterStatus&) = delete;
    CharacterStatus& operator=(const CharacterStatus&) = delete;

    QVariantMap encode() const;

    const std::shared_ptr<AppCircleOffers>& appCircleOffers() const { return m_appCircleOffers; }
    const std::shared_ptr<TapJoyOffers>& tapJoyOffers() const { return m_tapJoyOffers; }
    bool canShowRewardsBubble() const { return m_canShowRewardsBubble; }
    void setCanShowRewardsBubble(bool can) { m_canShowRewardsBubble = can; }
    bool didGiveInitialReward() const { return m_didGiveInitialReward; }
    void setDidGiveInitialReward(bool given) { m_didGiveInitialReward = given; }

    void didPurchasePackWithId(const QString& packId);
    void gotTapJoyPoints(const QString& rewardType);
    void tapJoyWillOpenUrl() { saveNewStatusNow(); }
    void awardFirstInstallPack();
    void awardReinstallPack() { awardDailyPack(); }
    void checkIfReceivedPushNotification();
    bool didReceivePushNotification() const;
    void clearDidReceivePushNotification();
    void updateAppProviderOffers();
    void updateAppCircleOffers();
    void updateTapJoyOffers();
    bool areAppCircleOffersAvailable() const;
    void checkForPendingRewardsToShowInViewController(RewardsViewController* viewController);
    void checkForPendingRewardsToShowInTopViewController();

    // Hooks of a character's subclass; empty here.
    virtual void didPurchasePack(const std::shared_ptr<PurchasePack>& pack) { (void)pack; }
    virtual void awardDailyPack() {}
    virtual void saveNewStatusWithDelay() {}
    virtual void saveNewStatusNow() {}
    virtual std::optional<std::vector<AppCircleReward>> getPendingRewards() { return std::nullopt; }
    virtual void showRewardsBubble(const std::vector<AppCircleReward>& rewards, QWidget* view)
    {
        (void)rewards;
        (void)view;
    }
    virtual void clearPendingRewards() {}

    // Not owned; nullptr: no push launch and no top screen.
    static void setAppContext(RewardAppContext* context);
    // Tests: a new launch, whose push pack has not been credited.
    static void resetPushRewardForTesting();

private:
    void creditPack(const QString& packId);

    std::shared_ptr<AppCircleOffers> m_appCircleOffers;
    std::shared_ptr<TapJoyOffers> m_tapJoyOffers;
    bool m_canShowRewardsBubble = false;
    bool m_didGiveInitialReward = false;
};

}
