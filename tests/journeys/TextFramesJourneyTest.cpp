// Texts that sit in their frames, as a person sees them in the window on a phone, a retina phone
// and a tablet at half, native and double size: the share menu's "Share to:" lies above its panel,
// not across the panel's border; the news splash's "NEW" badge lies beside the title's banner,
// clear of the banner and of the description's box, the banner above the box and the action
// button below it. The YouTube and Facebook results (with and without a link to share) and the
// message sheets keep their texts inside their panels, their panels inside the sheet and the sheet
// inside the screen, with nothing of a tablet's sheet drawn outside its rounded corners.
#include "journeys/AppJourney.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/MemoryCredentialStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/SplashArt.h"
#include "promo/news/VXNews.h"
#include "promo/news/VXNewsViewController.h"
#include "promo/util/VXResources.h"
#include "scene/ChirrixViewController.h"
#include "sharing/FacebookBeforeUploadView.h"
#include "sharing/FacebookSession.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/Preshare.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareMessage.h"
#include "sharing/ShareTextField.h"
#include "sharing/VXBorderLabel.h"
#include "sharing/YouTubeUpload.h"
#include "sharing/YouTubeUploadFinished.h"
#include "support/FakeFacebookServer.h"
#include "support/FakeYouTubeServer.h"
#include "support/TempHome.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QDateTime>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

class TextFramesJourney : public ::testing::TestWithParam<JourneyScreen> { };

// Where a widget lies in the coordinates of an ancestor.
QRectF frameIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRectF(QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size()));
}

// The rectangle the outlined title's letters take, outline included, in the label's coordinates.
QRectF titleTextRect(const VXBorderLabel* label)
{
    QFont font;
    const QStringList lines = label->lines(&font);
    const QFontMetricsF metrics(font);
    qreal width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const qreal height = metrics.height() * lines.size();
    const qreal outline = VXBorderLabel::kOutlineWidth / 2;
    return QRectF((label->width() - width) / 2, (label->height() - height) / 2, width, height).adjusted(-outline, -outline, outline, outline);
}

// The rectangle a white share label's letters take, in the label's coordinates.
QRectF shareTextRect(const ShareLabel* label)
{
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return QFontMetricsF(label->fittedFont()).boundingRect(QRectF(label->contentsRect()), flags, label->text());
}

// Where the letters of a sharing screen's label lie, in the coordinates of an ancestor.
QRectF lettersIn(const QLabel* label, const QWidget* ancestor)
{
    const QRectF letters = dynamic_cast<const VXBorderLabel*>(label) ? titleTextRect(static_cast<const VXBorderLabel*>(label))
                                                                      : shareTextRect(static_cast<const ShareLabel*>(label));
    return letters.translated(frameIn(label, ancestor).topLeft());
}

std::string describe(const QRectF& r)
{
    return "(" + std::to_string(int(r.x())) + ", " + std::to_string(int(r.y())) + ", " + std::to_string(int(r.width())) + " x "
        + std::to_string(int(r.height())) + ")";
}

// Inside the sharing sheet's frame line (drawn 4 points in, 3 wide).
QRectF sheetFrame(const QWidget* sheet)
{
    return QRectF(sheet->rect()).adjusted(5.5, 5.5, -5.5, -5.5);
}

