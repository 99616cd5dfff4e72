// The about screen: its button row by the server's settings, its page and links, and its close.
#include "appconfig/AboutViewControllerIpad.h"
#include "appconfig/NewsletterController.h"
#include "appconfig/UITextViewWithLinks.h"
#include "appconfig/VorbexAboutViewController.h"
#include "platform/core/Device.h"
#include "platform/core/Settings.h"
#include "promo/NewsFixture.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/ScreenShots.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Counts closeVorbexAbout calls so the close button can be checked.
struct RecordingDelegate : VorbexAboutViewController::Delegate {
    int closed = 0;
    void closeVorbexAbout() override { ++closed; }
};

void useGrid(const QString& json)
{
    // Loads the JSON into the shared apps grid, where the about screen reads its button settings.
    VXAppsGrid::sharedAppsGrid().updateAppsGridWithJSONStr(json, true);
}

QRect frameOf(QWidget* w)
{
    // An absent button gives an empty rectangle, which a case writes as {}.
    return w ? w->geometry() : QRect();
}

}

TEST(AboutScreen, TheButtonRowFollowsTheServerSettings)
{
    PromoTestEnvironment env;
    // A URL of "0" hides its button. Phone buttons are 40 by 40 at y 387, spaced 50 apart from x
    // 27 when three show. Tablet ones are 50 by 50 at y 515, spaced 72 apart from x 22.
    struct Case {
        const char* name;
        platform::DeviceProfile profile;
        QString grid;
        QRect facebook, twitter, newsletter;
    } cases[] = {
        { "phone-none", platform::DeviceProfile::Phone, R"({"aboutFBUrl":"0","aboutTWUrl":"0"})", {}, {}, {} },
        { "phone-twitter", platform::DeviceProfile::Phone, R"({"aboutTWUrl":"https://tw.example/vorbex"})", {},
            { 10, 387, 40, 40 }, {} },
        { "phone-all", platform::DeviceProfile::Phone,
            R"({"aboutFBUrl":"https://fb.example/vorbex","aboutTWUrl":"https://tw.example/vorbex","subscriptionEmail":"n@v.example"})",
            { 27, 387, 40, 40 }, { 77, 387, 40, 40 }, { 127, 387, 40, 40 } },
        { "tablet-all", platform::DeviceProfile::Tablet,
            R"({"aboutFBUrl":"https://fb.example/vorbex","aboutTWUrl":"https://tw.example/vorbex","subscriptionEmail":"n@v.example"})",
            { 22, 515, 50, 50 }, { 94, 515, 50, 50 }, { 166, 515, 50, 50 } },
        { "tablet-mail", platform::DeviceProfile::Tablet, R"({"subscriptionEmail":"n@v.example"})", {}, {}, { 22, 515, 50, 50 } },
    };
    for (const Case& c : cases) {
        ProfileScope profile(c.profile);
        useGrid(c.grid);
        VorbexAboutViewController about;
        const bool tablet = c.profile == platform::DeviceProfile::Tablet;
        // Phone screens are 320 by 480 and tablet ones 540 by 620, whatever buttons show.
        EXPECT_EQ(about.size(), tablet ? QSize(540, 620) : QSize(320, 480)) << c.name;
        EXPECT_EQ(frameOf(about.facebookButton()), c.facebook) << c.name;
        EXPECT_EQ(frameOf(about.twitterButton()), c.twitter) << c.name;
        EXPECT_EQ(frameOf(about.newsletterButton()), c.newsletter) << c.name;
        EXPECT_EQ(about.webView()->geometry(), tablet ? QRect(0, 0, 540, 495) : QRect(20, 25, 280, 352)) << c.name;
        // The close button needs a background image, since that image's size sets the button's
        // geometry.
        const QSize close = about.closeButton()->backgroundSize();
        ASSERT_FALSE(close.isEmpty());
        // The close button sits flush with the tablet's top right corner, or 5 from the phone's
        // right edge at y 10.
        EXPECT_EQ(about.closeButton()->geometry(),
            tablet ? QRect(540 - close.width(), 0, close.width(), close.height()) : QRect(315 - close.width(), 10, close.width(), close.height()))
            << c.name;
        EXPECT_TRUE(about.webView()->toPlainText().contains("Zolto")) << "the bundle's about page";
        EXPECT_TRUE(saveScreenShots(&about, QStringLiteral("about-%1").arg(c.name)));
        // Pressing newsletter must show exactly one alert. It is dismissed and the shared
        // newsletter reset, so the next case starts without that state.
        if (about.newsletterButton()) {
            emit about.newsletterButton()->pressed();
            auto alerts = platform::AlertView::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1) << c.name;
            EXPECT_TRUE(saveScreenShots(&about, QStringLiteral("newsletter-alert-%1").arg(c.name)));
            alerts[0]->dismissWithClickedButtonIndex(0);
            NewsletterController::resetSharedNewsletter();
        }
    }
}

