// The offer pop-up on phone and tablet: the offer shown (entities decoded, icon rounded), the
// display ad in place of title and icon, the refresh cycle with the service's notifications,
// stepping through a pack's offers, installing and closing.
#include "promo/rewards/RewardFixtures.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/WidgetShots.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "promo/offers/AppCircleOfferView.h"
#include "promo/offers/OfferWallServiceClient.h"
#include "promo/util/VXActivityIndicator.h"
#include "support/ManualRunLoop.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

class QuietClient final : public OfferWallServiceClient {
public:
    void setFeaturedAppDisplayCount(int) override {}
    // Each featured-app request is counted. The refresh test expects 1 after the first tap and 2
    // after the second. The pack test expects 0, because stepping through a pack never asks the
    // service.
    void requestFeaturedApp(const QString&) override { ++featured; }
    void requestPoints() override {}
    void spendPoints(int) override {}
    void requestDisplayAd(DisplayAdDelegate*) override {}
    // The close in the display-ad test must lead to exactly one refresh here.
    void refreshDisplayAd() override { ++refreshes; }
    void detachDisplayAdDelegate(DisplayAdDelegate*) override {}
    int featured = 0;
    // This client never posts any notification itself, so the refresh test plays the service's
    // part by posting on the default center by hand.
    int refreshes = 0;
};

struct Opener : AppCircleOfferView::Delegate {
    int closes = 0;
    // Each view calls this once when it is closed. Two views are opened and closed in the
    // phone/tablet loop, which gives 2.
    void closeAppCircleView() override { ++closes; }
};

// Builds a 114-square icon: a white disc spanning 27..87 with a darker disc spanning 45..69 inside
// it. The sample at 3/10 of the width and half the height is (34, 57) at this size. That point is
// 23 from the centre, so it lies inside the white disc (radius 30) and outside the dark one
// (radius 12). The proportion holds if the view scales the icon.
QImage appIcon(QColor color)
{
    QImage image(114, 114, QImage::Format_ARGB32);
    image.fill(color);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(27, 27, 60, 60));
    p.setBrush(color.darker(160));
    p.drawEllipse(QRectF(45, 45, 24, 24));
    return image;
}

std::shared_ptr<AppCircleOffer> offer(const QString& name, QColor color, bool service = false)
{
    auto o = std::make_shared<AppCircleOffer>();
    o->appName = name;
    o->appIcon = appIcon(color);
    // Spaces are removed to form the path, so "Hopper" opens "/Hopper" in the install test.
    o->referralUrl = "http://store.invalid/" + QString(name).remove(' ');
    // A flagged offer is one of the service's. For such an offer, refresh asks the client, and
    // install opens the referral URL without cookies.
    o->isTapJoyOffer = service;
    return o;
}

class AppCircleOfferViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed clock keeps any timestamp the view records predictable.
        time.clock.set(1000000);
        // The shared client is registered before any view is built and cleared afterwards. This
        // keeps later tests from reaching a client that died with this fixture.
        OfferWallServiceClient::setShared(&client);
        PurchasePacks::setSharedPurchasePacks(PurchasePacks::create<TestCatalogue>());
        status = std::make_shared<RecordingStatus>();
    }
    void TearDown() override
    {
        OfferWallServiceClient::setShared(nullptr);
        PurchasePacks::setSharedPurchasePacks(nullptr);
    }

    // Callers must enter a DeviceProfileScope first, because the layout is picked from the current
    // profile when the view is constructed. Everything is set before viewDidLoad. The cookies
    // carry reward type "seedPack" and amount 5, which the install test finds in the opened URL.
    // The screen is shown so that isVisible checks hold. The view is parented to the screen, so
    // the screen deletes it.
    AppCircleOfferView* open(std::shared_ptr<AppCircleOffer> shown, std::shared_ptr<PurchasePack> pack = nullptr)
    {
        auto* view = new AppCircleOfferView(AppCircleOfferView::layoutNameForDevice(), std::move(shown), &screen);
        view->setCharacterStatus(status);
        view->setFlurryOfferCookies(AppCircleOffers::getUserCookiesForOffer("seedPack", 5));
        view->setPurchasePack(std::move(pack));
        view->setDelegate(&opener);
        EXPECT_TRUE(view->viewDidLoad());
        screen.show();
        view->show();
        return view;
    }

    // Members are destroyed in reverse order, so the screen and its views go before the opener,
    // status and client the views point to.
    PromoTestEnvironment env;
    ManualTime time;
    QuietClient client;
    std::shared_ptr<RecordingStatus> status;
    Opener opener;
    QWidget screen;
};