// The sheet draws nothing outside its rounded corners: rendered on its own over nothing, a point
// two points in from each corner stays clear. Only the tablet's sheet is rounded; the phone's fills
// the screen.
void expectClearCorners(const QWidget* sheet, const std::string& what)
{
    QImage drawn(sheet->size() * 2, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(2);
    drawn.fill(Qt::transparent);
    const_cast<QWidget*>(sheet)->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const int w = drawn.width(), h = drawn.height();
    for (QPoint corner : { QPoint(4, 4), QPoint(w - 5, 4), QPoint(4, h - 5), QPoint(w - 5, h - 5) })
        EXPECT_EQ(qAlpha(drawn.pixel(corner)), 0) << what << ": drawn outside the rounded corner at pixel " << corner.x() << ", " << corner.y();
}

// What a person sees of a result panel on the sharing screen: the sheet inside the window's scene;
// the picture behind the share rows inside the sheet's frame; each text and button inside the
// picture's frame line when it lies on the picture, else inside the sheet's frame and off the
// picture; no text over a logo or a button.
void expectResultInFrames(AppJourney& app, const QWidget* panel)
{
    const ShareMainView* sheet = app.sharingScreen();
    ASSERT_NE(sheet, nullptr);
    const QWidget* scene = app.scene()->view();
    EXPECT_TRUE(QRectF(scene->rect()).contains(frameIn(sheet, scene))) << "the sheet " << describe(frameIn(sheet, scene));
    const QRectF frame = sheetFrame(sheet);
    if (app.screen.tablet())
        expectClearCorners(sheet, "the sharing sheet");

    QRectF picture;
    std::vector<QRectF> logos, buttons;
    for (const auto* view : panel->findChildren<platform::ImageView*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRectF r = frameIn(view, sheet);
        if (view->isVisible() && r.width() * r.height() > picture.width() * picture.height())
            picture = r;
    }
    for (const auto* view : panel->findChildren<platform::ImageView*>(QString(), Qt::FindDirectChildrenOnly))
        if (view->isVisible() && frameIn(view, sheet) != picture)
            logos.push_back(frameIn(view, sheet));
    if (!picture.isEmpty())
        EXPECT_TRUE(frame.contains(picture)) << "the picture " << describe(picture) << " leaves the sheet's frame " << describe(frame);
    // The picture's frame line is drawn 3 points in, 3 wide.
    const QRectF pictureFrame = picture.adjusted(4.5, 4.5, -4.5, -4.5);
    // On the picture when its middle is, else inside the sheet's frame and clear of the picture.
    auto expectInPlace = [&](const QRectF& r, const std::string& what) {
        if (!picture.isEmpty() && picture.contains(r.center())) {
            EXPECT_TRUE(pictureFrame.contains(r)) << what << " " << describe(r) << " leaves the picture's frame " << describe(pictureFrame);
        } else {
            EXPECT_TRUE(frame.contains(r)) << what << " " << describe(r) << " leaves the sheet's frame " << describe(frame);
            EXPECT_FALSE(r.intersects(picture)) << what << " " << describe(r) << " straddles the picture's edge " << describe(picture);
        }
    };
    for (const auto* button : panel->findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!button->isVisible() || button->objectName() == "shareCloseButton")
            continue;
        buttons.push_back(frameIn(button, sheet));
        expectInPlace(buttons.back(), "the button \"" + button->currentTitle().toStdString() + "\"");
    }
    for (const auto* label : panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const std::string what = "\"" + label->text().toStdString() + "\"";
        EXPECT_TRUE(app.user().seesText(label->text()));
        const QRectF letters = lettersIn(label, sheet);
        expectInPlace(letters, what);
        for (const QRectF& other : logos)
            EXPECT_FALSE(letters.intersects(other)) << what << " " << describe(letters) << " over a logo " << describe(other);
        for (const QRectF& other : buttons)
            EXPECT_FALSE(letters.intersects(other)) << what << " " << describe(letters) << " over a button " << describe(other);
    }
}

}

TEST_P(TextFramesJourney, TheShareMenusTitleLiesAboveItsPanel)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.recordAndOpenShareMenu());
    EXPECT_TRUE(app.waitForTransitions());
    Preshare* menu = app.shareMenu();
    ASSERT_NE(menu, nullptr);
    VXBorderLabel* label = menu->label();
    ASSERT_TRUE(app.user().seesText(Preshare::kTitle));
    const QRectF text = titleTextRect(label).translated(frameIn(label, menu).topLeft());
    const QRectF panel = frameIn(menu->panelPicture(), menu);
    EXPECT_TRUE(QRectF(menu->rect()).contains(text));
    EXPECT_LE(text.bottom(), panel.top()) << "the title's letters reach " << text.bottom() << ", the panel starts at " << panel.top();
    for (Preshare::PreshareButtonTag tag : { Preshare::PreshareButtonTag::Close, Preshare::PreshareButtonTag::Play }) {
        platform::Button* button = menu->button(tag);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(text.intersects(frameIn(button, menu))) << "over the button of tag " << int(tag);
    }
    EXPECT_TRUE(app.saveScreenshot("share-menu-title"));
}

