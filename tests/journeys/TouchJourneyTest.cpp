// A press that leaves a control is no tap: a person who presses a control, slides off it and lets
// go outside it has changed their mind, and the control must not act. One walk through the app
// visits every kind of control that acts on the release: each is pressed and left twice (a slip
// from just inside its edge to just over it, and a slide from its middle to well away), nothing may
// happen, and then a tap where the slip pressed must act (so that point is the control's, not
// something lying over it), which also takes the walk to the next control. The YouTube form's empty
// part is pressed and left the same way. The gallery's rows and buttons are in the gallery's
// journeys. Controls that act at the touch-down by design (the gallery button, the kitchen buttons,
// the share menu's rows, the gallery's tabs, votes and close button, the close buttons of the grid,
// the about screen and the news splash, the about screen's row of buttons, the page control) and the
// parrot itself (its own touch tracking) are not in the walk.
#include "appconfig/VorbexAboutViewController.h"
#include "journeys/AppJourney.h"
#include "platform/net/Reachability.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/screens/VXAppsGridItemView.h"
#include "promo/screens/VXAppsGridRowCell.h"
#include "promo/screens/VXAppsGridViewController.h"
#include "promo/util/VXResources.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/ChirrixViewController.h"
#include "scene/ReachabilityObserver.h"
#include "scene/RecordButton.h"
#include "scene/ScenePromotionScreens.h"
#include "scene/ShareMenuHost.h"
#include "sharing/Preshare.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareTextField.h"
#include "sharing/YouTubeUpload.h"
#include "support/FakeYouTubeServer.h"
#include "timeline/AnimRecording.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace zolto;
using namespace zolto::test;
using platform::AlertView;
using platform::ModalPresenter;

namespace {

ScenePromotionScreens& screensOf(AppJourney& app)
{
    return app.scene()->promotionScreens();
}

VXAppsGridViewController* gridOf(AppJourney& app)
{
    return qobject_cast<VXAppsGridViewController*>(screensOf(app).gridViewController());
}

VXAppsGridItemView* tileOf(AppJourney& app, int index)
{
    VXAppsGridTableViewController* page = gridOf(app) ? gridOf(app)->pageAt(0) : nullptr;
    VXAppsGridRowCell* row = page ? page->cellForRow(index / 3) : nullptr;
    return row ? row->itemViews()[std::size_t(index % 3)] : nullptr;
}

platform::MailComposeView* composeView(AppJourney& app)
{
    for (auto* view : app.user().root()->findChildren<platform::MailComposeView*>())
        if (view->isVisible() && ModalPresenter::isPresented(view))
            return view;
    return nullptr;
}

AlertView* frontAlert()
{
    const QList<AlertView*> alerts = AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

// One control of the walk: where it is, what the person would see had it acted, and how the walk
// goes on after the tap that made it act.
struct Control {
    const char* name;
    // The control's widget; its area on the screen for a control that is only a part of a widget.
    std::function<const QWidget*()> widget;
    std::function<std::optional<QRectF>()> area;
    std::function<bool()> acted;
    std::function<::testing::AssertionResult()> then;
};

// The two ways of leaving: a slip from just inside the edge to just over it, and a slide from the
// middle to well away.
struct Leave {
    const char* name;
    double distance;
    double inset;
};
constexpr Leave kSlip { "a slip over the edge", 4, 3 };
constexpr Leave kSlide { "a slide away", 40, 0 };

// Where the control is on the screen, in points, when the person can see it.
::testing::AssertionResult findArea(UserJourney& user, const Control& control, QRectF& area)
{
    if (control.widget) {
        auto seen = user.canSee(control.widget());
        if (!seen)
            return seen;
        area = user.areaOf(control.widget());
        return ::testing::AssertionSuccess();
    }
    const std::optional<QRectF> shown = control.area();
    if (!shown)
        return ::testing::AssertionFailure() << "not on screen";
    area = *shown;
    return ::testing::AssertionSuccess();
}

class TouchJourney : public ::testing::TestWithParam<JourneyScreen> { };

}

TEST_P(TouchJourney, APressThatLeavesAControlIsNoTap)
{
    AppJourney app(GetParam());
    app.setSetting("MakerWebSiteUrl", "https://maker.example/apps");
    app.setSetting("MailLauncher", "/bin/true");
    ASSERT_TRUE(PromoTestEnvironment::leaveDayOldGridCache());
    QFile gridPicture(VXResources::imagePath("grid-button.png"));
    ASSERT_TRUE(gridPicture.open(QIODevice::ReadOnly));
    app.server.setPicture("/buttons/grid60.png", gridPicture.readAll());
    app.server.setGridAnswer(app.server.appsGridAnswer(12));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ScenePromotionScreens& screens = screensOf(app);
    ASSERT_TRUE(user.waitUntil([&] { return screens.gridButton() && user.canSee(screens.gridButton()); }, 10000)) << "no grid button";

    auto settled = [&]() -> ::testing::AssertionResult { return app.waitForTransitions(); };
    auto opened = [&] { return !app.env.opened.empty(); };
    auto forgetOpened = [&] {
        app.env.opened.clear();
        return settled();
    };
    const Control walk[] = {
        { "the about button", [&] { return screens.aboutButton(); }, {},
            [&] { return screens.vorbexAboutViewController() != nullptr; }, settled },
        { "the about page's web-site link", {},
            [&]() -> std::optional<QRectF> {
                VorbexAboutViewController* about = screens.vorbexAboutViewController();
                return about ? user.linkArea(about->webView(), "web site") : std::nullopt;
            },
            opened,
            [&]() -> ::testing::AssertionResult {
                app.env.opened.clear();
                if (auto closed = user.tap(screens.vorbexAboutViewController()->closeButton()); !closed)
                    return closed << " (the about screen's close button)";
                return settled();
            } },
        { "the grid button", [&] { return screens.gridButton(); }, {}, [&] { return gridOf(app) != nullptr; }, settled },
        { "a tile's tell-a-friend badge", [&] { return tileOf(app, 0) ? tileOf(app, 0)->giftButton() : nullptr; }, {},
            [&] { return composeView(app) != nullptr; }, settled },
        { "the mail's Send", [&] { return composeView(app) ? composeView(app)->sendButton() : nullptr; }, {},
            [&] { return frontAlert() != nullptr; }, {} },
        { "the alert's button", [&] { return frontAlert() ? frontAlert()->buttonAt(0) : nullptr; }, {},
            [&] { return frontAlert() == nullptr; }, settled },
        { "a tile", [&] { return tileOf(app, 4) ? tileOf(app, 4)->iconButton() : nullptr; }, {}, opened, forgetOpened },
        { "the record button", [&] { return app.scene()->recordVideoButton(); }, {},
            [&] { return AnimRecording::sharedRecording().isRecording(); }, {} },
    };

    for (const Control& control : walk) {
        SCOPED_TRACE(control.name);
        for (const Leave& how : { kSlip, kSlide }) {
            SCOPED_TRACE(how.name);
            QRectF area;
            ASSERT_TRUE(findArea(user, control, area));
            ASSERT_TRUE(user.pressAndSlideOff(area, how.distance, how.inset));
            // Whatever the release set going would be under way by now.
            user.wait(250);
            EXPECT_FALSE(control.acted()) << "a release outside acted";
            if (control.acted())
                return;
        }
        // A tap where the slip pressed acts: that point is the control's.
        QRectF area;
        ASSERT_TRUE(findArea(user, control, area));
        user.tapAt(user.insideEdge(area, kSlip.inset));
        ASSERT_TRUE(user.waitUntil(control.acted, 3000)) << "a tap " << kSlip.inset << " points inside its edge did not act";
        if (control.then) {
            ASSERT_TRUE(control.then());
        }
    }
    // The record button's tap started a recording; the second tap ends it in the share menu.
    ASSERT_TRUE(user.tap(app.scene()->recordVideoButton()));
    EXPECT_TRUE(user.waitUntil([&] { return app.shareMenu() != nullptr; }, 5000));
}

// The YouTube form hides the keyboard when its empty part is tapped; pressed there and let go
// outside the form (a tablet shows the form as a sheet with room around it), it leaves the field
// being typed in as it was.
class TouchFormJourney : public ::testing::TestWithParam<JourneyScreen> {
protected:
    void SetUp() override { platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>()); }
    void TearDown() override { platform::CredentialStore::setShared(nullptr); }
};

