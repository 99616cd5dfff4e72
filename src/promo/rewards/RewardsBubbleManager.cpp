/*
 * Keeps weak QPointers to the bubbles on screen and drops the ones Qt has destroyed before it uses
 * the list. add skips null and duplicate bubbles; remove also drops the destroyed entries.
 */
#include "promo/rewards/RewardsBubbleManager.h"

#include "promo/rewards/RewardAchivementBubble.h"

#include <algorithm>

namespace zolto {

RewardsBubbleManager::RewardsBubbleManager()
{
    m_rewardsBubbles.reserve(3);
}

RewardsBubbleManager& RewardsBubbleManager::sharedManager()
{
    // A function-local static, built on the first call.
    static RewardsBubbleManager instance;
    return instance;
}

void RewardsBubbleManager::prune()
{
    std::erase_if(m_rewardsBubbles, [](const QPointer<RewardAchivementBubble>& b) { return b.isNull(); });
}

void RewardsBubbleManager::addRewardsBubble(RewardAchivementBubble* bubble)
{
    prune();
    if (bubble && std::find(m_rewardsBubbles.begin(), m_rewardsBubbles.end(), bubble) == m_rewardsBubbles.end())
        m_rewardsBubbles.emplace_back(bubble);
}

void RewardsBubbleManager::removeRewardsBubble(RewardAchivementBubble* bubble)
{
    std::erase_if(m_rewardsBubbles, [bubble](const QPointer<RewardAchivementBubble>& b) { return b.isNull() || b == bubble; });
}

void RewardsBubbleManager::cancelRewardsBubblesAutoHide()
{
    prune();
    // Walks over a copy, so the loop stays valid even if a bubble's call changes the list; the
    // null check skips bubbles destroyed in the meantime.
    for (const auto& bubble : std::vector(m_rewardsBubbles))
        if (bubble)
            bubble->cancelAutoHide();
}

void RewardsBubbleManager::resumeRewardsBubblesAutoHide()
{
    prune();
    for (const auto& bubble : std::vector(m_rewardsBubbles))
        if (bubble)
            bubble->resumeAutoHide();
}

int RewardsBubbleManager::count()
{
    // Pruning first means bubbles already destroyed are never counted.
    prune();
    return int(m_rewardsBubbles.size());
}

}