TEST_P(TextFramesJourney, TheNewsSplashsBadgeLiesBesideTheTitlesBanner)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(PromoTestEnvironment::leaveDayOldGridCache());
    app.server.setPicture("/news/vessa194.png", FakePromoServer::picture(194, 194, 2));
    // A retina phone asks for the picture's twin of twice the size.
    app.server.setPicture("/news/vessa388.png", FakePromoServer::picture(388, 388, 2));
    app.server.setGridAnswer(FakePromoServer::gridAnswerWithNews(R"({"appGroups":[]})",
        { { "timestamp", "1700000000" }, { "title", "Meet Vessa, the parrot's friend" }, { "description", "A new friend for Zolto." },
            { "imageUrl", app.server.url("/news/vessa194.png").toStdString() }, { "url", "https://store.example/vessa" },
            { "okButtonText", "Get it" }, { "appId", "vxvessa" } }));
    ASSERT_TRUE(app.launch());
    QPointer<VXNewsViewController> splash;
    ASSERT_TRUE(app.user().waitUntil([&] {
        splash = VXNews::sharedNews().newsViewController();
        return splash && platform::ModalPresenter::isPresented(splash);
    }, 10000));
    ASSERT_TRUE(app.waitForTransitions());
    ASSERT_TRUE(app.user().seesText("Meet Vessa, the parrot's friend"));
    ASSERT_TRUE(app.user().canSee(splash->badge()));

    const QImage background = VXResources::image(app.screen.tablet() ? "splash-advert-form.png" : "wealth-splash-background.png");
    ASSERT_FALSE(background.isNull());
    const QRect title = splash->lblTitle()->geometry();
    const SplashArt art = splashArt(background, title, splash->txtDescription()->geometry());
    const QRect badge = splash->badge()->geometry();
    EXPECT_FALSE(badge.intersects(art.banner)) << "the badge from x " << badge.x() << ", the banner to x " << art.banner.right();
    EXPECT_FALSE(badge.intersects(art.box)) << "the badge to y " << badge.bottom() << ", the box from y " << art.box.top();
    EXPECT_TRUE(splash->rect().contains(badge));
    EXPECT_LE(badge.left() - art.banner.right(), 6) << "beside the banner's end";
    EXPECT_LE(QFontMetrics(splash->lblTitle()->font()).horizontalAdvance(splash->lblTitle()->text()), title.width());
    // The title's banner lies above the description's box, not across its top edge, and the action
    // button (its picture's pill starts a point down) below the box.
    EXPECT_LT(art.banner.bottom(), art.box.top()) << "the banner to y " << art.banner.bottom() << ", the box from y " << art.box.top();
    EXPECT_TRUE(splash->rect().contains(art.banner));
    const QRect action = splash->btnDownload()->geometry();
    EXPECT_GT(action.top() + 1, art.box.bottom()) << "the action button from y " << action.top() << ", the box to y " << art.box.bottom();
    EXPECT_TRUE(app.saveScreenshot("news-splash-badge"));
}

// The result screens and the message sheets, reached from the share menu with the services on
// 127.0.0.1 and a Facebook log-in kept from an earlier share.
class ResultFramesJourney : public ::testing::TestWithParam<JourneyScreen> {
protected:
    void SetUp() override
    {
        platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
        qputenv("XDG_VIDEOS_DIR", app.env.home.filePath("Videos").toUtf8());
    }
    void TearDown() override
    {
        resetUserFolders();
        platform::CredentialStore::setShared(nullptr);
        FakeFacebookServer::removeSettings();
    }

    ::testing::AssertionResult launchAndRecord()
    {
        if (auto launched = app.launch(); !launched)
            return launched;
        app.assumeOnline();
        return app.recordAndOpenShareMenu(800);
    }

