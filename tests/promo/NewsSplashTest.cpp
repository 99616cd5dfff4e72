// The news splash screen: layouts, texts, buttons and what each button does through the manager.
#include "promo/NewsFixture.h"
#include "promo/ScreenShots.h"
#include "promo/SplashArt.h"
#include "platform/core/PropertyList.h"
#include "platform/services/MessageComposer.h"
#include "promo/news/VXNewsViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/util/VXResources.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Builds a news item from a fixed dictionary and lays `extra` over it. A valid value replaces or
// adds its key. An invalid QVariant removes the key instead: { "okButtonText", QVariant() } drops
// the button text, so the screen falls back to its default. The picture is set directly, so no
// download is involved.
std::shared_ptr<VXNewsItem> splashItem(const QVariantMap& extra = {})
{
    // The title and description carry markup on purpose, so the layout test can check that it is
    // shown as literal characters rather than rendered.
    QVariantMap d { { "timestamp", "9" }, { "title", "Meet <b>Vessa</b>" }, { "description", "A new friend for Zolto. <i>Free</i> today." },
        { "url", "https://store.example/vessa" }, { "okButtonText", "Get it" }, { "appId", "vxvessa" } };
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // An invalid QVariant is the only way to remove a default key, since an empty string would
        // still be inserted as a value.
        if (it.value().isValid())
            d.insert(it.key(), it.value());
        else
            d.remove(it.key());
    }
    // The picture comes from the fake server's picture bytes, decoded here. Its 194 x 194 size is
    // what the layout tests expect to see on the image button.
    auto item = VXNewsItem::newsItemWithDictionary(d);
    QImage picture;
    picture.loadFromData(FakePromoServer::picture(194, 194));
    item->setNewsUIImage(picture);
    return item;
}

}

