// The screens a person opens from the parrot's scene, used through the window: the apps grid (its
// tiles, close button, page control, dragging and the tell-a-friend badge) with its transitions,
// the about screen with its buttons and page links, the news splash's buttons, and every alert these
// screens and the scene show, answered by a click, by Return and by Escape.
#include "appconfig/VorbexAboutViewController.h"
#include "journeys/AppJourney.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/ScaledWindow.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/news/VXNews.h"
#include "promo/news/VXNewsViewController.h"
#include "promo/screens/VXAppsGridItemView.h"
#include "promo/screens/VXAppsGridRowCell.h"
#include "promo/screens/VXAppsGridViewController.h"
#include "promo/screens/VXShadowLabel.h"
#include "promo/util/VXResources.h"
#include "scene/AboutButtonRotation.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/ChirrixViewController.h"
#include "scene/RecordButton.h"
#include "scene/ScenePromotionScreens.h"
#include "sharing/Preshare.h"
#include "voice/AQRecorder.h"
#include "voice/SpeakHereController.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;
using platform::AlertView;
using platform::ModalPresenter;

namespace {

constexpr int kItemsPerPage = 9;

QByteArray bundlePicture(const QString& name)
{
    QFile file(VXResources::imagePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the server sends this launch: a grid (with its button picture and icons) and the settings
// in extra. A day-old cache makes the launch ask for it.
::testing::AssertionResult serveGrid(AppJourney& app, int count, const QJsonObject& extra = {})
{
    if (!PromoTestEnvironment::leaveDayOldGridCache())
        return ::testing::AssertionFailure() << "no grid cache could be left";
    app.server.setPicture("/buttons/grid60.png", bundlePicture("grid-button.png"));
    const QColor colours[] = { { 230, 90, 60 }, { 60, 160, 90 }, { 70, 110, 220 } };
    for (int k = 0; k < 3; ++k) {
        QImage icon(57, 57, QImage::Format_ARGB32);
        icon.fill(colours[k]);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon.save(&buffer, "PNG");
        app.server.setPicture(QStringLiteral("/icons/%1/icon57.png").arg(k).toStdString(), png);
    }
    app.server.setGridAnswer(app.server.appsGridAnswer(count, extra));
    return ::testing::AssertionSuccess();
}

ScenePromotionScreens& screensOf(AppJourney& app)
{
    return app.scene()->promotionScreens();
}

VXAppsGridViewController* gridOf(AppJourney& app)
{
    return qobject_cast<VXAppsGridViewController*>(screensOf(app).gridViewController());
}

// Every grid screen on the window, presented or going.
int gridScreensOnWindow(AppJourney& app)
{
    return int(app.user().root()->findChildren<VXAppsGridViewController*>().size());
}

::testing::AssertionResult gridButtonShows(AppJourney& app)
{
    ScenePromotionScreens& screens = screensOf(app);
    if (app.user().waitUntil([&] { return screens.gridButton() && app.user().canSee(screens.gridButton()); }, 10000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no grid button: " << app.user().canSee(screens.gridButton()).message();
}

// Taps the grid button and waits until the grid has come in.
::testing::AssertionResult openGrid(AppJourney& app)
{
    if (auto shows = gridButtonShows(app); !shows)
        return shows;
    if (auto tapped = app.user().tap(screensOf(app).gridButton()); !tapped)
        return tapped << " (the grid button)";
    if (!app.user().waitUntil([&] { return gridOf(app) && gridOf(app)->didAppear(); }, 3000))
        return ::testing::AssertionFailure() << "the grid did not open";
    return app.waitForTransitions();
}

// A launch with a grid of twelve apps, opened from its button; mail goes to a client that takes it.
::testing::AssertionResult launchIntoTheGrid(AppJourney& app)
{
    app.setSetting("MailLauncher", "/bin/true");
    if (auto served = serveGrid(app, 12); !served)
        return served;
    if (auto launched = app.launch(); !launched)
        return launched;
    return openGrid(app);
}

bool listening(AppJourney& app)
{
    ChirrixViewController* scene = app.scene();
    return !scene->animationsPaused() && scene->audioController() && scene->audioController()->recorder().IsRunning();
}

AlertView* frontAlert()
{
    const QList<AlertView*> alerts = AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

platform::MailComposeView* composeView(AppJourney& app)
{
    for (auto* view : app.user().root()->findChildren<platform::MailComposeView*>())
        if (view->isVisible() && ModalPresenter::isPresented(view))
            return view;
    return nullptr;
}

VXAppsGridItemView* tileOf(VXAppsGridViewController* grid, int page, int index)
{
    VXAppsGridTableViewController* p = grid ? grid->pageAt(page) : nullptr;
    VXAppsGridRowCell* row = p ? p->cellForRow(index / 3) : nullptr;
    return row ? row->itemViews()[std::size_t(index % 3)] : nullptr;
}

QStringList openedUrls(const AppJourney& app)
{
    QStringList urls;
    for (const QUrl& url : app.env.opened)
        urls << url.toString();
    return urls;
}

}

class ScreensJourney : public ::testing::TestWithParam<JourneyScreen> { };

// ---- Apps grid ----

// The grid comes in with its transition (dissolving on a phone, sliding up as a sheet on a tablet)
// over the paused scene; a tile opens its app's store page and the grid leaves the same way, and
// the parrot listens again.
TEST_P(ScreensJourney, AGridTileOpensItsStorePageAndClosesTheGrid)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGrid(app, 12));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ASSERT_TRUE(gridButtonShows(app));
    EXPECT_TRUE(app.saveScreenshot("grid-button"));
    ASSERT_TRUE(user.tap(screensOf(app).gridButton()));
    ASSERT_TRUE(user.waitUntil([&] { return gridOf(app) != nullptr; }, 3000));
    EXPECT_TRUE(app.transitionRunning()) << "the grid comes in with a transition";
    EXPECT_EQ(ModalPresenter::transitionOf(gridOf(app)),
        app.screen.tablet() ? ModalPresenter::Transition::CoverVertical : ModalPresenter::Transition::CrossDissolve);
    user.wait(120);
    EXPECT_TRUE(app.saveScreenshot("grid-coming-in"));
    ASSERT_TRUE(app.waitForTransitions());
    QPointer<VXAppsGridViewController> grid = gridOf(app);
    ASSERT_TRUE(grid);
    EXPECT_TRUE(app.scene()->animationsPaused());
    ASSERT_TRUE(user.waitUntil([&] { return !tileOf(grid, 0, 1)->iconButton()->image().isNull(); })) << "the server's icons";
    EXPECT_TRUE(user.seesText("Zolto's friends"));
    EXPECT_TRUE(app.saveScreenshot("grid"));

    VXAppsGridItemView* tile = tileOf(grid, 0, 4);
    ASSERT_TRUE(tile);
    const QString store = tile->gridItem()->appStoreURL();
    ASSERT_TRUE(user.tap(tile->iconButton()));
    EXPECT_EQ(openedUrls(app), QStringList { store });
    EXPECT_FALSE(grid && ModalPresenter::isPresented(grid)) << "the grid closes";
    EXPECT_EQ(screensOf(app).gridViewController(), nullptr);
    EXPECT_TRUE(app.transitionRunning()) << "and leaves with a transition";
    user.wait(100);
    EXPECT_TRUE(app.saveScreenshot("grid-leaving"));
    EXPECT_TRUE(user.waitUntil([&] { return listening(app); }, 3000)) << "the parrot listens again";
    ASSERT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(user.canSee(screensOf(app).gridButton()));
    EXPECT_TRUE(app.env.analytics->eventNames().contains("GridIconClicked"));
}

TEST_P(ScreensJourney, TheGridsCloseButtonClosesIt)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(launchIntoTheGrid(app));
    ASSERT_TRUE(app.user().tap(gridOf(app)->btnClose()));
    EXPECT_EQ(gridOf(app), nullptr);
    EXPECT_TRUE(app.env.opened.empty());
    EXPECT_TRUE(app.env.analytics->eventNames().contains("GridClose"));
    EXPECT_TRUE(app.user().waitUntil([&] { return listening(app); }, 3000));
    ASSERT_TRUE(app.waitForTransitions());
    EXPECT_EQ(gridScreensOnWindow(app), 0);
    EXPECT_TRUE(app.user().canSee(app.scene()->recordVideoButton()));
}

// A title too long for its tile stays readable and inside the tile: no white text in the last
// points before the tile's edge, which in the last column is the sheet's edge.
TEST_P(ScreensJourney, ALongTileTitleStaysInsideItsTile)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGrid(app, 12));
    QJsonObject answer = QJsonDocument::fromJson(app.server.appsGridAnswer(12)).object();
    QJsonArray groups = answer["appGroups"].toArray();
    QJsonObject group = groups[0].toObject();
    QJsonArray items = group["appGroupItems"].toArray();
    QJsonObject longOne = items[5].toObject();
    longOne["title"] = "A friend with an extraordinarily long application title";
    items[5] = longOne;
    group["appGroupItems"] = items;
    groups[0] = group;
    answer["appGroups"] = groups;
    app.server.setGridAnswer(QJsonDocument(answer).toJson());
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGrid(app));
    UserJourney& user = app.user();
    VXAppsGridItemView* tile = tileOf(gridOf(app), 0, 5);
    ASSERT_TRUE(tile);
    ASSERT_TRUE(user.waitUntil([&] { return tile->iconLabel()->text().startsWith("A friend"); }));
    EXPECT_TRUE(user.canSee(tile->iconButton()));
    EXPECT_GE(tile->iconLabel()->fittedFont().pixelSize(), app.screen.tablet() ? 10 : 8) << "shrunk too far";
    EXPECT_TRUE(app.saveScreenshot("grid-long-title"));

    // White text pixels near the tile's right and left edges, in the title's rows.
    const QImage shot = user.screenshotOf(tile);
    ASSERT_FALSE(shot.isNull());
    const double scale = double(shot.width()) / tile->width();
    const QRect title = tile->iconLabel()->geometry();
    const int edge = int(3 * scale);
    int white = 0;
    for (int y = int(title.top() * scale); y < int(title.bottom() * scale) && y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (x < edge || x >= shot.width() - edge) {
                const QColor c = shot.pixelColor(x, y);
                white += std::min({ c.red(), c.green(), c.blue() }) > 215;
            }
    EXPECT_EQ(white, 0) << "the title runs to the tile's edge";
}