    // Waits until the person sees the widget the share leads to.
    ::testing::AssertionResult waitToSee(const std::function<const QWidget*()>& widget, const char* what, int timeoutMs = 60000)
    {
        if (!app.user().waitUntil([&] { return widget() && app.user().canSee(widget()); }, timeoutMs))
            return ::testing::AssertionFailure() << "no " << what << "; shown: " << app.user().visibleTexts().join(" | ").toStdString();
        if (auto settled = app.waitForTransitions(); !settled)
            return settled;
        return ::testing::AssertionSuccess();
    }

    // Facebook from the menu, the comment's upload button, up to the result.
    FacebookUploadFinished* shareToFacebook(bool withLink)
    {
        facebook.installSettings();
        if (withLink)
            app.setSetting("FACEBOOKVIDEOPAGEPREFIX", "https://video.example/watch?v=");
        platform::CredentialStore::shared().setValue(FacebookSession::kAccessTokenKey, QString::fromStdString(FakeFacebookServer::kToken));
        platform::UserDefaults::standard().setString(
            FacebookSession::kExpirationDateKey, QDateTime::currentDateTimeUtc().addDays(30).toString(FacebookSession::kDateFormat));
        platform::UserDefaults::standard().synchronize();
        EXPECT_TRUE(launchAndRecord());
        EXPECT_TRUE(app.tapShareMenu(Preshare::PreshareButtonTag::ShareFacebook));
        auto comment = [&]() -> const QWidget* {
            const FacebookBeforeUploadView* view = app.sharingScreen() ? app.sharingScreen()->facebookBeforeUploadView() : nullptr;
            return view ? view->shareButton() : nullptr;
        };
        if (!waitToSee(comment, "comment panel") || !app.user().tap(comment()))
            return nullptr;
        FacebookUploadFinished* result = app.sharingScreen()->facebookUploadFinished();
        return waitToSee([&] { return result->buttonClose(); }, "Facebook result") ? result : nullptr;
    }

    // YouTube from the menu, the form filled in with the fake's account, up to the result.
    YouTubeUploadFinished* shareToYouTube()
    {
        app.setSetting("YOUTUBELOGINURL", youtube.loginUrl());
        app.setSetting("YOUTUBEUPLOADFEEDURL", youtube.uploadFeedPattern());
        EXPECT_TRUE(launchAndRecord());
        EXPECT_TRUE(app.tapShareMenu(Preshare::PreshareButtonTag::ShareYoutube));
        auto form = [&]() -> YouTubeUpload* { return app.sharingScreen() ? app.sharingScreen()->youTubeUpload() : nullptr; };
        if (!waitToSee([&]() -> const QWidget* { return form() ? form()->usernameView() : nullptr; }, "YouTube form"))
            return nullptr;
        for (auto [field, text] : { std::pair<const QWidget*, QString> { form()->usernameView(), "parrot@example.org" },
                 std::pair<const QWidget*, QString> { form()->passwordView(), "secret" } }) {
            EXPECT_TRUE(app.user().tap(field));
            app.user().typeText(text);
        }
        if (!app.user().tap(form()->shareButton()))
            return nullptr;
        YouTubeUploadFinished* result = app.sharingScreen()->uploadYouTubeFinished();
        return waitToSee([&] { return result->buttonSendViaEmail(); }, "YouTube result") ? result : nullptr;
    }

    ShareMessage* waitForMessage()
    {
        ShareMessage* message = nullptr;
        const bool seen = waitToSee([&]() -> const QWidget* {
            message = app.sharingScreen() ? app.sharingScreen()->shareMessage() : nullptr;
            return message ? message->closeButton() : nullptr;
        }, "message");
        return seen ? message : nullptr;
    }

    // A message sheet as a person sees it: as large as the sharing sheet and inside the screen,
    // nothing drawn outside a tablet's rounded corners, its icon and text inside the frame, the
    // text clear of the icon and of the X.
    void expectMessageInFrames(const ShareMessage* message)
    {
        const ShareMainView* sheet = app.sharingScreen();
        const QWidget* scene = app.scene()->view();
        EXPECT_TRUE(QRectF(scene->rect()).contains(frameIn(message, scene))) << "the message " << describe(frameIn(message, scene));
        EXPECT_EQ(message->geometry(), sheet->rect());
        if (app.screen.tablet()) {
            expectClearCorners(message, "the message");
            expectClearCorners(sheet, "the sharing sheet under the message");
        }
        const QRectF letters = lettersIn(message->label(), message);
        EXPECT_TRUE(sheetFrame(message).contains(letters)) << "the text " << describe(letters);
        EXPECT_FALSE(letters.intersects(frameIn(message->closeButton(), message))) << "the text " << describe(letters) << " under the X";
        ASSERT_NE(message->iconView(), nullptr);
        const QRectF icon = frameIn(message->iconView(), message);
        EXPECT_TRUE(sheetFrame(message).contains(icon));
        EXPECT_FALSE(letters.intersects(icon)) << "the text " << describe(letters) << " over the icon " << describe(icon);
    }