TEST_F(AppCircleOfferViewTest, ShowsTheOfferOnPhoneAndTablet)
{
    for (auto profile : { platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet }) {
        DeviceProfileScope scope(profile);
        // The view is expected to fill the screen: 768x1024 on tablet and 320x480 on phone.
        screen.resize(platform::Device::screenSize());
        // The title holds HTML entities. The view must decode them and show the result as plain
        // text, so "<Chase>" is not read as markup.
        auto* view = open(offer("Tom &amp; Jerry&#39;s Cheese &lt;Chase&gt;", QColor(240, 130, 40)));
        const bool tablet = profile == platform::DeviceProfile::Tablet;
        EXPECT_EQ(view->size(), tablet ? QSize(768, 1024) : QSize(320, 480));
        ASSERT_NE(view->offerLblTitle(), nullptr);
        EXPECT_EQ(view->offerLblTitle()->text(), "Tom & Jerry's Cheese <Chase>");
        EXPECT_EQ(view->offerLblTitle()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(view->offerLblTitle()->isVisible());
        // The icon is clipped to a rounded square: its corners are clear.
        const QImage icon = view->offerIcon()->image();
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(icon.pixelColor(icon.width() * 3 / 10, icon.height() / 2), QColor(Qt::white));
        // A plain offer without a pack cannot be refreshed.
        EXPECT_FALSE(view->canBeRefreshed());
        EXPECT_FALSE(view->btnRefresh()->isVisible());
        EXPECT_FALSE(view->spinRefresh()->isVisible());
        // The install button covers the whole view.
        EXPECT_EQ(view->installAnywhereButton()->geometry(), view->rect()) << "a tap anywhere installs";
        EXPECT_TRUE(saveShots(*view, tablet ? "offer-popup-tablet" : "offer-popup-phone"));
        view->touchClose();
        EXPECT_FALSE(view->isVisible());
    }
    EXPECT_EQ(opener.closes, 2);
}

TEST_F(AppCircleOfferViewTest, RefreshAsksTheServiceAndWaitsForItsAnswer)
{
    // The service flag alone makes the offer refreshable, although there is no pack.
    auto* view = open(offer("Hopper", Qt::darkCyan, true));
    EXPECT_TRUE(view->btnRefresh()->isVisible());
    auto& center = platform::NotificationCenter::defaultCenter();

    // A notification while nothing is being refreshed changes nothing.
    center.post(kTapJoyOffersLoadFailedNotification);
    center.post(kTapJoyOffersLoadSuccessNotification, nullptr);
    EXPECT_EQ(view->offerLblTitle()->text(), "Hopper");
    EXPECT_TRUE(view->btnRefresh()->isVisible());

    // A tap on refresh asks the client once. It swaps the button for an animating spinner at the
    // same centre.
    QTest::mouseClick(view->btnRefresh(), Qt::LeftButton);
    EXPECT_EQ(client.featured, 1);
    EXPECT_TRUE(view->spinRefresh()->isAnimating());
    EXPECT_TRUE(view->spinRefresh()->isVisible());
    EXPECT_FALSE(view->btnRefresh()->isVisible());
    EXPECT_EQ(view->spinRefresh()->geometry().center(), view->btnRefresh()->geometry().center());

    // The service fails: the spinner stops and the offer stays.
    center.post(kTapJoyOffersLoadFailedNotification);
    EXPECT_FALSE(view->spinRefresh()->isAnimating());
    EXPECT_TRUE(view->btnRefresh()->isVisible());
    EXPECT_EQ(view->offerLblTitle()->text(), "Hopper");

    // The next answer brings an offer: it is shown.
    time.clock.advance(3);
    QTest::mouseClick(view->btnRefresh(), Qt::LeftButton);
    EXPECT_EQ(client.featured, 2);
    // The featured-app answer carries a name and a redirect URL. The view shows it, and the same
    // offer becomes the current one of the status's service offers.
    platform::NotificationCenter::defaultCenter().post(kOfferWallFeaturedAppNotification, nullptr,
        { { "name", "Bouncer" }, { "redirectURL", "http://offers.invalid/b" } });
    EXPECT_FALSE(view->spinRefresh()->isAnimating());
    EXPECT_EQ(view->offerLblTitle()->text(), "Bouncer");
    EXPECT_EQ(view->flurryOffer(), status->tapJoyOffers()->currentOffer());

    // Within 2 s of that offer the service refuses at once; the spinner does not stick.
    QTest::mouseClick(view->btnRefresh(), Qt::LeftButton);
    EXPECT_FALSE(view->spinRefresh()->isAnimating());
    EXPECT_TRUE(view->btnRefresh()->isVisible());
}

TEST_F(AppCircleOfferViewTest, APackWithThreeOffersCyclesThroughThem)
{
    auto pack = PurchasePack::packWithId("seedPack");
    // The view is opened with no offer, so it starts on the pack's first offer. touchRefresh
    // advances the index modulo 3, so three steps give Second, Third and back to First at index 0.
    pack->offersArray = { offer("First", Qt::red), offer("Second", Qt::green), offer("Third", Qt::blue) };
    DeviceProfileScope phone(platform::DeviceProfile::Phone);
    screen.resize(320, 480);
    auto* view = open(nullptr, pack);
    EXPECT_TRUE(view->canBeRefreshed());
    EXPECT_TRUE(view->btnRefresh()->isVisible());
    EXPECT_TRUE(saveShots(*view, "offer-popup-pack-phone"));
    QStringList seen { view->offerLblTitle()->text() };
    for (int i = 0; i < 3; ++i) {
        view->touchRefresh();
        seen << view->offerLblTitle()->text();
    }
    EXPECT_EQ(seen, QStringList({ "First", "Second", "Third", "First" }));
    EXPECT_EQ(view->purchasePackOfferIndex(), 0);
    EXPECT_EQ(client.featured, 0);
}

TEST_F(AppCircleOfferViewTest, InstallingOpensTheOfferWithItsCookies)
{
    auto* view = open(offer("Hopper", Qt::darkGreen));
    // Installing opens the referral URL with the view's cookies. It records one pending install
    // and leaves the view open.
    QTest::mouseClick(view->offerBtn(), Qt::LeftButton);
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0].path(), "/Hopper");
    EXPECT_EQ(QUrlQuery(env.opened[0]).queryItemValue("c_rewardtype"), "seedPack");
    EXPECT_EQ(status->appCircleOffers()->installTimestampKeys().size(), 1u);
    EXPECT_TRUE(view->isVisible()) << "the screen stays open";

    // Anywhere on the screen installs too, but not right beside the refresh button.
    view->btnRefresh()->hide();
    // QTest delivers the first click to the view itself, not to the button lying over it. Only the
    // second click installs, which makes 2 in all.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(view->installAnywhereButton(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(env.opened.size(), 2u);
    // A widget named refreshTouchGuard covers the refresh button's place even while the button is
    // hidden. A tap there opens nothing.
    QWidget* guard = view->childAt(view->btnRefresh()->geometry().center());
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->objectName(), "refreshTouchGuard");
    QTest::mouseClick(guard, Qt::LeftButton);
    EXPECT_EQ(env.opened.size(), 2u);

    // An offer of the service is opened by the service's client, as it is.
    auto* service = open(offer("Bouncer", Qt::darkBlue, true));
    QTest::mouseClick(service->offerBtn(), Qt::LeftButton);
    ASSERT_EQ(env.opened.size(), 3u);
    EXPECT_EQ(env.opened[2], QUrl("http://store.invalid/Bouncer"));
    EXPECT_EQ(status->tapJoyOffers()->lastPendingReward(), "seedPack");
}