// The arrows and dots move the pages, a drag moves them by a page, and after a quick short fling the
// arrows count on from the page it settled on.
TEST_P(ScreensJourney, ThePageControlAndADragMoveThePages)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGrid(app, 5 * kItemsPerPage));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openGrid(app));
    UserJourney& user = app.user();
    VXAppsGridViewController* grid = gridOf(app);
    VXPageControl* control = grid->pageControl();
    ASSERT_EQ(control->pages(), 5);
    auto settledOn = [&](int page) {
        return user.waitUntil([&] {
            return control->currentPage() == page && !grid->scrollView()->isAnimating() && !grid->scrollView()->isDecelerating()
                && grid->scrollView()->contentOffset().x() == page * grid->scrollView()->width();
        }, 3000);
    };
    EXPECT_FALSE(user.canSee(control->btnBack())) << "no way back from the first page";
    ASSERT_TRUE(user.tap(control->btnForward()));
    EXPECT_TRUE(settledOn(1)) << "forward arrow";
    EXPECT_TRUE(app.saveScreenshot("grid-page-2"));
    ASSERT_TRUE(user.tap(control->dotsArray()[3]));
    EXPECT_TRUE(settledOn(3)) << "a dot";
    ASSERT_TRUE(user.tap(control->btnBack()));
    EXPECT_TRUE(settledOn(2)) << "back arrow";

    // A slow drag across most of a page.
    const QRect pages(grid->scrollView()->mapTo(user.root(), QPoint(0, 0)), grid->scrollView()->size());
    const double y = pages.top() + pages.height() * 0.45;
    user.drag(QPointF(pages.right() - 10, y), QPointF(pages.left() + 10, y), 12);
    EXPECT_TRUE(settledOn(3)) << "a drag to the left";
    user.drag(QPointF(pages.left() + 10, y), QPointF(pages.right() - 10, y), 12);
    EXPECT_TRUE(settledOn(2)) << "a drag to the right";

    // A quick fling of a third of a page, then the forward arrow.
    user.pressAt(QPointF(pages.right() - 20, y));
    for (int i = 1; i <= 4; ++i)
        user.moveTo(QPointF(pages.right() - 20 - pages.width() / 3.0 * i / 4, y));
    user.releaseAt(QPointF(pages.right() - 20 - pages.width() / 3.0, y));
    EXPECT_TRUE(settledOn(3)) << "the fling moves on a page";
    ASSERT_TRUE(user.tap(control->btnForward()));
    EXPECT_TRUE(settledOn(4)) << "the arrow goes on from where the fling settled";
    EXPECT_FALSE(user.canSee(control->btnForward())) << "no way on from the last page";
    EXPECT_TRUE(app.saveScreenshot("grid-last-page"));
    EXPECT_TRUE(app.env.opened.empty()) << "no tile was opened on the way";
}