TEST(AboutScreen, LinksOpenOutsideAndButtonsLogAndAct)
{
    PromoTestEnvironment env;
    ProfileScope profile(platform::DeviceProfile::Phone);
    useGrid(R"({"aboutFBUrl":"https://fb.example/vorbex","aboutTWUrl":"https://tw.example/vorbex","subscriptionEmail":"n@v.example"})");
    RecordingDelegate delegate;
    VorbexAboutViewController about;
    about.setDelegate(&delegate);
    const QString page = about.webView()->toHtml();

    // Only the https address may open outside; a file address and a relative page open nothing.
    struct Link {
        QString url;
        bool opened;
    } links[] = { { "https://vorbex.example/", true }, { "file:///etc/passwd", false }, { "about.html", false } };
    for (const Link& l : links) {
        env.opened.clear();
        emit about.webView()->anchorClicked(QUrl(l.url));
        EXPECT_EQ(env.opened.size(), l.opened ? 1u : 0u) << l.url.toStdString();
    }
    // Clicking links must not move the text browser away from its page.
    EXPECT_EQ(about.webView()->toHtml(), page) << "the page stays";

    env.opened.clear();
    emit about.facebookButton()->pressed();
    emit about.twitterButton()->pressed();
    // Each button opens its configured address, in press order.
    ASSERT_EQ(env.opened.size(), 2u);
    EXPECT_EQ(env.opened[0].toString(), "https://fb.example/vorbex");
    EXPECT_EQ(env.opened[1].toString(), "https://tw.example/vorbex");
    emit about.newsletterButton()->pressed();
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->tag(), NewsletterController::kQuestionAlertTag);
    // The ask is counted for the about screen, with the leading space the expected string has.
    EXPECT_EQ(NewsletterController::sharedNewsletter().eventAppendAskCount(), " about");
    alerts[0]->dismissWithClickedButtonIndex(0);
    emit about.closeButton()->pressed();
    EXPECT_EQ(delegate.closed, 1);
    // Only AboutScreen events count. Their clicked values must list the four presses in order, so
    // the link clicks above log none.
    QStringList clicked;
    for (const auto& e : env.analytics->events())
        if (e.name == "AboutScreen")
            clicked << e.parameters.value("clicked").toString();
    EXPECT_EQ(clicked, (QStringList { "facebookIcon", "twitterIcon", "subscribeToNewsletterIcon", "close" }));
    NewsletterController::resetSharedNewsletter();
}

// The page's link to the maker's web site comes from the setting "MakerWebSiteUrl": without a web
// address there, its paragraph is not shown at all.
TEST(AboutScreen, ThePagesWebSiteLinkShowsOnlyWhenConfigured)
{
    PromoTestEnvironment env;
    ProfileScope profile(platform::DeviceProfile::Phone);
    // Only http and https addresses are shown; empty, file, javascript and bare host names give no
    // link. The unset case must come first, since the loop never clears a value set by an earlier
    // case.
    struct Case {
        const char* setting; // null: not set
        QString shown;       // the link's address, empty: no link and no paragraph
    } cases[] = {
        { nullptr, {} },
        { "", {} },
        { "https://maker.example/apps", "https://maker.example/apps" },
        { "http://maker.example", "http://maker.example" },
        { "file:///etc/passwd", {} },
        { "javascript:alert(1)", {} },
        { "maker.example", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(not set)");
        if (c.setting)
            env.set("MakerWebSiteUrl", QString::fromUtf8(c.setting));
        // Rebuilt after each set so the controller below reads this case's value.
        platform::Settings::resetShared();
        VorbexAboutViewController about;
        QStringList anchors;
        // Collects every anchor href by walking the document's blocks and fragments.
        for (QTextBlock block = about.webView()->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor())
                    anchors << it.fragment().charFormat().anchorHref();
        const QString text = about.webView()->toPlainText();
        // The address appears only as the link's target, never as page text.
        EXPECT_FALSE(text.contains("example")) << "no placeholder address";
        EXPECT_TRUE(text.contains("Talk to Zolto")) << "the rest of the page stays";
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(anchors.isEmpty()) << anchors.join(", ").toStdString();
            EXPECT_FALSE(text.contains("web site"));
            continue;
        }
        EXPECT_EQ(anchors, QStringList { c.shown });
        EXPECT_TRUE(text.contains("More fun apps on the Vorbex web site."));
        env.opened.clear();
        // Clicking the one anchor must open exactly its address.
        emit about.webView()->anchorClicked(QUrl(anchors[0]));
        ASSERT_EQ(env.opened.size(), 1u);
        EXPECT_EQ(env.opened[0].toString(), c.shown);
    }
    // Rebuilt once more so settings are read afresh for later tests.
    platform::Settings::resetShared();
}

TEST(AboutScreen, TheOlderAboutViewClosesOnATouch)
{
    PromoTestEnvironment env;
    struct Closer : AboutViewControllerIpad::Delegate {
        int closed = 0;
        void closeAbout() override { ++closed; }
    } closer;
    // The older view shows the given text as its whole plain text.
    AboutViewControllerIpad old("About Zolto");
    old.resize(320, 480);
    old.setDelegate(&closer);
    EXPECT_EQ(old.aboutText()->toPlainText(), "About Zolto");
    // A click anywhere, here at (5, 5), closes the older view.
    QTest::mouseClick(&old, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(closer.closed, 1);
    // openAboutUrl answers false until the web site setting is given.
    EXPECT_FALSE(old.openAboutUrl()) << "no web site configured";
    env.set("MAKERWEBSITEURL", "https://vorbex.example/");
    EXPECT_TRUE(old.openAboutUrl());

    // A tap on the text view with links reaches the view behind it.
    struct Catcher : QWidget {
        using QWidget::QWidget;
        int released = 0;
        void mouseReleaseEvent(QMouseEvent*) override { ++released; }
    } catcher;
    catcher.resize(200, 200);
    auto* text = new UITextViewWithLinks(&catcher);
    text->setGeometry(0, 0, 200, 200);
    catcher.show();
    // The click goes to the text view's viewport; the catcher behind it must still receive the
    // release.
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_GE(catcher.released, 1);
}
