// The reward bubble and its number pictures on phone and tablet: where the rewards go for one and
// three rewards, the "+n" and "-n" pictures cut from the strip, auto-hide and closing.
#include "promo/PromoTestEnvironment.h"
#include "promo/rewards/RewardFixtures.h"
#include "promo/WidgetShots.h"
#include "platform/ui/ImageView.h"
#include "promo/rewards/BubblePickerNumbers.h"
#include "promo/rewards/CustomNumbers.h"
#include "promo/rewards/RewardAchivementBubble.h"
#include "promo/rewards/RewardsBubbleManager.h"
#include "support/ManualRunLoop.h"

#include <QTest>
#include <gtest/gtest.h>

#include <limits>

using namespace zolto;
using namespace zolto::test;

namespace {

// Finds the i-th reward icon by object name, counting from 1. It returns null when the bubble has
// fewer rewards.
QAbstractButton* icon(QWidget& bubble, int i)
{
    return bubble.findChild<QAbstractButton*>(QStringLiteral("rewardIcon%1").arg(i));
}

// Finds the i-th amount picture by object name, counting from 1, in the same way as icon.
platform::ImageView* amount(QWidget& bubble, int i)
{
    return bubble.findChild<platform::ImageView*>(QStringLiteral("rewardAmount%1").arg(i));
}

// The pixels of a in the columns [from, to) equal b's columns [bFrom, ...).
bool sameColumns(const QImage& a, int from, int to, const QImage& b, int bFrom)
{
    // Both images are converted to one format so pixel values compare alike. Rows are compared up
    // to the smaller height, and column x of a is matched with column x - from + bFrom of b.
    const QImage ca = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage cb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int x = from; x < to; ++x)
        for (int y = 0; y < std::min(ca.height(), cb.height()); ++y)
            if (ca.pixel(x, y) != cb.pixel(x - from + bFrom, y))
                return false;
    return true;
}

class RewardBubbleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Item images are read from a folder inside the test home, and TearDown clears the path
        // again.
        TestCatalogue::imageFolder = env.home.filePath("items");
        PurchasePacks::setSharedPurchasePacks(PurchasePacks::create<TestCatalogue>());
    }
    void TearDown() override
    {
        PurchasePacks::setSharedPurchasePacks(nullptr);
        TestCatalogue::imageFolder.clear();
    }

    PromoTestEnvironment env;
    ManualTime time;
};

TEST_F(RewardBubbleTest, SpreadsTheRewardsEvenlyAcrossThePhoneBubble)
{
    DeviceProfileScope phone(platform::DeviceProfile::Phone);
    drawItemImages(TestCatalogue::imageFolder, 48);
    // Centres are multiples of the spacing. One reward sits at 134, and three sit at 67, 134 and
    // 201.
    EXPECT_EQ(RewardAchivementBubble::rewardSpacing(1), 134);
    EXPECT_EQ(RewardAchivementBubble::rewardSpacing(3), 67);

    QWidget screen;
    screen.resize(320, 480);
    {
        auto* bubble = new RewardAchivementBubble(nullptr, &screen);
        EXPECT_EQ(bubble->size(), QSize(267, 140));
        bubble->showRewards({ { "seeds", 5 } });
        ASSERT_NE(icon(*bubble, 1), nullptr);
        // One 48-point icon centred on 134 at top 40, so its left edge is 134 - 24 = 110.
        EXPECT_EQ(icon(*bubble, 1)->geometry(), QRect(134 - 24, 40, 48, 48));
        auto* number = amount(*bubble, 1);
        ASSERT_NE(number, nullptr);
        // The amount picture starts right under the icon (40 + 48 = 88) and is centred on 134 less
        // 5 points.
        EXPECT_EQ(number->y(), 88);
        EXPECT_EQ(number->x(), int(134 - number->width() / 2.0 - 5));
        // Closed so the three-reward bubble that follows is the only one left open.
        bubble->closeRewardsBuble();
    }
    auto* bubble = new RewardAchivementBubble(nullptr, &screen);
    bubble->setShowFreeLabel(true);
    bubble->showRewards({ { "seeds", 5 }, { "crackers", -2 }, { "cherries", 120 } });
    bubble->move(26, 150);
    const int centres[] = { 67, 134, 201 };
    for (int i = 1; i <= 3; ++i) {
        ASSERT_NE(icon(*bubble, i), nullptr) << i;
        // QRect::center rounds down for an even width. A 48-wide icon at left 43 has right 90 and
        // center().x() 66, so adding 1 gives 67.
        EXPECT_EQ(icon(*bubble, i)->geometry().center().x() + 1, centres[i - 1]) << i;
    }
    auto* free = bubble->findChild<platform::ImageView*>("rewardFree");
    ASSERT_NE(free, nullptr);
    // The free label is 90 by 32 and centred on 133.5, half of 267, so its left edge is int(88.5)
    // = 88.
    EXPECT_EQ(free->geometry(), QRect(int(133.5 - 45), 10, 90, 32));
    EXPECT_TRUE(saveShots(screen, "reward-bubble-phone"));
}