// Two quick taps on the grid button give one grid; a tap on a tile while the grid is still coming
// in opens that tile once and closes the grid, with no second grid after it.
TEST_P(ScreensJourney, QuickTapsOpenOneGridAndATileWorksWhileItComesIn)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGrid(app, 12));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ASSERT_TRUE(gridButtonShows(app));
    const QPointF button = user.centreOf(screensOf(app).gridButton());
    user.tapAt(button, 20);
    user.tapAt(button, 20);
    ASSERT_TRUE(user.waitUntil([&] { return gridOf(app) != nullptr; }, 3000));
    EXPECT_EQ(app.env.analytics->eventNames().count("GridShow"), 1) << "two quick taps are one showing, counted once";
    // The same place again while the grid comes in, and once more after it.
    user.tapAt(button, 20);
    ASSERT_TRUE(app.waitForTransitions());
    user.tapAt(button, 20);
    user.wait(400);
    EXPECT_EQ(gridScreensOnWindow(app), 1);
    int presented = 0;
    for (auto* grid : user.root()->findChildren<VXAppsGridViewController*>())
        presented += ModalPresenter::isPresented(grid);
    EXPECT_EQ(presented, 1);

    ASSERT_TRUE(user.tap(gridOf(app)->btnClose()));
    ASSERT_TRUE(app.waitForTransitions());
    ASSERT_TRUE(user.waitUntil([&] { return listening(app); }, 3000));

    // Open again and tap a tile as soon as the grid is there, while it still comes in.
    ASSERT_TRUE(user.tap(screensOf(app).gridButton()));
    ASSERT_TRUE(user.waitUntil([&] { return gridOf(app) != nullptr; }, 3000));
    EXPECT_TRUE(app.transitionRunning());
    VXAppsGridItemView* tile = tileOf(gridOf(app), 0, 2);
    ASSERT_TRUE(tile);
    const QString store = tile->gridItem()->appStoreURL();
    EXPECT_TRUE(app.saveScreenshot("grid-tapped-while-coming-in"));
    ASSERT_TRUE(user.tap(tile->iconButton(), 20));
    user.wait(600);
    EXPECT_EQ(openedUrls(app), QStringList { store });
    EXPECT_EQ(gridOf(app), nullptr);
    EXPECT_EQ(gridScreensOnWindow(app), 0);
    EXPECT_TRUE(user.waitUntil([&] { return listening(app); }, 3000));
}