// One case per layout form. Each case creates a fresh controller under the given device profile
// and orientation, then compares every widget's geometry with fixed expected rectangles.
TEST(NewsSplash, LaysOutTheThreeForms)
{
    PromoTestEnvironment env;
    // actionY is the action button's top in the portrait forms. closeInset is the close button's
    // margin from both the top and the right edge.
    struct Case {
        const char* name;
        platform::DeviceProfile profile;
        bool landscape;
        QSize view;
        QRect title, description, badge, image;
        int actionY;
        int closeInset;
    } cases[] = {
        { "phone", platform::DeviceProfile::Phone, false, { 320, 480 }, { 25, 231, 231, 35 }, { 18, 272, 270, 93 },
            { 270, 224, 44, 44 }, { 26, 24, 194, 194 }, 369, 10 },
        { "phone-landscape", platform::DeviceProfile::PhoneRetina, true, { 480, 320 }, { 27, 33, 223, 33 },
            { 251, 90, 205, 120 }, { 264, 25, 44, 44 }, { 27, 100, 194, 194 }, 197, 10 },
        { "tablet", platform::DeviceProfile::Tablet, false, { 540, 620 }, { 40, 281, 381, 47 }, { 40, 346, 460, 95 },
            { 435, 267, 75, 75 }, { 49, 42, 194, 194 }, 470, 15 },
    };
    for (const Case& c : cases) {
        // ProfileScope restores the previous profile when each iteration ends, so no case leaks
        // its profile into the next.
        ProfileScope profile(c.profile);
        VXAppsGrid::setLandscapeOrientation(c.landscape);
        auto item = splashItem();
        VXNewsViewController screen(item, {});
        EXPECT_EQ(screen.size(), c.view) << c.name;
        EXPECT_EQ(screen.lblTitle()->geometry(), c.title) << c.name;
        EXPECT_EQ(screen.txtDescription()->geometry(), c.description) << c.name;
        EXPECT_EQ(screen.badge()->geometry(), c.badge) << c.name;
        EXPECT_EQ(screen.btnUrl()->geometry(), c.image) << c.name;
        EXPECT_EQ(screen.getBtnImageRect(), c.image) << c.name;
        // The action button's size comes from its background picture. An empty size means the
        // picture is missing from the resources, and the geometry checks below would then compare
        // against nothing.
        const QSize action = screen.btnDownload()->backgroundSize();
        ASSERT_FALSE(action.isEmpty()) << c.name << ": the bundle has the action picture";
        // Landscape uses a fixed frame. Portrait centres the button: on a 320-wide phone with a
        // 200-wide picture, x = (320 - 200) / 2 = 60.
        if (c.landscape)
            EXPECT_EQ(screen.btnDownload()->geometry(), QRect(245, 197, 228, action.height())) << c.name;
        else
            EXPECT_EQ(screen.btnDownload()->geometry(), QRect((c.view.width() - action.width()) / 2, c.actionY, action.width(), action.height())) << c.name;
        const QSize close = screen.btnClose()->backgroundSize();
        // The close button sits in the top-right corner. On the phone, with a 30-wide picture and
        // inset 10, x = 320 - 30 - 10 = 280 and y = 10.
        EXPECT_EQ(screen.btnClose()->geometry(), QRect(c.view.width() - close.width() - c.closeInset, c.closeInset, close.width(), close.height())) << c.name;
        // Server texts stay plain text.
        EXPECT_EQ(screen.lblTitle()->textFormat(), Qt::PlainText);
        EXPECT_EQ(screen.lblTitle()->text(), "Meet <b>Vessa</b>");
        EXPECT_EQ(screen.txtDescription()->toPlainText(), "A new friend for Zolto. <i>Free</i> today.");
        EXPECT_EQ(screen.btnDownload()->currentTitle(), "Get it");
        EXPECT_TRUE(screen.btnUrl()->isVisibleTo(&screen));
        const QImage shown = screen.btnUrl()->image(platform::Button::State::Normal);
        // The image may be high-DPI, so dividing by devicePixelRatio gives its logical size, which
        // must be 194 x 194.
        EXPECT_EQ(shown.size() / shown.devicePixelRatio(), QSize(194, 194));
        // A fully transparent pixel near the corner shows that the corners were cut round rather
        // than left square.
        EXPECT_EQ(qAlpha(shown.pixel(2, 2)), 0) << "rounded corners";
        EXPECT_TRUE(saveScreenShots(&screen, QStringLiteral("news-splash-%1").arg(c.name)));
    }
    // Landscape orientation is static state on VXAppsGrid and outlives this test, so it is reset
    // for the tests that follow.
    VXAppsGrid::setLandscapeOrientation(false);
}

// The layout's phone frames put the title's banner 7 points into the description's box, across
// its top edge: the title moved up clears the box, and its letters (descenders too) stay on the
// banner, above the description's first line.
TEST(NewsSplash, ThePhonesTitleBannerLiesAboveTheDescriptionsBox)
{
    PromoTestEnvironment env;
    ProfileScope profile(platform::DeviceProfile::Phone);
    VXAppsGrid::setLandscapeOrientation(false);
    // This title has descenders (j, p, g, y, q), so the check on the letters' bottom edge covers
    // the lowest part of the glyphs.
    auto item = splashItem({ { "title", "Jumpy gypsy quip" } });
    VXNewsViewController screen(item, {});
    const QImage background = VXResources::image("wealth-splash-background.png");
    ASSERT_FALSE(background.isNull());
    const QRect title = screen.lblTitle()->geometry();
    const QRect description = screen.txtDescription()->geometry();
    // splashArt gives the banner and box rectangles, which the assertions below compare against
    // the widget frames.
    const SplashArt art = splashArt(background, title, description);
    EXPECT_LT(art.banner.bottom(), art.box.top()) << "the banner to y " << art.banner.bottom() << ", the box from y " << art.box.top();
    EXPECT_FALSE(title.intersects(description));
    const QFontMetrics titleFont(screen.lblTitle()->font());
    // The label centres its text vertically. With a 35-high label and a 20-high font, the text
    // starts 7 pixels below the label's top.
    const int textTop = title.top() + (title.height() - titleFont.height()) / 2;
    const int textBottom = textTop + titleFont.height();
    EXPECT_GE(textTop, art.banner.top());
    // QRect::bottom() is top + height - 1, so the +1 lets the text's exclusive bottom edge end
    // exactly at the banner's last row.
    EXPECT_LE(textBottom, art.banner.bottom() + 1);
    // The description's first line begins below its document margin, not at the widget's top edge.
    const int firstLine = description.top() + int(screen.txtDescription()->document()->documentMargin());
    EXPECT_LE(textBottom, firstLine);
    EXPECT_TRUE(saveScreenShots(&screen, "news-splash-phone-descenders"));
}