TEST_F(RewardBubbleTest, TheTabletBubbleUsesItsOwnSizes)
{
    DeviceProfileScope tablet(platform::DeviceProfile::Tablet);
    drawItemImages(TestCatalogue::imageFolder, 96);
    // On tablet every size doubles: spacing 267 for one reward in a 534 by 280 bubble.
    EXPECT_EQ(RewardAchivementBubble::rewardSpacing(1), 267);
    QWidget screen;
    screen.resize(768, 1024);
    auto* bubble = new RewardAchivementBubble(nullptr, &screen);
    EXPECT_EQ(bubble->size(), QSize(534, 280));
    bubble->setShowFreeLabel(true);
    bubble->showRewards({ { "seeds", 15 }, { "cherries", 3 } });
    bubble->move(117, 300);
    // Two rewards centre on 178 and 356 with 96-point icons at top 80. Amount pictures move 10
    // points left instead of 5.
    EXPECT_EQ(icon(*bubble, 1)->geometry(), QRect(178 - 48, 80, 96, 96));
    EXPECT_EQ(icon(*bubble, 2)->geometry(), QRect(356 - 48, 80, 96, 96));
    EXPECT_EQ(amount(*bubble, 2)->x(), int(356 - amount(*bubble, 2)->width() / 2.0 - 10));
    EXPECT_EQ(bubble->findChild<platform::ImageView*>("rewardFree")->geometry(), QRect(267 - 90, 20, 180, 64));
    EXPECT_TRUE(saveShots(screen, "reward-bubble-tablet"));
}

TEST_F(RewardBubbleTest, BubblesHideAfterTenSecondsUnlessTheManagerHoldsThem)
{
    DeviceProfileScope phone(platform::DeviceProfile::Phone);
    TestScreen parent;
    QWidget screen;
    QPointer<RewardAchivementBubble> first = new RewardAchivementBubble(&parent, &screen);
    QPointer<RewardAchivementBubble> second = new RewardAchivementBubble(&parent, &screen);
    first->showRewards({ { "seeds", 1 } });
    // The second bubble is shown 4 s after the first on the clock.
    time.clock.advance(4);
    second->showRewards({ { "seeds", 2 } });
    auto& manager = RewardsBubbleManager::sharedManager();
    EXPECT_EQ(manager.count(), 2);

    // While auto-hide is cancelled, 30 s of loop time closes nothing.
    manager.cancelRewardsBubblesAutoHide();
    time.loop.advance(30);
    EXPECT_FALSE(first->isClosed());
    // After resuming, both bubbles close between 9.9 and 10.1 s, even the one shown 4 s later, so
    // their timers run from the resume.
    manager.resumeRewardsBubblesAutoHide();
    time.loop.advance(9.9);
    EXPECT_FALSE(first->isClosed());
    time.loop.advance(0.2);
    EXPECT_TRUE(first->isClosed());
    EXPECT_TRUE(second->isClosed());
    // The parent is told once per closed bubble, and the manager drops both.
    EXPECT_EQ(parent.hidden, 2);
    EXPECT_EQ(manager.count(), 0);
    // Closed bubbles are deleted later, so flushing deferred deletes is what nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // A touch on a reward picture closes the bubble at once.
    QPointer<RewardAchivementBubble> third = new RewardAchivementBubble(&parent, &screen);
    third->showRewards({ { "seeds", 1 } });
    // A press on the icon closes the bubble, unschedules its auto-hide and counts one hide.
    QTest::mousePress(icon(*third, 1), Qt::LeftButton);
    EXPECT_TRUE(third->isClosed());
    EXPECT_FALSE(third->isAutoHideScheduled());
    EXPECT_EQ(parent.hidden, 3);
    third->closeRewardsBuble();
    EXPECT_EQ(parent.hidden, 3) << "closed once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(third.isNull());
}

// One row per device profile, with sizes in points.
struct NumberCase {
    platform::DeviceProfile profile;
    int overlap;    // points two merged pictures share
    int digitWidth; // points
};