TEST_P(TouchFormJourney, APressThatLeavesTheYouTubeFormKeepsTheFieldBeingTyped)
{
    AppJourney app(GetParam());
    FakeYouTubeServer youtube;
    app.setSetting("YOUTUBELOGINURL", youtube.loginUrl());
    app.setSetting("YOUTUBEUPLOADFEEDURL", youtube.uploadFeedPattern());
    ASSERT_TRUE(app.launch());
    app.delegate().reachObserver()->internetReach()->setStatusOverride(platform::Reachability::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(app.recordAndOpenShareMenu(800));
    UserJourney& user = app.user();
    ASSERT_TRUE(user.tap(app.shareMenu()->button(Preshare::PreshareButtonTag::ShareYoutube)));
    auto form = [&]() -> YouTubeUpload* {
        ShareMainView* screen = app.scene()->shareMenuHost().shareMainView();
        return screen ? screen->youTubeUpload() : nullptr;
    };
    ASSERT_TRUE(user.waitUntil([&] { return form() && user.canSee(form()->titleView()); }, 60000)) << "no YouTube form";
    ASSERT_TRUE(user.tap(form()->titleView()));
    ASSERT_TRUE(form()->titleView()->hasFocus());

    const QRectF area = user.areaOf(form());
    for (const Leave& how : { kSlip, kSlide }) {
        SCOPED_TRACE(how.name);
        ASSERT_TRUE(user.pressAndSlideOff(area, how.distance, how.inset));
        user.wait(100);
        EXPECT_TRUE(form()->titleView()->hasFocus()) << "a release outside the form hid the keyboard";
    }
    // Where the slip pressed is the form's empty part: a tap there hides the keyboard.
    user.tapAt(user.insideEdge(area, kSlip.inset));
    EXPECT_FALSE(form()->titleView()->hasFocus());
    EXPECT_TRUE(user.canSee(form()->titleView())) << "the form stays";
}

static std::vector<JourneyScreen> tabletScreens()
{
    std::vector<JourneyScreen> tablets;
    for (const JourneyScreen& s : allJourneyScreens())
        if (s.tablet())
            tablets.push_back(s);
    return tablets;
}

INSTANTIATE_TEST_SUITE_P(Tablets, TouchFormJourney, ::testing::ValuesIn(tabletScreens()), journeyScreenTestName);

INSTANTIATE_TEST_SUITE_P(Screens, TouchJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