// The "NEW" badge sits beside the end of the title's banner, clear of the banner and of the box
// around the description, inside the screen, in all three layouts (the layout's own frames put it
// over the banner's end, and on a phone over the box's corner too). The title's letters fit the
// banner.
TEST(NewsSplash, TheBadgeLiesClearOfTheBannerAndTheDescriptionsBox)
{
    PromoTestEnvironment env;
    struct Case {
        const char* name;
        platform::DeviceProfile profile;
        bool landscape;
        const char* background;
    } cases[] = {
        { "phone", platform::DeviceProfile::Phone, false, "wealth-splash-background.png" },
        { "phone-landscape", platform::DeviceProfile::PhoneRetina, true, "New-Splash-LANDSCAPE.png" },
        { "tablet", platform::DeviceProfile::Tablet, false, "splash-advert-form.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileScope profile(c.profile);
        VXAppsGrid::setLandscapeOrientation(c.landscape);
        // The long title checks that the label still fits its text and that the badge still clears
        // the banner.
        VXNewsViewController screen(splashItem({ { "title", "Meet Vessa, the parrot's new friend" } }), {});
        const QImage background = VXResources::image(c.background);
        ASSERT_FALSE(background.isNull());
        const QRect title = screen.lblTitle()->geometry();
        const SplashArt art = splashArt(background, title, screen.txtDescription()->geometry());
        // This guard comes first: if the banner found were not the one behind the title, the badge
        // checks below would prove nothing.
        ASSERT_TRUE(art.banner.contains(title.center())) << "the banner lies behind the title";
        const QRect badge = screen.badge()->geometry();
        EXPECT_FALSE(badge.intersects(art.banner)) << "badge " << badge.x() << "," << badge.y() << " banner to x " << art.banner.right();
        EXPECT_FALSE(badge.intersects(art.box)) << "badge to y " << badge.bottom() << " box from y " << art.box.top();
        EXPECT_TRUE(screen.rect().contains(badge));
        // Beside the banner's end: just past it, at the banner's height.
        EXPECT_LE(badge.left() - art.banner.right(), 6);
        // The badge overlaps the banner's rows vertically, so it sits at the banner's height and
        // not above or below it.
        EXPECT_TRUE(badge.top() < art.banner.bottom() && badge.bottom() > art.banner.top());
        EXPECT_LE(QFontMetrics(screen.lblTitle()->font()).horizontalAdvance(screen.lblTitle()->text()), title.width());
        EXPECT_TRUE(saveScreenShots(&screen, QStringLiteral("news-splash-badge-%1").arg(c.name)));
    }
    VXAppsGrid::setLandscapeOrientation(false);
}

TEST(NewsSplash, DefaultsWithoutButtonTextOrPicture)
{
    PromoTestEnvironment env;
    ProfileScope profile(platform::DeviceProfile::Phone);
    // Removing okButtonText and clearing the picture makes the screen fall back to the "More info"
    // title and hide the image button. Close and title stay visible.
    auto item = splashItem({ { "okButtonText", QVariant() } });
    item->setNewsUIImage({});
    VXNewsViewController screen(item, {});
    EXPECT_EQ(screen.btnDownload()->currentTitle(), "More info");
    EXPECT_FALSE(screen.btnUrl()->isVisibleTo(&screen));
    EXPECT_TRUE(screen.btnClose()->isVisibleTo(&screen));
    EXPECT_TRUE(screen.lblTitle()->isVisibleTo(&screen));
}

TEST(NewsSplash, TurnsOnlyWithinTheOrientationItWasMadeIn)
{
    PromoTestEnvironment env;
    ProfileScope profile(platform::DeviceProfile::Phone);
    for (bool landscape : { false, true }) {
        VXAppsGrid::setLandscapeOrientation(landscape);
        VXNewsViewController screen(splashItem(), {});
        // Orientations 1 and 2 count as portrait and 3 and 4 as landscape. Only orientations of
        // the form the screen was built in are accepted: with landscape true and orientation 3, (3
        // <= 2) != true gives true.
        for (int orientation = 1; orientation <= 4; ++orientation)
            EXPECT_EQ(screen.shouldAutorotateToInterfaceOrientation(orientation), (orientation <= 2) != landscape)
                << landscape << " " << orientation;
    }
    VXAppsGrid::setLandscapeOrientation(false);
}

namespace {

// Joins gtest with NewsFixture. The profile member is built before the scene, so the phone profile
// holds while the scene is sized, and members are destroyed in reverse order, scene first.
class NewsSplashFlow : public ::testing::Test, public NewsFixture {
protected:
    // A splash left pending by an earlier launch, shown over a 320 x 480 scene stand-in.
    std::shared_ptr<VXNews> showPending(const QString& action = "https://store.example/vessa")
    {
        // Writes a pending splash and its picture as an earlier launch would have left them.
        // Without the grid cache, a launch shows no splash.
        writeGridCache();
        auto d = VXNews::dictionaryFromJson(item(7, "/news/a194x194.png", action));
        platform::PropertyList::writeFile(VXNews::dataSplashFilePath(), d);
        writeFile(VXNews::dataSplashImagePath(), FakePromoServer::picture(194, 194));
        auto news = launch();
        EXPECT_TRUE(news->hasPendingNewsToShow());
        scene.resize(platform::Device::screenSize());
        scene.show();
        // Showing is delayed: the controller stays hidden until the manual loop advances by
        // kPresentationDelay. Its display time is then the manual clock's current value.
        news->showPendingNews(&scene);
        EXPECT_TRUE(news->didShowNewsDialog());
        EXPECT_FALSE(news->newsViewController()->isVisible()) << "presented after the delay";
        time.loop.advance(VXNews::kPresentationDelay);
        EXPECT_TRUE(news->newsViewController()->isVisibleTo(&scene));
        EXPECT_EQ(news->newsViewController()->newsDisplayTime(), time.clock.now());
        return news;
    }

    ProfileScope profile { platform::DeviceProfile::Phone };
    QWidget scene;
};

}

TEST_F(NewsSplashFlow, CloseRemembersTheItemLogsAndTellsTheDelegate)
{
    auto news = showPending();
    auto* screen = news->newsViewController();
    EXPECT_TRUE(platform::ModalPresenter::isPresented(screen));
    EXPECT_EQ(platform::ModalPresenter::presentedScreen(&scene), screen);
    EXPECT_FALSE(screen->btnUrl()->image(platform::Button::State::Normal).isNull());
    screen->btnClose()->pressed();
    EXPECT_TRUE(screen->isClosed());
    EXPECT_FALSE(platform::ModalPresenter::isPresented(screen));
    EXPECT_EQ(delegate.closed, 1);
    // Both pending files are deleted on close, so a later launch has nothing left to show.
    EXPECT_FALSE(QFile::exists(VXNews::dataSplashFilePath()));
    EXPECT_FALSE(QFile::exists(VXNews::dataSplashImagePath()));
    EXPECT_TRUE(news->didShowThisURL("https://store.example/vessa"));
    // Closing logs exactly one event, whose "selected" value joins the button name and the item's
    // appId.
    EXPECT_EQ(env.analytics->eventNames(), QStringList { "NewsScreen" });
    EXPECT_EQ(env.analytics->events()[0].parameters.value("selected"), "close vxvessa");
    EXPECT_TRUE(env.opened.empty());
    EXPECT_FALSE(news->hasPendingNewsToShow()) << "once per run and once per item";
}

TEST_F(NewsSplashFlow, TheActionOpensWebAddressesOnly)
{
    struct Case {
        QString action;
        bool opened;
    } cases[] = { { "https://store.example/vessa", true }, { "file:///etc/passwd", false }, { "javascript:alert(1)", false } };
    for (const Case& c : cases) {
        // Each case starts a fresh pending splash with its own action. Only the https address
        // reaches env.opened, yet every case closes and logs the same "download" selection.
        env.opened.clear();
        auto news = showPending(c.action);
        auto* screen = news->newsViewController();
        screen->btnDownload()->pressed();
        EXPECT_TRUE(screen->isClosed()) << c.action.toStdString();
        EXPECT_EQ(env.opened.size(), c.opened ? 1u : 0u) << c.action.toStdString();
        EXPECT_EQ(env.analytics->events().back().parameters.value("selected"), "download vxvessa");
    }
}

TEST_F(NewsSplashFlow, AMessageActionStaysOpenWithoutAComposer)
{
    // No composer handler is set in this test, so the message action cannot proceed and the screen
    // waits for its close button.
    auto news = showPending("vxmsg://Hello%20friend");
    auto* screen = news->newsViewController();
    screen->btnUrl()->pressed();
    EXPECT_FALSE(screen->isClosed()) << "no composer here: the splash stays for its close button";
    EXPECT_TRUE(env.opened.empty()) << "never handed to the desktop";
    screen->btnClose()->pressed();
    EXPECT_TRUE(screen->isClosed());
}

TEST_F(NewsSplashFlow, AClickCountedMessageHitsTheServerWithoutFollowingItsRedirect)
{
    FakePromoServer::Answer redirect;
    // The counting address answers with a redirect to /followed. The request count of 0 for
    // /followed later shows the redirect was not taken.
    redirect.location = server.url("/followed").toStdString();
    server.setAnswer("/count", redirect);
    std::vector<QString> bodies;
    platform::MessageComposer::Finished finish;
    // The handler records each composed body and keeps the finish callback, so the test decides
    // when the composer ends.
    platform::MessageComposer::setHandler([&](const QString& body, platform::MessageComposer::Finished f) {
        bodies.push_back(body);
        finish = std::move(f);
    });
    const QString action = server.url("/count?a=1&redirectUrl=vxmsg%3A%2F%2FHi%2520there");
    auto news = showPending(action);
    auto* screen = news->newsViewController();
    screen->btnDownload()->pressed();
    EXPECT_EQ(bodies, std::vector<QString> { "Hi there" });
    EXPECT_FALSE(screen->isClosed()) << "closes when the composer ends";
    ASSERT_TRUE(spinUntil([&] { return server.requestCount("/count") == 1; }));
    // waitIdle makes sure the click request has fully ended before the test looks for a followed
    // redirect.
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(server.requestCount("/followed"), 0);
    EXPECT_EQ(env.analytics->eventNames(), (QStringList { "NewsScreen", "smsOpened" }));

    // Cancelled: nothing logged, still closed. Sent: "smsSend".
    finish(platform::MessageComposer::Result::Cancelled);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(env.analytics->eventNames(), (QStringList { "NewsScreen", "smsOpened" }));
    // A second controller tied to the same manager checks the other result: finishing with 1 logs
    // "smsSend" with source "news".
    VXNewsViewController other(splashItem(), news);
    other.messageComposeViewControllerDidFinish(1);
    EXPECT_EQ(env.analytics->eventNames().back(), "smsSend");
    EXPECT_EQ(env.analytics->events().back().parameters.value("source"), "news");
}

TEST_F(NewsSplashFlow, ASceneThatWentAwayGetsNoSplash)
{
    writeGridCache();
    platform::PropertyList::writeFile(VXNews::dataSplashFilePath(), VXNews::dictionaryFromJson(item(7)));
    writeFile(VXNews::dataSplashImagePath(), FakePromoServer::picture(194, 194));
    auto news = launch();
    ASSERT_TRUE(news->hasPendingNewsToShow());
    auto host = std::make_unique<QWidget>();
    news->showPendingNews(host.get());
    // The host widget is destroyed before the presentation delay ends. Once the delay elapses, the
    // manager must report no parent view.
    host.reset();
    time.loop.advance(VXNews::kPresentationDelay);
    EXPECT_EQ(news->parentView(), nullptr);
}
