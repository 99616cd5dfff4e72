#pragma once

#include <QString>

// One reward: an item type and how many of it. Also one line of a reward bubble.

namespace zolto {

struct AppCircleReward {
    AppCircleReward(const QString& rewardType, int rewardAmount)
        : type(rewardType)
        , amount(rewardAmount)
    {
    }

    QString type;
    int amount = 0;
};

}
