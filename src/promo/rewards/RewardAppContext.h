#pragma once

// What the reward status needs of the application delegate: whether this launch came from a push
// notification, and the screen on top. The scene installs one when it uses rewards; without it
// there is no push launch and no screen to show rewards in. Main thread.

namespace zolto {

class RewardsViewController;

class RewardAppContext {
public:
    virtual ~RewardAppContext() = default;
    virtual bool didReceivePushNotification() const = 0;
    virtual void clearDidReceivePushNotification() = 0;
    virtual RewardsViewController* topViewController() const = 0;
};

}
