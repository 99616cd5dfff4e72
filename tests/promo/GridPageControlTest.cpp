// The apps grid's page control (dot window, arrows, page number), its digit pictures, and the paging
// scroll view the grid's pages sit in.

#include "WidgetShots.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PagingScrollView.h"
#include "promo/screens/VXCustomNumbers.h"
#include "promo/screens/VXPageControl.h"
#include "support/ManualRunLoop.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace zolto::test {
namespace {

using platform::DeviceProfile;

// Records each page tap and counts back and forward presses.
struct Taps : VXPageControl::Delegate {
    void buttonPage(int page) override { pages.push_back(page); }
    void buttonBack() override { ++back; }
    void buttonForward() override { ++forward; }
    std::vector<int> pages;
    int back = 0, forward = 0;
};

// There are at most 11 dots. Up to 11 pages, the selected dot equals the page. With more pages,
// the window keeps the selected dot at index 5 until the window reaches the last page. For 20
// pages: page 7 gives dot 5, page 15 gives 15 - (20 - 11) = 6, and page 19 gives 10. For 30 pages,
// page 25 gives 25 - 19 = 6.
TEST(GridPageControlTest, DotWindowFollowsThePageAndCentresTheSelectedDot)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    struct Case {
        int pages, page, dot;
    };
    const Case cases[] = {
        { 1, 0, 0 }, { 5, 0, 0 }, { 5, 4, 4 }, { 10, 9, 9 }, { 11, 8, 8 }, { 11, 5, 5 }, { 20, 0, 0 }, { 20, 7, 5 },
        { 20, 14, 5 }, { 20, 15, 6 }, { 20, 19, 10 }, { 30, 0, 0 }, { 30, 4, 4 }, { 30, 5, 5 }, { 30, 17, 5 },
        { 30, 24, 5 }, { 30, 25, 6 }, { 30, 29, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, page " << c.page);
        VXPageControl control(c.pages, false);
        EXPECT_EQ(int(control.dotsArray().size()), std::min(c.pages, 11));
        control.setPageNumber(c.page);
        EXPECT_EQ(control.currentPage(), c.page);
        EXPECT_EQ(control.selectedDot(), c.dot);
        // The back arrow hides only on page 0 and the forward arrow only on the last page.
        EXPECT_EQ(control.btnBack()->isHidden(), c.page == 0);
        EXPECT_EQ(control.btnForward()->isHidden(), c.page + 1 >= c.pages);
        // One full dot, the others blank.
        int full = 0;
        // Counts the dots whose normal background shares the selected dot's cache key. Exactly one
        // means the full picture sits on one dot only and every other dot uses a different
        // picture.
        for (const auto& dot : control.dotsArray())
            full += dot->backgroundImage(platform::Button::State::Normal).cacheKey()
                == control.dotsArray()[std::size_t(c.dot)]->backgroundImage(platform::Button::State::Normal).cacheKey();
        EXPECT_EQ(full, 1);
        // The number sits centred over its dot.
        const QRect dot = control.dotsArray()[std::size_t(c.dot)]->geometry();
        const QRect number = control.pageNumberView()->geometry();
        // 6.5 is half the phone dot width of 13 (see GeometryPerDevice). The number's centre may
        // be off from the dot's centre by at most one point.
        EXPECT_LE(std::abs((number.x() + number.width() / 2.0) - (dot.x() + 6.5)), 1.0);
        EXPECT_FALSE(control.pageNumberView()->image().isNull());
    }
}

// A new control shows no page (-1). After page 2, setting 2 again, or -1, 4 or 100 on four pages,
// changes neither the page nor the number picture, as imageChangeCount shows.
TEST(GridPageControlTest, OutOfRangeOrCurrentPagesChangeNothingAndCirclePagingWraps)
{
    DeviceProfileScope phone(DeviceProfile::Phone);
    VXPageControl control(4, false);
    EXPECT_EQ(control.currentPage(), -1);
    control.setPageNumber(2);
    const qint64 shown = control.pageNumberView()->imageChangeCount();
    for (int page : { 2, -1, 4, 100 }) {
        control.setPageNumber(page);
        EXPECT_EQ(control.currentPage(), 2);
    }
    EXPECT_EQ(control.pageNumberView()->imageChangeCount(), shown);

    // With circle paging on four pages, 4 wraps to 0 and -1 wraps to 3.
    control.setEnableCirclePaging(true);
    control.setPageNumber(4);
    EXPECT_EQ(control.currentPage(), 0);
    control.setPageNumber(-1);
    EXPECT_EQ(control.currentPage(), 3);
}

// On a tablet with 10 pages the dots take taps. With 11 pages the dots let mouse events through
// and changePage reports nothing. In both cases each arrow press reaches the delegate once.
TEST(GridPageControlTest, DotsTakeTapsOnlyUpToTenPagesAndArrowsAlwaysReport)
{
    DeviceProfileScope tablet(DeviceProfile::Tablet);
    for (int pages : { 10, 11 }) {
        VXPageControl control(pages, false);
        Taps taps;
        control.setDelegate(&taps);
        control.setPageNumber(3);
        const bool disabled = pages > 10;
        EXPECT_EQ(control.isDotNavigationDisabled(), disabled);
        EXPECT_EQ(control.dotsArray()[7]->testAttribute(Qt::WA_TransparentForMouseEvents), disabled);
        // changePage stands for a tap on dot 7. The delegate hears page 7, but the control stays
        // on page 3 until it is told otherwise.
        control.changePage(7);
        emit control.btnBack()->pressed();
        emit control.btnForward()->pressed();
        EXPECT_EQ(taps.pages, disabled ? std::vector<int> {} : std::vector<int> { 7 });
        EXPECT_EQ(taps.back, 1);
        EXPECT_EQ(taps.forward, 1);
        // The control never moves by itself.
        EXPECT_EQ(control.currentPage(), 3);
    }
}

// Five dots in every case. Tablet dots are 19 wide in a row that spans 150, starting at (540 -
// 150) / 2 = 195. Phone dots are 13 wide in a row of 90, placed 3 points right of centre: (280 -
// 90) / 2 + 3 = 98 in portrait and 198 in the 480-wide landscape frame.
TEST(GridPageControlTest, GeometryPerDevice)
{
    struct Case {
        DeviceProfile profile;
        bool landscape;
        QRect frame;
        int firstDotX, dotY, dotSize;
    };
    // Five dots each.
    const Case cases[] = {
        { DeviceProfile::Tablet, false, QRect(0, 0, 540, 94), (540 - 150) / 2, 56, 19 },
        { DeviceProfile::Phone, false, QRect(0, 0, 280, 45), (280 - 90) / 2 + 3, 28, 13 },
        { DeviceProfile::Phone, true, QRect(0, 0, 480, 45), (480 - 90) / 2 + 3, 28, 13 },
    };
    for (const Case& c : cases) {
        DeviceProfileScope profile(c.profile);
        VXPageControl control(5, c.landscape);
        EXPECT_EQ(control.geometry(), c.frame);
        EXPECT_EQ(control.dotsArray()[0]->geometry(), QRect(c.firstDotX, c.dotY, c.dotSize, c.dotSize));
        EXPECT_FALSE(control.btnBack()->image(platform::Button::State::Normal).isNull());
    }
}

// A number's picture is its digits drawn overlapping, so width = digits × digit width − (digits −
// 1) × overlap. On a phone, 42 is 2 × 18 − 9 = 27 wide and 28 high. On a tablet it is 2 × 36 − 17
// = 55 wide and 56 high.
TEST(GridPageControlTest, DigitPicturesForEveryPageNumber)
{
    for (auto [profile, digitWidth, overlap, height] : { std::tuple { DeviceProfile::Phone, 18, 9, 28 },
             std::tuple { DeviceProfile::Tablet, 36, 17, 56 } }) {
        DeviceProfileScope scope(profile);
        VXCustomNumbers numbers;
        EXPECT_TRUE(numbers.isRetina());
        QSet<qint64> seen;
        for (int v = 0; v <= 99; ++v) {
            SCOPED_TRACE(v);
            const QImage image = numbers.getImageForNumber(v);
            ASSERT_FALSE(image.isNull());
            const int digits = v < 10 ? 1 : 2;
            const QSizeF size = platform::ImageLoader::pointSize(image);
            EXPECT_EQ(size, QSizeF(digits * digitWidth - (digits - 1) * overlap, height));
            // Drawn once, then served from the cache.
            EXPECT_EQ(numbers.getImageForNumber(v).cacheKey(), image.cacheKey());
            seen.insert(image.cacheKey());
        }
        // All 100 numbers got distinct cache keys, so no two share a picture.
        EXPECT_EQ(seen.size(), 100);
        // The ten digits are ten different pictures with something drawn in each.
        QSet<QByteArray> digitsSeen;
        for (const QImage& digit : numbers.imagesArray()) {
            // Every digit is converted to one format before its bytes go into the set, so two
            // identical pictures would collapse into one entry.
            const QImage argb = digit.convertToFormat(QImage::Format_ARGB32);
            digitsSeen.insert(QByteArray(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes()));
            int opaque = 0;
            for (int y = 0; y < argb.height(); ++y)
                for (int x = 0; x < argb.width(); ++x)
                    opaque += qAlpha(argb.pixel(x, y)) > 128;
            // More than one pixel in twenty must be over half opaque, so a blank picture fails.
            EXPECT_GT(opaque, argb.width() * argb.height() / 20);
        }
        EXPECT_EQ(digitsSeen.size(), 10);
        // Numbers below 0 or above 1000000 have no picture. 1000000 itself has seven digits: 7 ×
        // 18 − 6 × 9 = 72 points wide on a phone.
        EXPECT_TRUE(numbers.getImageForNumber(-1).isNull());
        EXPECT_TRUE(numbers.getImageForNumber(1000001).isNull());
        EXPECT_EQ(platform::ImageLoader::pointSize(numbers.getImageForNumber(1000000)).width(), 7 * digitWidth - 6 * overlap);
    }
}

// Page 17 of 30 puts the selected dot in the middle of a sliding window. The control is a child of
// back and is deleted with it, and back adds 20 points of margin above and below.
TEST(GridPageControlTest, Screenshots)
{
    for (auto [profile, name] : { std::pair { DeviceProfile::Phone, "grid-page-control-phone" },
             std::pair { DeviceProfile::Tablet, "grid-page-control-tablet" } }) {
        DeviceProfileScope scope(profile);
        QWidget back;
        back.setAutoFillBackground(true);
        back.setStyleSheet("background: #1e568c");
        auto* control = new VXPageControl(30, false, &back);
        control->move(0, 20);
        control->setPageNumber(17);
        back.resize(control->width(), control->height() + 40);
        EXPECT_TRUE(saveShots(back, name));
    }
}

// ---- Paging scroll view ----

struct ScrollLog : platform::PagingScrollView::Delegate {
    // Logs the start and end events by name. Scroll callbacks are only counted, since each change
    // of offset makes one.
    void scrollViewDidScroll(platform::PagingScrollView*) override { ++scrolls; }
    void scrollViewWillBeginDragging(platform::PagingScrollView*) override { events << "willBeginDragging"; }
    void scrollViewDidEndDragging(platform::PagingScrollView*, bool decelerate) override
    {
        events << (decelerate ? "didEndDragging+decelerate" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(platform::PagingScrollView*) override { events << "didEndDecelerating"; }
    void scrollViewDidEndScrollingAnimation(platform::PagingScrollView*) override { events << "didEndScrollingAnimation"; }
    int scrolls = 0;
    QStringList events;
};

class PagingScrollViewTest : public ::testing::Test {
protected:
    // A 200 × 100 view with paging on and content five pages (1000) wide. A button on the content
    // view at (20, 20) shows whether drags and taps reach it.
    PagingScrollViewTest()
    {
        view.resize(200, 100);
        view.setPagingEnabled(true);
        view.setContentSize(QSize(5 * 200, 100));
        view.setDelegate(&log);
        button = new QPushButton("tap", view.contentView());
        button->setGeometry(20, 20, 100, 50);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }

    void send(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        // A move event carries no button of its own but keeps the held buttons. The global
        // position is mapped from target, so target and view agree on where the pointer is.
        QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    // A drag that starts on target, from x0 to x1 of the scroll view, in steps dt seconds apart. The
    // pointer's place in target moves as target moves with the content.
    void drag(QWidget* target, double x0, double x1, int steps, double dt)
    {
        // The point is recomputed on each step because target moves with the content, so the same
        // view x maps to a new local point.
        auto local = [&](double x) { return QPointF(target->mapFrom(&view, QPoint(int(x), 40))); };
        send(target, QEvent::MouseButtonPress, local(x0), Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            // The manual clock advances before each move, so the view sees the elapsed time and
            // can derive the drag speed.
            time.clock.advance(dt);
            send(target, QEvent::MouseMove, local(x0 + (x1 - x0) * i / steps), Qt::LeftButton);
        }
        send(target, QEvent::MouseButtonRelease, local(x1), Qt::NoButton);
    }

    ManualTime time;
    platform::PagingScrollView view;
    ScrollLog log;
    QPushButton* button = nullptr;
    int clicks = 0;
};

TEST_F(PagingScrollViewTest, ASlowDragPastHalfAPageSettlesOnTheNextPageWithoutClickingTheButton)
{
    // 110 to -10 is 120 points in 12 steps of 0.2 s, about 50 points a second, which is a slow
    // drag. The content follows to 120, more than half of the 200-point page, so it decelerates
    // onto the next page at 200 within a second of the loop. The button under the pointer is
    // neither clicked nor left pressed.
    drag(button, 110, -10, 12, 0.2);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(view.contentOffset(), QPointF(120, 0));
    EXPECT_TRUE(view.isDecelerating());
    time.loop.advance(1.0);
    EXPECT_EQ(view.contentOffset(), QPointF(200, 0));
    EXPECT_FALSE(view.isDecelerating());
    EXPECT_EQ(log.events, QStringList({ "willBeginDragging", "didEndDragging+decelerate", "didEndDecelerating" }));
}

TEST_F(PagingScrollViewTest, AShortDragReturnsAndAQuickOneFlingsOnePage)
{
    // 40 points over 0.8 s falls back to 0. The same 40 points over 0.04 s flings to the next page
    // at 200.
    drag(&view, 150, 110, 4, 0.2);
    time.loop.advance(1.0);
    EXPECT_EQ(view.contentOffset(), QPointF(0, 0));
    drag(&view, 150, 110, 4, 0.01);
    time.loop.advance(1.0);
    EXPECT_EQ(view.contentOffset(), QPointF(200, 0));
    // A fling never skips pages, and the content stops at its ends.
    drag(&view, 190, 10, 3, 0.01);
    // A fast 180-point drag from 200 reaches only 400, one page on. At 800, the last page of
    // 1000-wide content, a further fling stays at 800.
    time.loop.advance(1.0);
    EXPECT_EQ(view.contentOffset(), QPointF(400, 0));
    view.setContentOffset(QPointF(800, 0));
    drag(&view, 150, 10, 3, 0.01);
    time.loop.advance(1.0);
    EXPECT_EQ(view.contentOffset(), QPointF(800, 0));
}

TEST_F(PagingScrollViewTest, ATapStillClicksAndProgrammaticMovesReportTheirEnd)
{
    // A press and a release 3 points apart still count as a tap: the button clicks and no dragging
    // is reported.
    send(button, QEvent::MouseButtonPress, QPointF(30, 20), Qt::LeftButton);
    send(button, QEvent::MouseMove, QPointF(33, 22), Qt::LeftButton);
    send(button, QEvent::MouseButtonRelease, QPointF(33, 22), Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.events.isEmpty());

    // An animated move to 600 is somewhere between 0 and 600 after 0.1 s and finished after 0.6 s,
    // and it reports its end once.
    view.scrollRectToVisible(QRectF(600, 0, 200, 100), true);
    EXPECT_TRUE(view.isAnimating());
    time.loop.advance(0.1);
    EXPECT_GT(view.contentOffset().x(), 0);
    EXPECT_LT(view.contentOffset().x(), 600);
    time.loop.advance(0.5);
    EXPECT_EQ(view.contentOffset(), QPointF(600, 0));
    EXPECT_EQ(log.events, QStringList({ "didEndScrollingAnimation" }));

    // A move without animation reports nothing, so the log keeps its single event.
    view.setContentOffset(QPointF(0, 0), false);
    EXPECT_EQ(view.contentOffset(), QPointF(0, 0));
    EXPECT_EQ(log.events.size(), 1);

    // With immediate animations the move ends at once and still reports its end. The switch is
    // static, so it is turned off again right away.
    platform::PagingScrollView::setAnimationsImmediate(true);
    view.scrollRectToVisible(QRectF(200, 0, 200, 100), true);
    platform::PagingScrollView::setAnimationsImmediate(false);
    EXPECT_EQ(view.contentOffset(), QPointF(200, 0));
    EXPECT_EQ(log.events.last(), "didEndScrollingAnimation");
    // The button sits at content x 20, minus the offset of 200, which gives -180.
    EXPECT_EQ(button->mapTo(&view, QPoint(0, 0)), QPoint(-180, 20));
}

}
}
