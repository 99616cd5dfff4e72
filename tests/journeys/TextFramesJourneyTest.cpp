// Texts that sit in their frames, as a person sees them in the window on a phone and a tablet at
// half, native and double size: the share menu's "Share to:" lies above its panel, not across the
// panel's border, and the news splash's "NEW" badge lies beside the title's banner, clear of the
// banner and of the description's box.
#include "journeys/AppJourney.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/SplashArt.h"
#include "promo/news/VXNews.h"
#include "promo/news/VXNewsViewController.h"
#include "promo/util/VXResources.h"
#include "sharing/Preshare.h"
#include "sharing/VXBorderLabel.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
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
    EXPECT_TRUE(app.saveScreenshot("news-splash-badge"));
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFramesJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);
