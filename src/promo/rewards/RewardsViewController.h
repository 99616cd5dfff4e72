#pragma once

#include <optional>

class QWidget;

// A screen that can show reward bubbles: its view (nothing while it is not loaded), whether it is
// visible for rewards now (a screen that does not answer never shows a bubble) and the notice that a
// bubble it showed went away. Main thread.

namespace zolto {

class RewardsViewController {
public:
    virtual ~RewardsViewController() = default;
    virtual QWidget* rewardsView() const = 0;
    // Nothing: the screen does not answer.
    virtual std::optional<bool> isViewVisibleForRewards() const { return std::nullopt; }
    virtual void didHideRewardsBubble() {}
};

}