    AppJourney app { GetParam() };
    FakeFacebookServer facebook;
    FakeYouTubeServer youtube;
};

TEST_P(ResultFramesJourney, TheFacebookResultWithItsShareLink)
{
    // "Your video was uploaded to Facebook." lay across the top edge of the picture behind the
    // share rows and was wider than it.
    FacebookUploadFinished* result = shareToFacebook(true);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->buttonSendViaEmail(), nullptr);
    EXPECT_TRUE(app.user().canSee(result->buttonSendViaEmail()));
    EXPECT_TRUE(app.user().seesText(FacebookUploadFinished::kShareLink));
    expectResultInFrames(app, result);
    EXPECT_TRUE(app.saveScreenshot("frames-facebook-result-link"));
}

TEST_P(ResultFramesJourney, TheFacebookResultWithoutAShareLink)
{
    FacebookUploadFinished* result = shareToFacebook(false);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->buttonSendViaEmail(), nullptr);
    EXPECT_FALSE(app.user().seesText(FacebookUploadFinished::kShareLink));
    expectResultInFrames(app, result);
    EXPECT_TRUE(app.saveScreenshot("frames-facebook-result"));
}

TEST_P(ResultFramesJourney, TheYouTubeResultWithItsShareLinks)
{
    // The picture behind "Share link:" and its two buttons ran past the bottom of the tablet's sheet
    // and off the bottom of the phone's screen.
    YouTubeUploadFinished* result = shareToYouTube();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(app.user().canSee(result->buttonPostToFacebook()));
    expectResultInFrames(app, result);
    EXPECT_TRUE(app.saveScreenshot("frames-youtube-result"));
}

TEST_P(ResultFramesJourney, ThePhotosMessageSheet)
{
    // On a tablet the message's square corners showed dark outside the sheet's rounded frame.
    ASSERT_TRUE(launchAndRecord());
    ASSERT_TRUE(app.tapShareMenu(Preshare::PreshareButtonTag::SharePhotos));
    ShareMessage* message = waitForMessage();
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(app.user().seesText(ShareMainView::kVideoSaved));
    expectMessageInFrames(message);
    EXPECT_TRUE(app.saveScreenshot("frames-photos-message"));
}

TEST_P(ResultFramesJourney, TheMailMessageSheetOverTheYouTubeResult)
{
    // Without a mail client on the machine the mail goes to the drafts folder, which the message names.
    app.setSetting("MAILLAUNCHER", app.env.home.filePath("no-mail-client"));
    YouTubeUploadFinished* result = shareToYouTube();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(app.user().tap(result->buttonSendViaEmail()));
    platform::MailComposeView* compose = nullptr;
    ASSERT_TRUE(waitToSee([&]() -> const QWidget* {
        compose = app.user().root()->window()->findChild<platform::MailComposeView*>();
        return compose ? compose->sendButton() : nullptr;
    }, "compose screen"));
    ASSERT_TRUE(app.user().tap(compose->sendButton()));
    ShareMessage* message = waitForMessage();
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(app.user().seesText(ShareMainView::kMailSaved));
    expectMessageInFrames(message);
    EXPECT_TRUE(app.saveScreenshot("frames-mail-message"));
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFramesJourney, ::testing::ValuesIn(everyJourneyScreen()), journeyScreenTestName);
INSTANTIATE_TEST_SUITE_P(Screens, ResultFramesJourney, ::testing::ValuesIn(everyJourneyScreen()), journeyScreenTestName);