// The tell-a-friend badge turns the grid over to the mail composer (a sheet on a tablet), whose
// body shows the app's icon (no broken picture); the mail handed to the mail client, the grid is
// there again with the result.
TEST_P(ScreensJourney, TheTellAFriendBadgeComposesAMail)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(launchIntoTheGrid(app));
    UserJourney& user = app.user();
    VXAppsGridItemView* own = tileOf(gridOf(app), 0, 0);
    ASSERT_TRUE(own && own->giftButton());
    ASSERT_TRUE(user.waitUntil([&] { return !own->gridItem()->iconImage().isNull(); }, 3000)) << "the icon came";
    ASSERT_TRUE(user.tap(own->giftButton()));
    platform::MailComposeView* mail = nullptr;
    ASSERT_TRUE(user.waitUntil([&] { return (mail = composeView(app)) != nullptr; }, 2000));
    EXPECT_EQ(ModalPresenter::transitionOf(mail),
        app.screen.tablet() ? ModalPresenter::Transition::CoverVertical : ModalPresenter::Transition::FlipHorizontal);
    EXPECT_TRUE(app.transitionRunning());
    user.wait(app.screen.tablet() ? 120 : 180);
    EXPECT_TRUE(app.saveScreenshot("tell-a-friend-coming-in"));
    ASSERT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(user.seesText("Check out App 0"));
    EXPECT_TRUE(app.saveScreenshot("tell-a-friend-mail"));
    // The icon the grid served for the app (its colour), at about the tile's size.
    const QImage body = user.screenshotOf(mail->bodyField());
    int iconPixels = 0;
    for (int y = 0; y < body.height(); ++y)
        for (int x = 0; x < body.width(); ++x) {
            const QColor c = body.pixelColor(x, y);
            iconPixels += std::abs(c.red() - 230) < 16 && std::abs(c.green() - 90) < 16 && std::abs(c.blue() - 60) < 16;
        }
    const double iconSide = VXAppsGridItemView::iconSize() * GetParam().scale;
    EXPECT_GT(iconPixels, 0.6 * iconSide * iconSide) << "the app's icon shows in the mail";
    EXPECT_LT(iconPixels, 1.4 * iconSide * iconSide);
    ASSERT_TRUE(user.tap(mail->sendButton()));
    ASSERT_TRUE(user.waitUntil([&] { return frontAlert() != nullptr; }, 5000));
    EXPECT_TRUE(user.seesText(platform::MailComposer::kHandedOverText));
    ASSERT_TRUE(user.tap(frontAlert()->buttonAt(0)));
    EXPECT_TRUE(user.waitUntil([&] { return composeView(app) == nullptr; }, 2000)) << "the composer goes";
    ASSERT_TRUE(gridOf(app));
    EXPECT_TRUE(user.canSee(gridOf(app)->btnClose())) << "back on the grid";
    EXPECT_TRUE(app.env.analytics->eventNames().contains("GridTellAFriendEmailSent"));
    EXPECT_EQ(QDir(platform::MailComposer::outboxFolder()).entryList({ "*.eml" }).size(), 1);
}

// ---- About screen ----

