/*
 * Wires a character's reward state to the two offer-wall clients and the shared pack catalogue.
 * Construction builds both clients, optionally from an archive, and registers this object as their
 * owner; encode writes the same keys back. Each credit path resolves a pack id through the
 * catalogue and hands the pack to the didPurchasePack hook, while showing rewards runs the hooks
 * in the order get, show, clear, save. The app context and the push-credited flag are process-wide
 * and shared by every instance.
 */
#include "promo/rewards/CharacterStatus.h"

#include "promo/analytics/VXAnalitics.h"
#include "promo/offers/OfferWallSwitches.h"
#include "promo/rewards/PurchasePack.h"
#include "promo/rewards/PurchasePacks.h"
#include "promo/rewards/RewardAppContext.h"
#include "promo/rewards/RewardsViewController.h"

#include <QStringList>

namespace zolto {

namespace {

RewardAppContext* g_appContext = nullptr;
// The push flag stays set for the whole launch; the pack it earns is credited once.
bool g_pushRewardCredited = false;

// Accepts the map form, timestamp to reward type, or a plain list of timestamps with empty types;
// any other value gives no pending installs.
AppCircleOffers::PendingInstalls pendingFromArchive(const QVariant& value)
{
    AppCircleOffers::PendingInstalls pending;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            pending[it.key()] = it.value().toString();
    } else if (value.canConvert<QStringList>()) {
        // The older form: timestamps only.
        for (const QString& timestamp : value.toStringList())
            pending[timestamp] = QString();
    }
    return pending;
}

}

CharacterStatus::CharacterStatus()
    : m_appCircleOffers(AppCircleOffers::create())
    , m_tapJoyOffers(TapJoyOffers::create(this))
{
    // Registered only once both clients exist; TapJoyOffers already got this as its owner through
    // create.
    m_appCircleOffers->setCharacterStatus(this);
}

CharacterStatus::CharacterStatus(const QVariantMap& archive)
    : m_appCircleOffers(AppCircleOffers::create(pendingFromArchive(archive.value(kCharacterStatusInstallsKey))))
    , m_tapJoyOffers(TapJoyOffers::create(archive.value(kCharacterStatusTapJoyRewardKey).toString(), this))
    , m_didGiveInitialReward(archive.value(kCharacterStatusInitialRewardKey).toBool())
{
    m_appCircleOffers->setCharacterStatus(this);
}

CharacterStatus::~CharacterStatus()
{
    // The clients may outlive this object in a pending callback; they must not call back into it.
    m_appCircleOffers->setCharacterStatus(nullptr);
    m_appCircleOffers->setDelegate(nullptr);
}

QVariantMap CharacterStatus::encode() const
{
    QVariantMap installs;
    // Pending installs are always written in the map form, the one pendingFromArchive checks
    // first.
    for (const auto& [timestamp, type] : m_appCircleOffers->installTimestampKeys())
        installs.insert(timestamp, type);
    QVariantMap values {
        { kCharacterStatusInstallsKey, installs },
        { kCharacterStatusInitialRewardKey, m_didGiveInitialReward },
    };
    // The key is left out when nothing is pending, and reading it back then gives an empty string.
    if (!m_tapJoyOffers->lastPendingReward().isEmpty())
        values.insert(kCharacterStatusTapJoyRewardKey, m_tapJoyOffers->lastPendingReward());
    return values;
}

void CharacterStatus::creditPack(const QString& packId)
{
    // An id the catalogue does not know credits nothing and reports no error.
    if (auto pack = PurchasePacks::sharedPacks().getPackWithId(packId))
        didPurchasePack(pack);
}

void CharacterStatus::didPurchasePackWithId(const QString& packId)
{
    creditPack(packId);
}

void CharacterStatus::gotTapJoyPoints(const QString& rewardType)
{
    creditPack(rewardType);
    // After crediting, the bubble is tried on the top screen straight away.
    checkForPendingRewardsToShowInTopViewController();
}

void CharacterStatus::awardFirstInstallPack()
{
    creditPack(kFirstInstallPackId);
}

void CharacterStatus::checkIfReceivedPushNotification()
{
    if (!didReceivePushNotification() || g_pushRewardCredited)
        return;
    auto pack = PurchasePacks::sharedPacks().getPackWithId(kPushPackId);
    if (!pack)
        return;
    // Set only once the pack exists, so a missing push pack leaves the credit for a later call; it
    // is set before the hook runs.
    g_pushRewardCredited = true;
    VXAnalitics::logReward(kPushRewardName);
    didPurchasePack(pack);
}

bool CharacterStatus::didReceivePushNotification() const
{
    return g_appContext && g_appContext->didReceivePushNotification();
}

void CharacterStatus::clearDidReceivePushNotification()
{
    if (g_appContext)
        g_appContext->clearDidReceivePushNotification();
}

void CharacterStatus::updateAppProviderOffers()
{
    // TapJoy wins when both switches are on; with both off no request is made.
    if (OfferWallSwitches::isTapJoyEnabled())
        updateTapJoyOffers();
    else if (OfferWallSwitches::isAppCircleEnabled())
        updateAppCircleOffers();
}

void CharacterStatus::updateAppCircleOffers()
{
    m_appCircleOffers->setDelegate(nullptr);
    m_appCircleOffers->getNewFluryOffer();
}

void CharacterStatus::updateTapJoyOffers()
{
    // With no delegate, this answer reaches listeners only through the load notifications.
    m_tapJoyOffers->setDelegate(nullptr);
    m_tapJoyOffers->getNewTapJoyOffer();
}

bool CharacterStatus::areAppCircleOffersAvailable() const
{
    // Same switch precedence as updateAppProviderOffers, so availability matches the client that
    // is asked for offers.
    if (OfferWallSwitches::isTapJoyEnabled())
        return m_tapJoyOffers->hasAnOfferInCache();
    if (OfferWallSwitches::isAppCircleEnabled())
        return m_appCircleOffers->hasAnOfferInCache();
    return false;
}

void CharacterStatus::checkForPendingRewardsToShowInViewController(RewardsViewController* viewController)
{
    // A visibility the controller cannot tell, an empty optional, counts as not visible.
    if (!m_canShowRewardsBubble || !viewController || !viewController->isViewVisibleForRewards().value_or(false))
        return;
    QWidget* view = viewController->rewardsView();
    if (!view)
        return;
    // The base hooks return no rewards, so without a subclass nothing is shown.
    const auto rewards = getPendingRewards();
    if (!rewards || rewards->empty())
        return;
    showRewardsBubble(*rewards, view);
    // Cleared after showing and saved at once, so the stored state drops the rewards just shown.
    clearPendingRewards();
    saveNewStatusNow();
}

void CharacterStatus::checkForPendingRewardsToShowInTopViewController()
{
    // With no app context there is no top screen, and the call returns without doing anything.
    checkForPendingRewardsToShowInViewController(g_appContext ? g_appContext->topViewController() : nullptr);
}

void CharacterStatus::setAppContext(RewardAppContext* context)
{
    g_appContext = context;
}

void CharacterStatus::resetPushRewardForTesting()
{
    g_pushRewardCredited = false;
}

}
