#pragma once

#include "platform/core/RunLoop.h"
#include "promo/offers/AppCircleReward.h"

#include <QAbstractButton>
#include <QImage>
#include <vector>

// A speech bubble that shows earned rewards: each item's picture spread evenly across the bubble
// with its amount ("+n", "-n") under it, optionally a "free" label on top. Any touch on it closes
// it, and so does a 10 s timer that the bubble manager can hold. Closing tells the parent screen
// and deletes the bubble once the event loop is back. Main thread only.

namespace zolto {

class RewardsViewController;

inline constexpr const char* kRewardBubbleImagePhone = "bubbleBig.png";
inline constexpr const char* kRewardBubbleImageTablet = "bubbleBigIpad.png";
inline constexpr const char* kRewardFreeImagePhone = "free.png";
inline constexpr const char* kRewardFreeImageTablet = "freeIpad.png";

class RewardAchivementBubble : public QAbstractButton, public platform::RunLoopOwner {
    Q_OBJECT
public:
    static constexpr double kAutoHideSeconds = 10.0;

    // The parent is told when the bubble hides; not owned. widgetParent holds the bubble.
    explicit RewardAchivementBubble(RewardsViewController* parentDelegate, QWidget* widgetParent = nullptr);
    ~RewardAchivementBubble() override;

    void showRewards(const std::vector<AppCircleReward>& rewards);
    void closeRewardsBuble();
    void cancelAutoHide();
    void resumeAutoHide();

    bool showFreeLabel() const { return m_showFreeLabel; }
    void setShowFreeLabel(bool show) { m_showFreeLabel = show; }
    bool isClosed() const { return m_closed; }
    bool isAutoHideScheduled() const;

    // The spacing between rewards across the bubble's inner width (534 on a tablet, 267 on a phone).
    static int rewardSpacing(int rewardCount);
    // Where reward i (1-based) of an icon this wide starts.
    static int rewardIconX(int spacing, int index, double iconWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RewardsViewController* m_parentDelegate = nullptr;
    QImage m_bubbleImage;
    bool m_showFreeLabel = false;
    bool m_closed = false;
    platform::TimerId m_autoHideTimer = 0;
};

}