// The about screen from its button: on a tablet a sheet that flips in; its Facebook and Twitter
// buttons and the page's web-site link open in the browser, its close button goes back to the
// listening parrot.
TEST_P(ScreensJourney, TheAboutScreenAndItsLinks)
{
    AppJourney app(GetParam());
    app.setSetting("MakerWebSiteUrl", "https://maker.example/apps");
    ASSERT_TRUE(serveGrid(app, 12, { { "aboutFBUrl", "https://fb.example/vorbex" }, { "aboutTWUrl", "https://tw.example/vorbex" } }));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ScenePromotionScreens& screens = screensOf(app);
    ASSERT_TRUE(gridButtonShows(app));
    ASSERT_TRUE(user.tap(screens.aboutButton()));
    VorbexAboutViewController* about = screens.vorbexAboutViewController();
    ASSERT_TRUE(about);
    if (app.screen.tablet()) {
        EXPECT_EQ(ModalPresenter::transitionOf(about), ModalPresenter::Transition::FlipHorizontal);
        EXPECT_TRUE(app.transitionRunning());
        user.wait(150);
        EXPECT_TRUE(app.saveScreenshot("about-flipping-in"));
        user.wait(150);
        EXPECT_TRUE(app.saveScreenshot("about-flipping-in-2"));
    }
    ASSERT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(app.scene()->animationsPaused());
    EXPECT_TRUE(user.seesText("How to play"));
    EXPECT_TRUE(app.saveScreenshot("about"));

    ASSERT_TRUE(user.tap(about->facebookButton()));
    ASSERT_TRUE(user.tap(about->twitterButton()));
    const std::optional<QRectF> link = user.linkArea(about->webView(), "web site");
    ASSERT_TRUE(link) << "the configured link shows";
    ASSERT_TRUE(user.canSee(about->webView()));
    user.tapAt(link->center());
    EXPECT_EQ(openedUrls(app), (QStringList { "https://fb.example/vorbex", "https://tw.example/vorbex", "https://maker.example/apps" }));
    EXPECT_EQ(screens.vorbexAboutViewController(), about) << "the page stays";

    ASSERT_TRUE(user.tap(about->closeButton()));
    EXPECT_EQ(screens.vorbexAboutViewController(), nullptr);
    if (app.screen.tablet()) {
        EXPECT_TRUE(app.transitionRunning()) << "the sheet flips out";
        user.wait(200);
        EXPECT_TRUE(app.saveScreenshot("about-flipping-out"));
    }
    EXPECT_TRUE(user.waitUntil([&] { return listening(app); }, 3000));
    ASSERT_TRUE(app.waitForTransitions());
    EXPECT_TRUE(user.canSee(screens.aboutButton()));
}

// With the maker's Facebook page given, the about button turns over to its Facebook picture when
// the resting time is up; tapped while it turns, it opens the about screen once.
TEST_P(ScreensJourney, TheAboutButtonFlipsAndStillOpensTheAboutScreen)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGrid(app, 12, { { "aboutFBUrl", "https://fb.example/vorbex" } }));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ScenePromotionScreens& screens = screensOf(app);
    ASSERT_TRUE(gridButtonShows(app));
    AboutButtonRotation& rotation = screens.aboutRotation();
    ASSERT_EQ(rotation.aboutImagesArrayIndex(), 1) << "the rotation waits for its first change";
    platform::Button* button = screens.aboutButton();
    const QImage resting = button->backgroundImage(platform::Button::State::Normal);
    // The resting time passes.
    rotation.changeAboutButtonImage();
    EXPECT_TRUE(button->isFlipping());
    EXPECT_NE(button->backgroundImage(platform::Button::State::Normal), resting);
    user.wait(int(AboutButtonRotation::kFlipDuration * 1000 / 3));
    EXPECT_TRUE(app.saveScreenshot("about-button-flipping"));
    ASSERT_TRUE(user.waitUntil([&] { return !button->isFlipping(); }, 2000));
    EXPECT_TRUE(app.saveScreenshot("about-button-facebook"));
    // The social picture's time passes too; the button is tapped while it turns back.
    rotation.changeAboutButtonImage();
    EXPECT_TRUE(button->isFlipping());
    user.wait(int(AboutButtonRotation::kFlipDuration * 1000 * 2 / 3));
    EXPECT_TRUE(app.saveScreenshot("about-button-flipping-back"));
    ASSERT_TRUE(user.tap(button, 20));
    user.tapAt(user.centreOf(button), 20);
    VorbexAboutViewController* about = screens.vorbexAboutViewController();
    ASSERT_TRUE(about) << "the tap opened the about screen";
    ASSERT_TRUE(app.waitForTransitions());
    EXPECT_EQ(int(user.root()->findChildren<VorbexAboutViewController*>().size()), 1);
    ASSERT_TRUE(user.tap(about->closeButton()));
    EXPECT_TRUE(user.waitUntil([&] { return listening(app); }, 3000));
    EXPECT_FALSE(button->isFlipping());
}