TEST_F(RewardBubbleTest, PlusAndMinusPicturesAreCutFromTheStrip)
{
    const NumberCase cases[] = {
        { platform::DeviceProfile::Phone, 8, 18 },
        { platform::DeviceProfile::PhoneRetina, 8, 18 },
        { platform::DeviceProfile::Tablet, 10, 36 },
    };
    for (const NumberCase& c : cases) {
        DeviceProfileScope scope(c.profile);
        BubblePickerNumbers numbers;
        const auto& cells = numbers.imagesArray();
        // The strip yields 15 cells, and none may be null.
        ASSERT_EQ(cells.size(), 15u);
        for (int k = 0; k < 15; ++k)
            ASSERT_FALSE(cells[std::size_t(k)].isNull()) << k;
        // Widths are divided by the device pixel ratio so the retina profile is checked in the
        // same point units.
        const double scale = cells[0].devicePixelRatio();
        EXPECT_EQ(numbers.isRetina(), c.profile == platform::DeviceProfile::PhoneRetina);
        // The Unused cell is 7/6 of a digit: 18 * 7 / 6 = 21 on phone, and 42 on tablet.
        EXPECT_EQ(cells[BubblePickerNumbers::Unused].width() / scale, c.digitWidth * 7 / 6);

        // -5: the minus sign, then the 5, overlapping.
        const QImage minusFive = numbers.getImageForNumberWithPlusPrefix(-5);
        ASSERT_FALSE(minusFive.isNull());
        // Two merged cells overlap by o, so the width is 2 * 18 - 8 = 28 on phone.
        EXPECT_EQ(minusFive.width() / scale, 2 * c.digitWidth - c.overlap);
        EXPECT_EQ(minusFive.height() / scale, numbers.imageHeight());
        // Columns before digitWidth - overlap show the sign cell alone, and columns from
        // digitWidth on show the 5 cell alone from its column overlap. On phone these are 10 and
        // 18, read from cell column 8, and the shared columns between them are not compared.
        const int join = int((c.digitWidth - c.overlap) * scale);
        EXPECT_TRUE(sameColumns(minusFive, 0, join, cells[BubblePickerNumbers::Minus], 0));
        EXPECT_TRUE(sameColumns(minusFive, int(c.digitWidth * scale), minusFive.width(), cells[5], int(c.overlap * scale)));
        // 0 is "+0".
        const QImage plusZero = numbers.getImageForNumberWithPlusPrefix(0);
        EXPECT_TRUE(sameColumns(plusZero, 0, join, cells[BubblePickerNumbers::Plus], 0));
        EXPECT_TRUE(sameColumns(plusZero, int(c.digitWidth * scale), plusZero.width(), cells[0], int(c.overlap * scale)));

        // n cells take n * w - (n - 1) * o. On phone, 120 takes 54 - 16 = 38 and 1000000 takes 7 *
        // 18 - 6 * 8 = 78. Above 1000000, or below 0, the result is null.
        EXPECT_EQ(numbers.getImageForNumber(120).width() / scale, 3 * c.digitWidth - 2 * c.overlap);
        EXPECT_EQ(numbers.getImageForNumber(1000000).width() / scale, 7 * c.digitWidth - 6 * c.overlap);
        EXPECT_TRUE(numbers.getImageForNumber(1000001).isNull());
        EXPECT_TRUE(numbers.getImageForNumber(-1).isNull());
        // Too large to draw: no picture at all rather than a lone sign.
        EXPECT_TRUE(numbers.getImageForNumberWithPlusPrefix(-1000001).isNull());
        // The extremes of int: no picture, and no overflow on the way (the smallest int has no
        // positive twin).
        EXPECT_EQ(numbers.getImageForNumberWithPlusPrefix(-1000000).width() / scale, 8 * c.digitWidth - 7 * c.overlap);
        // The smallest int, its successor and the largest int all give null pictures from both
        // sign forms.
        for (int extreme : { std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1,
                 std::numeric_limits<int>::max() }) {
            EXPECT_TRUE(numbers.getImageForNumberWithPlusPrefix(extreme).isNull()) << extreme;
            EXPECT_TRUE(numbers.getImageForNumberWithPlusPrefixAndDotDotDot(extreme).isNull()) << extreme;
        }
        // Five merged cells: 5 * 18 - 4 * 8 = 58 on phone.
        EXPECT_EQ(numbers.getImageForNumberWithPlusPrefixAndDotDotDot(7).width() / scale,
            5 * c.digitWidth - 4 * c.overlap);
        const QImage times = numbers.getImageForNumberWithX(3);
        // The times picture merges with spacing 4 instead of the overlap, giving 36 - 4 = 32 on
        // phone. A second call returns the cached image with the same cacheKey.
        EXPECT_EQ(times.width() / scale, 2 * c.digitWidth - 4) << "times merged with spacing 4";
        EXPECT_EQ(numbers.getImageForNumberWithX(3).cacheKey(), times.cacheKey());
        EXPECT_EQ(numbers.getImageForNumberWithPlus(3).width() / scale, 2 * c.digitWidth - c.overlap);
        EXPECT_FALSE(numbers.getImageForPlusSign().isNull());
    }
}

TEST_F(RewardBubbleTest, CustomNumbersUseTheirOwnStripAndCache)
{
    DeviceProfileScope phone(platform::DeviceProfile::Phone);
    CustomNumbers numbers("percents-forRaising.png", 18, 28, 50);
    EXPECT_EQ(numbers.imgHeight(), 28);
    const QImage eleven = numbers.getImageForNumber(11);
    // Two 18-wide digits overlapping by 9 give 27. Asking again returns the cached image.
    EXPECT_EQ(eleven.size(), QSize(27, 28)) << "two digits overlapping by 9";
    EXPECT_EQ(numbers.getImageForNumber(11).cacheKey(), eleven.cacheKey());
    // A single digit is one cell wide, so the width is 18.
    EXPECT_EQ(numbers.getImageForNumber(0).width(), 18);
    EXPECT_TRUE(numbers.getImageForNumber(1000001).isNull());
    // A strip file that cannot be found yields null pictures rather than an error.
    CustomNumbers missing("no-such-strip.png", 18, 28, 50);
    EXPECT_TRUE(missing.getImageForNumber(5).isNull());
}

}