TEST_F(AppCircleOfferViewTest, ADisplayAdTakesThePlaceOfTitleAndIcon)
{
    DeviceProfileScope phone(platform::DeviceProfile::Phone);
    // The ad has no parent yet. The view takes it as a child when the offer is first displayed.
    auto* ad = new QWidget;
    ad->resize(320, 30);
    auto adOffer = std::make_shared<AppCircleOffer>();
    adOffer->isTapJoyOffer = true;
    adOffer->adView = ad;
    adOffer->referralUrl = "http://ads.invalid/click";
    // This view is built without open() and never shown, so the checks use isVisibleTo.
    auto* view = new AppCircleOfferView(AppCircleOfferView::layoutNameForDevice(), adOffer, &screen);
    view->setCharacterStatus(status);
    ASSERT_TRUE(view->viewDidLoad());
    ASSERT_EQ(view->adView(), ad) << "placed at the first display";
    EXPECT_EQ(ad->parentWidget(), view);
    EXPECT_EQ(ad->x(), 0) << "centred across the screen";
    // The 30-high ad is centred on the icon's height, which the expectation takes to be 96: (96 -
    // 30) / 2 = 33 below the icon's top.
    EXPECT_EQ(ad->y(), view->offerIcon()->y() + (96 - 30) / 2);
    EXPECT_FALSE(view->offerLblTitle()->isVisibleTo(view));
    EXPECT_FALSE(view->offerIcon()->isVisibleTo(view));
    EXPECT_TRUE(ad->isVisibleTo(view));
    EXPECT_TRUE(view->btnRefresh()->isVisibleTo(view));

    // Beside a 40-point icon a 30-point ad sits 10 points below the icon's top: placed anew in a
    // second screen whose icon is that small.
    view->releaseAdViewForTesting();
    auto* small = new AppCircleOfferView(AppCircleOfferView::layoutNameForDevice(), nullptr, &screen);
    ASSERT_TRUE(small->viewDidLoad());
    small->offerIcon()->setGeometry(140, 180, 40, 40);
    small->showOfferForTesting(adOffer);
    EXPECT_EQ(ad->pos(), QPoint(0, 190));

    // Tapping the ad installs through the service's client; a press that slides off the ad and
    // lets go outside it does not.
    small->setCharacterStatus(status);
    screen.show();
    small->show();
    // The press at (160, 15) is inside the 320x30 ad. The release at y 60 is outside it, so no
    // install happens. A full click inside then opens the ad's referral URL unchanged.
    QTest::mousePress(ad, Qt::LeftButton, {}, QPoint(160, 15));
    QTest::mouseMove(ad, QPoint(160, 60));
    QTest::mouseRelease(ad, Qt::LeftButton, {}, QPoint(160, 60));
    EXPECT_TRUE(env.opened.empty()) << "a release outside the ad installed";
    QTest::mouseClick(ad, Qt::LeftButton);
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0], QUrl("http://ads.invalid/click"));

    // A plain offer hides the ad again.
    small->showOfferForTesting(offer("Hopper", Qt::darkCyan));
    EXPECT_FALSE(ad->isVisibleTo(small));
    EXPECT_TRUE(small->offerIcon()->isVisibleTo(small));
    small->showOfferForTesting(adOffer);

    // Closing refreshes the shown ad and hands its view back to the service.
    small->touchClose();
    EXPECT_EQ(client.refreshes, 1);
    // Deleting the second view hands the ad back without a parent. That is why the test deletes
    // the ad itself, last.
    delete small;
    EXPECT_EQ(ad->parentWidget(), nullptr);
    delete view;
    delete ad;
}

TEST(AppCircleOfferViewRoundTest, SetRoundedViewKeepsTheCentre)
{
    QWidget view;
    view.setGeometry(10, 10, 60, 40);
    const QPoint centre = view.geometry().center();
    // The 60x40 rectangle at (10, 10) becomes 30x30. QRect::center rounds, so the centre may move
    // by one pixel. A mask is set to clip the corners.
    AppCircleOfferView::setRoundedView(&view, 30);
    EXPECT_EQ(view.size(), QSize(30, 30));
    EXPECT_LE((view.geometry().center() - centre).manhattanLength(), 1);
    EXPECT_FALSE(view.mask().isEmpty());
}

}