// Without the maker's web site configured the page shows no link to it; the social buttons show
// only for the links the server gives.
TEST_P(ScreensJourney, TheAboutScreenShowsNoUnconfiguredLinks)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(serveGrid(app, 12, { { "aboutTWUrl", "https://tw.example/vorbex" } }));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ASSERT_TRUE(gridButtonShows(app));
    ASSERT_TRUE(user.tap(screensOf(app).aboutButton()));
    VorbexAboutViewController* about = screensOf(app).vorbexAboutViewController();
    ASSERT_TRUE(about);
    ASSERT_TRUE(app.waitForTransitions());
    EXPECT_FALSE(user.linkArea(about->webView(), "web site"));
    const QString shown = user.visibleTexts().join("\n");
    EXPECT_FALSE(shown.contains("web site"));
    EXPECT_FALSE(shown.contains(".example"));
    EXPECT_EQ(about->facebookButton(), nullptr);
    ASSERT_TRUE(about->twitterButton());
    EXPECT_TRUE(user.canSee(about->twitterButton()));
    EXPECT_EQ(about->twitterButton()->x(), app.screen.tablet() ? 22 : 10);
    EXPECT_TRUE(app.saveScreenshot("about-without-links"));
    ASSERT_TRUE(user.tap(about->closeButton()));
    EXPECT_TRUE(user.waitUntil([&] { return listening(app); }, 3000));
}

// ---- News splash ----

