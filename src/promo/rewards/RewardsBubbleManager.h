#pragma once

#include <QPointer>
#include <vector>

// The reward bubbles on screen, so that their auto-hide can be held (while something covers them)
// and resumed. Bubbles register themselves when shown and leave when closed; the list does not keep
// them alive. One shared instance; main thread.

namespace zolto {

class RewardAchivementBubble;

class RewardsBubbleManager {
public:
    static RewardsBubbleManager& sharedManager();

    void addRewardsBubble(RewardAchivementBubble* bubble);
    void removeRewardsBubble(RewardAchivementBubble* bubble);
    void cancelRewardsBubblesAutoHide();
    void resumeRewardsBubblesAutoHide();

    int count();

private:
    RewardsBubbleManager();
    void prune();

    std::vector<QPointer<RewardAchivementBubble>> m_rewardsBubbles;
};

}
