/*
 * Builds a reward bubble widget. The constructor sizes it to the bubble picture and closes it on a
 * press. showRewards adds an icon button and an amount label for each reward, and the free label
 * if set, then starts the auto-hide timer and registers with the shared bubble manager, which can
 * cancel and resume that timer. closeRewardsBuble acts only once, guarded by m_closed. The
 * destructor unregisters the bubble as well, so a bubble destroyed without closing still leaves
 * the manager's list.
 */
#include "promo/rewards/RewardAchivementBubble.h"

#include "platform/core/Device.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "promo/rewards/BubblePickerNumbers.h"
#include "promo/rewards/PurchasePacks.h"
#include "promo/rewards/RewardsBubbleManager.h"
#include "promo/rewards/RewardsViewController.h"
#include "promo/util/VXNamedImage.h"

#include <QPainter>
#include <cmath>

namespace zolto {

namespace {

bool tablet()
{
    return platform::Device::isTablet();
}

QSize pointSize(const QImage& image)
{
    const QSizeF size = platform::ImageLoader::pointSize(image);
    // Widget geometry is in whole points, so the point size is rounded: 40.5 by 20.4 gives 41 by
    // 20.
    return QSize(int(std::lround(size.width())), int(std::lround(size.height())));
}

// A reward's picture; touching it closes the bubble like touching the bubble does.
class RewardIconButton final : public QAbstractButton {
public:
    RewardIconButton(const QImage& image, QWidget* parent)
        : QAbstractButton(parent)
        , m_image(image)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), m_image);
    }

private:
    QImage m_image;
};

}

RewardAchivementBubble::RewardAchivementBubble(RewardsViewController* parentDelegate, QWidget* widgetParent)
    : QAbstractButton(widgetParent)
    , m_parentDelegate(parentDelegate)
    , m_bubbleImage(VXNamedImage::imageNamed(QString::fromLatin1(tablet() ? kRewardBubbleImageTablet : kRewardBubbleImagePhone)))
{
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("rewardBubble"));
    // Only the size comes from the picture; the bubble stays at the origin until its holder moves
    // it.
    setGeometry(QRect(QPoint(0, 0), pointSize(m_bubbleImage)));
    // Uses pressed rather than clicked, so a touch closes the bubble at once, without waiting for
    // the release.
    connect(this, &QAbstractButton::pressed, this, &RewardAchivementBubble::closeRewardsBuble);
}

RewardAchivementBubble::~RewardAchivementBubble()
{
    // Removing a bubble that close already removed leaves the list unchanged.
    RewardsBubbleManager::sharedManager().removeRewardsBubble(this);
}

int RewardAchivementBubble::rewardSpacing(int rewardCount)
{
    const double inner = tablet() ? 534 : 267;
    // Example: two rewards on a phone give 267 / 3 = 89; three on a tablet give 534 / 4 = 133.5,
    // which lround rounds to 134.
    return int(std::lround(inner / (rewardCount + 1)));
}

int RewardAchivementBubble::rewardIconX(int spacing, int index, double iconWidth)
{
    // Centres icon i on spacing * i: a spacing of 89, index 2 and a width of 40 give 178 - 20 =
    // 158.
    return int(spacing * index - std::lround(iconWidth / 2));
}

void RewardAchivementBubble::showRewards(const std::vector<AppCircleReward>& rewards)
{
    // With no rewards the spacing is 267, no icons are made, and only the free label (if set)
    // appears.
    const int spacing = rewardSpacing(int(rewards.size()));
    const int iconY = tablet() ? 80 : 40;
    const int numberShift = tablet() ? 10 : 5;
    BubblePickerNumbers numbers;
    for (std::size_t i = 0; i < rewards.size(); ++i) {
        // A reward type with no image gives a null picture and so a button of zero size.
        const QImage icon = PurchasePacks::sharedPacks().getItemImageFromId(rewards[i].type);
        const QSize iconSize = pointSize(icon);
        auto* button = new RewardIconButton(icon, this);
        button->setObjectName(QStringLiteral("rewardIcon%1").arg(i + 1));
        button->setGeometry(rewardIconX(spacing, int(i + 1), iconSize.width()), iconY, iconSize.width(), iconSize.height());
        // The icons lie above the bubble and take the touch themselves, so they must close it too.
        connect(button, &QAbstractButton::pressed, this, &RewardAchivementBubble::closeRewardsBuble);
        button->show();

        const QImage amount = numbers.getImageForNumberWithPlusPrefix(rewards[i].amount);
        const QSize amountSize = pointSize(amount);
        auto* label = new platform::ImageView(amount, this);
        label->setObjectName(QStringLiteral("rewardAmount%1").arg(i + 1));
        // Amount labels let touches through to the bubble beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Example on a phone: an icon at x 158 that is 40 wide and an amount 30 wide give 158 + 20
        // - 15 - 5 = 158.
        label->setGeometry(int(button->x() + button->width() / 2.0 - amountSize.width() / 2.0 - numberShift),
            button->y() + button->height(), amountSize.width(), amountSize.height());
        label->show();
    }
    if (m_showFreeLabel) {
        const QImage free = VXNamedImage::imageNamed(QString::fromLatin1(tablet() ? kRewardFreeImageTablet : kRewardFreeImagePhone));
        const QSize freeSize = pointSize(free);
        auto* label = new platform::ImageView(free, this);
        label->setObjectName(QStringLiteral("rewardFree"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // 267 and 133.5 are half the inner width, so the label is centred across the bubble.
        label->setGeometry(int((tablet() ? 267.0 : 133.5) - freeSize.width() / 2.0), tablet() ? 20 : 10,
            freeSize.width(), freeSize.height());
        label->show();
    }
    resumeAutoHide();
    RewardsBubbleManager::sharedManager().addRewardsBubble(this);
}

void RewardAchivementBubble::resumeAutoHide()
{
    // Cancelling first keeps at most one timer pending, even when the bubble is resumed several
    // times.
    cancelAutoHide();
    // A closed bubble never schedules again, even when the manager resumes the others.
    if (m_closed)
        return;
    m_autoHideTimer = callLater(kAutoHideSeconds, [this] {
        // The id is cleared before closing, so the cancelAutoHide inside close does not cancel the
        // timer that is running now.
        m_autoHideTimer = 0;
        closeRewardsBuble();
    });
}

void RewardAchivementBubble::cancelAutoHide()
{
    if (m_autoHideTimer)
        platform::RunLoop::main().cancel(m_autoHideTimer);
    m_autoHideTimer = 0;
}

bool RewardAchivementBubble::isAutoHideScheduled() const
{
    // True only while a timer id is held and the main run loop still has it pending.
    return m_autoHideTimer && platform::RunLoop::main().isScheduled(m_autoHideTimer);
}

void RewardAchivementBubble::closeRewardsBuble()
{
    if (m_closed)
        return;
    // The flag is set before anything else, so a second call from the timer, a press or the
    // delegate returns early.
    m_closed = true;
    cancelAutoHide();
    RewardsBubbleManager::sharedManager().removeRewardsBubble(this);
    hide();
    // Deleted once the event loop is back: this may run inside the bubble's own press event.
    deleteLater();
    // The delegate is told after hide and deleteLater; the object stays valid until the event loop
    // runs again.
    if (m_parentDelegate)
        m_parentDelegate->didHideRewardsBubble();
}

void RewardAchivementBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is drawn at its exact point size, not stretched to the rounded widget rectangle.
    painter.drawImage(QRectF(QPointF(0, 0), platform::ImageLoader::pointSize(m_bubbleImage)), m_bubbleImage);
}

}