// Each of the splash's buttons, on a fresh launch: the picture and the action button open the
// item's address and close the splash, the close button only closes it; the parrot listens again.
TEST_P(ScreensJourney, TheNewsSplashsButtons)
{
    enum class Press { Picture, Action, Close };
    for (Press press : { Press::Picture, Press::Action, Press::Close }) {
        SCOPED_TRACE(press == Press::Picture ? "picture" : press == Press::Action ? "action" : "close");
        AppJourney app(GetParam());
        ASSERT_TRUE(PromoTestEnvironment::leaveDayOldGridCache());
        app.server.setPicture("/news/vessa194.png", FakePromoServer::picture(194, 194, 2));
        app.server.setGridAnswer(FakePromoServer::gridAnswerWithNews(R"({"appGroups":[]})",
            { { "timestamp", "1700000000" }, { "title", "Meet Vessa" }, { "description", "A new friend for Zolto." },
                { "imageUrl", app.server.url("/news/vessa194.png").toStdString() }, { "url", "https://store.example/vessa" },
                { "okButtonText", "Get it" }, { "appId", "vxvessa" } }));
        ASSERT_TRUE(app.launch());
        UserJourney& user = app.user();
        QPointer<VXNewsViewController> splash;
        ASSERT_TRUE(user.waitUntil([&] {
            splash = VXNews::sharedNews().newsViewController();
            return splash && ModalPresenter::isPresented(splash);
        }, 10000));
        ASSERT_TRUE(app.waitForTransitions());
        EXPECT_TRUE(user.seesText("Meet Vessa"));
        EXPECT_TRUE(user.seesText("Get it"));
        if (press == Press::Action) {
            EXPECT_TRUE(app.saveScreenshot("news-splash"));
            // The title's banner is whole: its bottom, right of the title's letters and inside the
            // description's frame on a phone, shows the banner's yellow, not the panel's white.
            const QImage shot = user.screenshotOf(splash);
            const double scale = double(shot.width()) / splash->width();
            const QRect title = splash->lblTitle()->geometry();
            for (int x = title.right() - 40; x < title.right() - 5; x += 10) {
                const QColor c = shot.pixelColor(int(x * scale), int((title.bottom() - 1) * scale));
                EXPECT_LT(c.blue(), 150) << "the banner's bottom is covered at " << x << ": " << c.name().toStdString();
            }
        }
        platform::Button* button = press == Press::Picture ? splash->btnUrl() : press == Press::Action ? splash->btnDownload() : splash->btnClose();
        ASSERT_TRUE(user.tap(button));
        EXPECT_EQ(openedUrls(app), press == Press::Close ? QStringList {} : QStringList { "https://store.example/vessa" });
        EXPECT_TRUE(splash.isNull() || !ModalPresenter::isPresented(splash));
        EXPECT_TRUE(user.waitUntil([&] { return listening(app); }, 3000)) << "the parrot listens again";
        EXPECT_TRUE(user.canSee(app.scene()->recordVideoButton()));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);

// ---- Alerts ----

// How a person answers an alert.
enum class Answer { ClickCancel, ClickOther, Return, Escape };

const char* answerName(Answer a)
{
    switch (a) {
    case Answer::ClickCancel:
        return "click the first button";
    case Answer::ClickOther:
        return "click the second button";
    case Answer::Return:
        return "Return";
    default:
        return "Escape";
    }
}

// Answers the alert in front; the index of the button that should act, or -1 when none should.
int answer(UserJourney& user, AlertView* alert, Answer a)
{
    switch (a) {
    case Answer::ClickCancel:
        EXPECT_TRUE(user.tap(alert->buttonAt(0)));
        return 0;
    case Answer::ClickOther:
        EXPECT_TRUE(user.tap(alert->buttonAt(1)));
        return 1;
    case Answer::Return: {
        const int index = alert->defaultButtonIndex();
        user.pressKey(Qt::Key_Return);
        return index;
    }
    default: {
        const int index = alert->escapeButtonIndex();
        user.pressKey(Qt::Key_Escape);
        return index;
    }
    }
}

class AlertJourney : public ::testing::TestWithParam<JourneyScreen> { };

// The scene's alert for a machine without a microphone, answered each way on a fresh launch; the
// scene carries on after it.
TEST_P(AlertJourney, NoMicrophone)
{
    for (Answer a : { Answer::ClickCancel, Answer::Return, Answer::Escape }) {
        SCOPED_TRACE(answerName(a));
        AppJourney app(GetParam());
        ASSERT_TRUE(app.setAudio("file:pace=realtime,noinput"));
        ASSERT_TRUE(app.launch());
        UserJourney& user = app.user();
        ASSERT_TRUE(user.waitUntil([] { return frontAlert() != nullptr; }, 3000));
        EXPECT_TRUE(user.seesText(ChirrixViewController::kNoMicrophoneMessage));
        if (a == Answer::ClickCancel) {
            EXPECT_TRUE(app.saveScreenshot("alert-no-microphone"));
        }
        EXPECT_EQ(answer(user, frontAlert(), a), 0);
        EXPECT_TRUE(user.waitUntil([] { return AlertView::visibleAlerts().isEmpty(); }, 1000));
        EXPECT_TRUE(user.canSee(app.scene()->recordVideoButton())) << "the scene is usable";
    }
}

// The newsletter question from the about screen's mail button, answered each way: NO (a click on
// it or Escape) leaves the about screen as it was; YES (a click on it or Return) opens the mail to
// the newsletter, whose Send ends in the alert that the mail client has it (or, with a mail client
// that takes nothing, that it was saved and where), answered by a click, Return or Escape in turn.
TEST_P(AlertJourney, TheNewsletterQuestionAndItsMail)
{
    AppJourney app(GetParam());
    app.setSetting("MailLauncher", "/bin/true");
    ASSERT_TRUE(serveGrid(app, 12, { { "subscriptionEmail", "news@vorbex.example" } }));
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ASSERT_TRUE(gridButtonShows(app));
    ASSERT_TRUE(user.tap(screensOf(app).aboutButton()));
    VorbexAboutViewController* about = screensOf(app).vorbexAboutViewController();
    ASSERT_TRUE(about && about->newsletterButton());
    ASSERT_TRUE(app.waitForTransitions());

    const Answer answers[] = { Answer::ClickCancel, Answer::Escape, Answer::ClickOther, Answer::Return };
    const Answer mailAnswers[] = { Answer::ClickCancel, Answer::Return, Answer::Escape };
    int mails = 0;
    for (Answer a : answers) {
        SCOPED_TRACE(answerName(a));
        ASSERT_TRUE(user.tap(about->newsletterButton()));
        ASSERT_TRUE(user.waitUntil([] { return frontAlert() != nullptr; }, 2000));
        EXPECT_TRUE(user.seesText("Subscribe to Chirra Pals Newsletter?"));
        if (a == Answer::ClickCancel) {
            EXPECT_TRUE(app.saveScreenshot("alert-newsletter"));
        }
        const int pressed = answer(user, frontAlert(), a);
        EXPECT_TRUE(user.waitUntil([] { return AlertView::visibleAlerts().isEmpty(); }, 1000));
        if (pressed == 0) {
            EXPECT_EQ(composeView(app), nullptr);
            EXPECT_TRUE(user.canSee(about->closeButton())) << "back on the about screen";
            continue;
        }
        ASSERT_EQ(pressed, 1);
        platform::MailComposeView* mail = nullptr;
        ASSERT_TRUE(user.waitUntil([&] { return (mail = composeView(app)) != nullptr; }, 2000)) << "the newsletter mail";
        ASSERT_TRUE(app.waitForTransitions());
        // The second mail goes to a mail client that takes nothing.
        const bool refused = mails == 1;
        app.setSetting("MailLauncher", refused ? "/bin/false" : "/bin/true");
        ASSERT_TRUE(user.tap(mail->sendButton()));
        ASSERT_TRUE(user.waitUntil([] { return frontAlert() != nullptr; }, 5000));
        if (refused) {
            EXPECT_TRUE(user.seesText(platform::MailComposer::savedNotice("Mail was saved to drafts folder.")));
            EXPECT_TRUE(app.saveScreenshot("alert-newsletter-saved"));
        } else {
            EXPECT_TRUE(user.seesText(platform::MailComposer::kHandedOverText));
        }
        EXPECT_EQ(answer(user, frontAlert(), mailAnswers[mails++]), 0);
        EXPECT_TRUE(user.waitUntil([&] { return AlertView::visibleAlerts().isEmpty() && composeView(app) == nullptr; }, 2000));
        EXPECT_TRUE(user.canSee(about->closeButton())) << "back on the about screen";
    }
    ASSERT_TRUE(user.tap(about->closeButton()));
    EXPECT_TRUE(user.waitUntil([&] { return listening(app); }, 3000));
}

// The grid's tell-a-friend alerts: the mail handed to the mail client; saved, with the folder it
// is in (pressing Save, or Send with a mail client that takes nothing); and, with no place to write
// mail to, why it cannot be saved: each answered by a click, Return or Escape, and the grid is
// usable after each.
TEST_P(AlertJourney, TheTellAFriendAlerts)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(launchIntoTheGrid(app));
    UserJourney& user = app.user();
    VXAppsGridItemView* own = tileOf(gridOf(app), 0, 0);
    ASSERT_TRUE(own && own->giftButton());

    const QString handedOver = platform::MailComposer::kHandedOverText;
    const QString saved = platform::MailComposer::savedNotice("Mail was saved to drafts folder.");
    const QString cannotSave = QStringLiteral("The mail cannot be saved: %1 is a file, not a folder.")
                                   .arg(platform::MailComposer::folderForDisplay(platform::MailComposer::outboxFolder()));
    struct Case {
        const char* name;
        bool save;
        bool noOutbox;
        const char* launcher;
        QString text;
        Answer answer;
    } cases[] = {
        { "sent", false, false, "/bin/true", handedOver, Answer::Return },
        { "saved", true, false, "/bin/true", saved, Answer::Escape },
        { "sent", false, false, "/bin/true", handedOver, Answer::ClickCancel },
        { "refused", false, false, "/bin/false", saved, Answer::ClickCancel },
        { "no mail", false, true, "/bin/true", cannotSave, Answer::ClickCancel },
        { "no mail", false, true, "/bin/true", cannotSave, Answer::Return },
        { "no mail", false, true, "/bin/true", cannotSave, Answer::Escape },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + answerName(c.answer));
        app.setSetting("MailLauncher", c.launcher);
        const QString outbox = platform::MailComposer::outboxFolder();
        if (c.noOutbox) {
            // A file where the outbox folder should be: nothing can be sent.
            QDir(outbox).removeRecursively();
            QFile blocker(outbox);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        } else {
            QFile::remove(outbox);
        }
        ASSERT_TRUE(user.tap(own->giftButton()));
        if (!c.noOutbox) {
            platform::MailComposeView* mail = nullptr;
            ASSERT_TRUE(user.waitUntil([&] { return (mail = composeView(app)) != nullptr; }, 2000));
            ASSERT_TRUE(app.waitForTransitions());
            ASSERT_TRUE(user.tap(c.save ? mail->saveButton() : mail->sendButton()));
        }
        ASSERT_TRUE(user.waitUntil([] { return frontAlert() != nullptr; }, 5000));
        EXPECT_TRUE(user.seesText(c.text)) << user.visibleTexts().join(" | ").toStdString();
        if (c.noOutbox && c.answer == Answer::ClickCancel) {
            EXPECT_TRUE(app.saveScreenshot("alert-cannot-send-mail"));
        }
        if (std::string(c.name) == "refused") {
            EXPECT_TRUE(app.saveScreenshot("alert-tell-a-friend-saved"));
        }
        EXPECT_EQ(answer(user, frontAlert(), c.answer), 0);
        EXPECT_TRUE(user.waitUntil([&] { return AlertView::visibleAlerts().isEmpty() && composeView(app) == nullptr; }, 2000));
        ASSERT_TRUE(app.waitForTransitions());
        EXPECT_TRUE(user.canSee(gridOf(app)->btnClose())) << "back on the grid";
    }
    QFile::remove(platform::MailComposer::outboxFolder());
    ASSERT_TRUE(user.tap(gridOf(app)->btnClose()));
    EXPECT_TRUE(user.waitUntil([&] { return listening(app); }, 3000));
}

// The share menu's alert when the internet cannot be reached: its OK (a click, Return or Escape)
// brings the share menu back.
TEST_P(AlertJourney, NoInternetForAShare)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(app.launch());
    UserJourney& user = app.user();
    ASSERT_TRUE(app.delegate().reachObserver() && app.delegate().reachObserver()->internetReach());
    app.delegate().reachObserver()->internetReach()->setStatusOverride(platform::Reachability::NetworkStatus::NotReachable);
    ASSERT_TRUE(app.recordAndOpenShareMenu());
    for (Answer a : { Answer::ClickCancel, Answer::Return, Answer::Escape }) {
        SCOPED_TRACE(answerName(a));
        Preshare* menu = app.shareMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(user.tap(menu->button(Preshare::PreshareButtonTag::ShareFacebook)));
        ASSERT_TRUE(user.waitUntil([] { return frontAlert() != nullptr; }, 2000));
        EXPECT_EQ(frontAlert()->tag(), 33);
        if (a == Answer::ClickCancel) {
            EXPECT_TRUE(app.saveScreenshot("alert-no-internet"));
        }
        EXPECT_EQ(answer(user, frontAlert(), a), 0);
        EXPECT_TRUE(user.waitUntil([&] { return AlertView::visibleAlerts().isEmpty() && app.shareMenu() != nullptr; }, 2000))
            << "the share menu is back";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, AlertJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
