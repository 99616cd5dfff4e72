// The house-ad banner against a fake ad server: the request and its parameters, answers good and
// malformed, the picture's crop and scale, the refresh rule, the offline banners and touches.
#include "promo/PromoTestEnvironment.h"
#include "promo/WidgetShots.h"
#include "platform/core/Bundle.h"
#include "platform/services/DeviceIdentity.h"
#include "platform/ui/ImageView.h"
#include "promo/ads/VorbexAdSmsHandler.h"
#include "promo/ads/VorbexAdView.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/util/VXURLUtils.h"
#include "support/ManualRunLoop.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;
using Answer = FakePromoServer::Answer;

namespace {

// A solid picture of the given size, served as PNG.
Answer png(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    // A marker in the top-left corner tells a crop from the top-left from any other.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, y, Qt::blue);
    return pngAnswer(image);
}

// An answer with the given body, status and content type: JSON with status 200 unless told
// otherwise.
Answer body(QByteArray text, int status = 200, std::string type = "application/json")
{
    Answer a;
    a.status = status;
    a.body = std::move(text);
    a.contentType = std::move(type);
    return a;
}

// Counts each delegate callback. done() is the number of finished loads, failed or not, and load()
// waits on it.
struct Recorder : VorbexAdView::Delegate {
    int succeeded = 0, failed = 0, defaultClicks = 0, presents = 0, dismissals = 0;
    void VorbexAdRequestSucceeded(VorbexAdView&) override { ++succeeded; }
    void VorbexAdRequestFailed(VorbexAdView&) override { ++failed; }
    void VorbexAdClickOnDefaultAd(VorbexAdView&) override { ++defaultClicks; }
    void VorbexAdWillPresentFullScreen(VorbexAdView&) override { ++presents; }
    void VorbexAdDidDismissFullScreen(VorbexAdView&) override { ++dismissals; }
    int done() const { return succeeded + failed; }
};

struct FakeSms : VorbexAdSmsHandler {
    std::function<void()> finish;
    QString shownMessage;
    std::optional<QString> smsMessageFromUrl(const QString& url) const override
    {
        if (url.startsWith("vxmsg://"))
            return VXURLUtils::decodeURL_UTF8EncodedString(url.mid(8));
        return std::nullopt;
    }
    bool canUseSmsView() const override { return true; }
    void showSms(const QString& message, QWidget*, const QString& source, const QString&, std::function<void()> f) override
    {
        shownMessage = message + "|" + source;
        finish = std::move(f);
    }
};

// The clock is set to 1000000 s, and the default ads are reset before each test. The server gets
// three pictures: 1000 x 200 yellow, 300 x 40 green and 640 x 100 red.
class VorbexAdViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        time.clock.set(1000000);
        VorbexAdView::resetDefaultAdsForTesting();
        server.setAnswer("/img.png", png({ 1000, 200 }, Qt::yellow));
        server.setAnswer("/small.png", png({ 300, 40 }, Qt::green));
        server.setAnswer("/retina.png", png({ 640, 100 }, Qt::red));
    }

    QByteArray adJson(const QString& image, const QString& action = "http://example.invalid/app") const
    {
        // The answer has a second, unknown entry in "ad" and an extra key. The view must take the
        // first entry and ignore the rest.
        return QString(R"({"ad":[{"imageURL":"%1","actionURL":"%2"},{"ignored":1}],"other":true})")
            .arg(server.url(image), action)
            .toUtf8();
    }

    // Makes a view for the token, then runs the manual loop in zero-time steps until the delegate
    // reports one more finished load. This lets both network answers and zero-delay calls run.
    std::unique_ptr<VorbexAdView> load(const QString& token, Recorder& recorder)
    {
        auto view = std::make_unique<VorbexAdView>(*AdProvider::providerFromString(token), VorbexAdView::formatForDevice(), &recorder);
        // Counting from the value before the load lets one recorder be shared across several
        // loads.
        const int before = recorder.done();
        EXPECT_TRUE(spinUntil([&] {
            time.loop.advance(0);
            return recorder.done() > before;
        }));
        return view;
    }

    // The server outlives the environment, which waits for every request to end.
    FakePromoServer server;
    PromoTestEnvironment env;
    ManualTime time;
};

// On the tablet the banner is 728 x 90. Those sizes go to the server as w and h next to the
// provider URL's own query, and no cid is sent for the plain "vorbex" prefix.
TEST_F(VorbexAdViewTest, AsksTheServerWithTheBannerSizeAndShowsTheCroppedPicture)
{
    DeviceProfileScope tablet(platform::DeviceProfile::Tablet);
    server.setAnswer("/ad", body(adJson("/img.png")));
    Recorder recorder;
    auto view = load("vorbex:" + server.url("/ad?zone=Top"), recorder);
    ASSERT_EQ(recorder.succeeded, 1) << view->lastError().toStdString();

    auto logged = server.requests("/ad");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, "GET");
    EXPECT_EQ(logged[0].param("zone"), "Top");
    EXPECT_EQ(logged[0].param("w"), "728");
    EXPECT_EQ(logged[0].param("h"), "90");
    EXPECT_FALSE(logged[0].hasParam("cid"));
    // The picture is fetched without the JSON headers.
    auto image = server.requests("/img.png");
    ASSERT_EQ(image.size(), 1u);
    EXPECT_NE(image[0].header("Accept"), "application/json");

    EXPECT_TRUE(view->isAdLoaded());
    EXPECT_EQ(view->adActionUrl(), "http://example.invalid/app");
    EXPECT_EQ(view->adImageUrl(), server.url("/img.png"));
    EXPECT_EQ(view->size(), QSize(728, 90));
    ASSERT_NE(view->adView(), nullptr);
    const QImage shown = view->adView()->image();
    // The 1000 x 200 picture is larger than the banner, so its top-left 728 x 90 is shown without
    // scaling. The blue marker at (0, 0) shows that the crop starts at the corner.
    EXPECT_EQ(shown.size(), QSize(728, 90)) << "cropped from the top-left to the banner";
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue));

    // A smaller picture is shown as it is.
    server.setAnswer("/ad", body(adJson("/small.png")));
    // 30 s later is past the 20 s limit, so refreshAd asks the server again instead of reporting
    // the loaded ad.
    time.clock.advance(30);
    view->refreshAd();
    ASSERT_TRUE(spinUntil([&] { return recorder.succeeded == 2; }));
    EXPECT_EQ(view->adView()->image().size(), QSize(300, 40));
}

// The upper-case "VORBEXP" prefix gives the personalised request: a POST whose body is
// "ia=vxzolto", with the device and app parameters in the query.
TEST_F(VorbexAdViewTest, ThePersonalisedAdIsAPostWithTheDeviceAndAppParameters)
{
    DeviceProfileScope phone(platform::DeviceProfile::PhoneRetina);
    env.set("HOUSEADCIDSALT", "0123456789abcdefghijkl");
    server.setAnswer("/p", body(adJson("/retina.png")));
    Recorder recorder;
    auto view = load("VORBEXP:" + server.url("/p"), recorder);
    ASSERT_EQ(recorder.succeeded, 1) << view->lastError().toStdString();
    auto logged = server.requests("/p");
    ASSERT_EQ(logged.size(), 1u);
    const auto& r = logged[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, "ia=vxzolto");
    EXPECT_EQ(r.param("w"), "640");
    EXPECT_EQ(r.param("h"), "100");
    // cid is the SHA-1 text of the device identifier followed by the HOUSEADCIDSALT setting.
    const QString cid = VXURLUtils::sha1StringWithString(platform::DeviceIdentity::uniqueIdentifier() + "0123456789abcdefghijkl");
    EXPECT_EQ(QString::fromStdString(r.param("cid")), cid);
    EXPECT_EQ(r.param("appid"), "vxzolto");
    EXPECT_EQ(r.param("v"), "1.4");
    // PhoneRetina gives w 640 and h 100 and names the platform "iPhone". vxmsg is "0" here, while
    // the SMS test, which sets a handler, sees "1".
    EXPECT_EQ(r.param("platform"), "iPhone");
    EXPECT_FALSE(r.param("lc").empty());
    EXPECT_EQ(r.param("vxmsg"), "0");

    // A 640 x 100 picture on a double-resolution phone is a 320 x 50 point banner.
    const QImage shown = view->adView()->image();
    EXPECT_EQ(shown.size(), QSize(640, 100));
    // The picture keeps its pixels and gets a ratio of 2, which halves its size in points.
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(view->size(), QSize(320, 50));
}

// Each case must fail the load exactly once and leave no ad. Where the table names an error,
// lastError must be that text; for the server error, any non-empty text is enough.
TEST_F(VorbexAdViewTest, AMalformedAnswerFailsTheLoad)
{
    struct Case {
        const char* name;
        Answer answer;
        const char* error;
    };
    // A missing or non-text field, an empty "ad" list, or a picture URL that is not a web address
    // all count as malformed JSON. A picture that does not decode is a malformed image, and one
    // that never ends hits the request's body size limit.
    const Case cases[] = {
        { "not JSON", body("<html>"), kVorbexAdErrorMalformedJson },
        { "no ad array", body(R"({"ads":[]})"), kVorbexAdErrorMalformedJson },
        { "empty ad array", body(R"({"ad":[]})"), kVorbexAdErrorMalformedJson },
        { "no imageURL", body(R"({"ad":[{"actionURL":"http://a.invalid/"}]})"), kVorbexAdErrorMalformedJson },
        { "imageURL not a text", body(R"({"ad":[{"imageURL":5,"actionURL":"http://a.invalid/"}]})"), kVorbexAdErrorMalformedJson },
        { "no actionURL", body(adJson("/img.png").replace("actionURL", "action")), kVorbexAdErrorMalformedJson },
        { "a local file", body(R"({"ad":[{"imageURL":"file:///etc/hostname","actionURL":"http://a.invalid/"}]})"), kVorbexAdErrorMalformedJson },
        { "not an image", body(adJson("/ad-text")), kVorbexAdErrorMalformedImage },
        { "a picture without end", body(adJson("/ad-endless")), VXAsyncHttpRequest::kBodyTooLargeError },
        { "server error", body("{}", 500), nullptr },
    };
    server.setAnswer("/ad-text", body("plain text", 200, "text/plain"));
    Answer endless = body("", 200, "image/png");
    endless.endless = true;
    server.setAnswer("/ad-endless", endless);
    // Every case reuses the "/bad" address, so each case sets its answer before its view is made.
    for (const Case& c : cases) {
        server.setAnswer("/bad", c.answer);
        Recorder recorder;
        auto view = load("vorbex:" + server.url("/bad"), recorder);
        EXPECT_EQ(recorder.failed, 1) << c.name;
        EXPECT_EQ(recorder.succeeded, 0) << c.name;
        EXPECT_FALSE(view->isAdLoaded()) << c.name;
        if (c.error)
            EXPECT_EQ(view->lastError(), QString::fromLatin1(c.error)) << c.name;
        else
            EXPECT_FALSE(view->lastError().isEmpty()) << c.name;
    }
    // A provider address that is not a web address is never asked.
    Recorder recorder;
    auto view = load("vorbex:file:///etc/hostname", recorder);
    EXPECT_EQ(recorder.failed, 1);
}

// Within 20 s of the last load, refreshAd sends nothing and reports the loaded ad as a success
// again after 0.1 s.
TEST_F(VorbexAdViewTest, ARefreshWithinTwentySecondsReportsTheLoadedAdAgain)
{
    server.setAnswer("/ad", body(adJson("/img.png")));
    Recorder recorder;
    auto view = load("vorbex:" + server.url("/ad"), recorder);
    ASSERT_EQ(recorder.succeeded, 1);
    time.clock.advance(5);
    view->refreshAd();
    EXPECT_EQ(recorder.succeeded, 1);
    time.loop.advance(0.1);
    EXPECT_EQ(recorder.succeeded, 2);
    EXPECT_EQ(server.requestCount("/ad"), 1);

    // After 20 s it asks again; the same picture is not downloaded twice.
    time.clock.advance(15);
    view->refreshAd();
    ASSERT_TRUE(spinUntil([&] { return recorder.succeeded == 3; }));
    EXPECT_EQ(server.requestCount("/ad"), 2);
    EXPECT_EQ(server.requestCount("/img.png"), 1);

    // A new provider may ask at once.
    server.setAnswer("/other", body(adJson("/small.png")));
    view->setAdProvider(*AdProvider::providerFromString("vorbex:" + server.url("/other")));
    // Setting a provider resets the load start to 0, so the next refresh asks at once whatever the
    // clock shows.
    EXPECT_EQ(view->adLoadStart(), 0);
    view->refreshAd();
    ASSERT_TRUE(spinUntil([&] { return recorder.succeeded == 4; }));
    EXPECT_EQ(server.requestCount("/other"), 1);
}

// The first request is held. The second, to another provider within the same second, is answered
// first. When the held answer finally arrives it must be dropped: only one load is reported, and
// the fast request's picture stays.
TEST_F(VorbexAdViewTest, OnlyTheNewestRequestsAnswerCounts)
{
    FakePromoServer::Answer slow = body(adJson("/img.png"));
    slow.hold = true;
    server.setAnswer("/slow", slow);
    server.setAnswer("/fast", body(adJson("/small.png")));
    Recorder recorder;
    VorbexAdView view(*AdProvider::providerFromString("vorbex:" + server.url("/slow")), VorbexAdView::kFormatPhone, &recorder);
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
    // Within the same second: a new provider asks again.
    view.setAdProvider(*AdProvider::providerFromString("vorbex:" + server.url("/fast")));
    view.refreshAd();
    ASSERT_TRUE(spinUntil([&] { return recorder.succeeded == 1; }));
    server.release();
    ASSERT_TRUE(settleTransfers());
    EXPECT_EQ(recorder.done(), 1);
    EXPECT_EQ(view.adImageUrl(), server.url("/small.png"));
}

TEST_F(VorbexAdViewTest, AStalePictureIsDropped)
{
    // The picture of an older request arrives after a newer ad was shown: it is neither shown nor
    // taken as a failure of the newer one.
    FakePromoServer::Answer held = png({ 1000, 200 }, Qt::yellow);
    held.hold = true;
    server.setAnswer("/held.png", held);
    server.setAnswer("/old", body(adJson("/held.png", "http://example.invalid/old")));
    server.setAnswer("/new", body(adJson("/small.png", "http://example.invalid/new")));
    Recorder recorder;
    VorbexAdView view(*AdProvider::providerFromString("vorbex:" + server.url("/old")), VorbexAdView::kFormatPhone, &recorder);
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; })) << "the old ad's picture is on its way";
    // Switching providers while the old picture is still held starts a new request, which finishes
    // first with the small picture.
    view.setAdProvider(*AdProvider::providerFromString("vorbex:" + server.url("/new")));
    view.refreshAd();
    ASSERT_TRUE(spinUntil([&] { return recorder.succeeded == 1; }));
    server.release();
    ASSERT_TRUE(settleTransfers());
    // The held picture was asked for once. Its late arrival counts as neither a success nor a
    // failure and changes neither URL.
    EXPECT_EQ(server.requestCount("/held.png"), 1);
    EXPECT_EQ(recorder.succeeded, 1);
    EXPECT_EQ(recorder.failed, 0) << view.lastError().toStdString();
    EXPECT_EQ(view.adImageUrl(), server.url("/small.png"));
    EXPECT_EQ(view.adActionUrl(), "http://example.invalid/new");
    EXPECT_EQ(view.adView()->image().size(), QSize(300, 40));
}

// The offline banner's picture comes from the bundle in the size of each profile: 320 x 50 on a
// plain phone, 640 x 100 with ratio 2 on a retina phone, and 728 x 90 on a tablet. It loads on the
// manual loop after 0.1 s, not at construction, and has no image URL.
TEST_F(VorbexAdViewTest, TheOfflineBannerComesFromTheBundleForEachDevice)
{
    struct Case {
        platform::DeviceProfile profile;
        QSize pixels;
        double scale;
        const char* shot;
    };
    const Case cases[] = {
        { platform::DeviceProfile::Phone, { 320, 50 }, 1.0, "house-banner-phone" },
        { platform::DeviceProfile::PhoneRetina, { 640, 100 }, 2.0, "house-banner-phone-retina" },
        { platform::DeviceProfile::Tablet, { 728, 90 }, 1.0, "house-banner-tablet" },
    };
    for (const Case& c : cases) {
        DeviceProfileScope scope(c.profile);
        VorbexAdView::resetDefaultAdsForTesting();
        Recorder recorder;
        VorbexAdView view(AdProvider(AdProvider::VorbexDefault, {}), VorbexAdView::formatForDevice(), &recorder);
        EXPECT_EQ(recorder.done(), 0);
        time.loop.advance(0.1);
        ASSERT_EQ(recorder.succeeded, 1) << c.shot;
        EXPECT_EQ(view.adView()->image().size(), c.pixels) << c.shot;
        EXPECT_EQ(view.adView()->image().devicePixelRatio(), c.scale) << c.shot;
        EXPECT_TRUE(view.adImageUrl().isEmpty());
        EXPECT_TRUE(saveShots(view, c.shot));
    }
    // Without the picture the load fails.
    platform::Bundle::setRoot(env.home.path());
    VorbexAdView::resetDefaultAdsForTesting();
    Recorder recorder;
    VorbexAdView view(AdProvider(AdProvider::VorbexDefault, {}), VorbexAdView::kFormatPhone, &recorder);
    time.loop.advance(0.1);
    platform::Bundle::setRoot(ZOLTO_BUNDLE_DIR);
    EXPECT_EQ(recorder.failed, 1);
    EXPECT_EQ(view.lastError(), kVorbexAdErrorNoDefaultImage);
}

// A click does nothing while the ad is still loading and opens the action URL once it is loaded.
// On the offline banner, which has no action, a click calls the delegate's default-click handler
// instead.
TEST_F(VorbexAdViewTest, TouchesOpenTheActionOnlyWhenLoaded)
{
    server.setAnswer("/ad", body(adJson("/img.png", "http://example.invalid/store")));
    FakePromoServer::Answer held = body(adJson("/img.png"));
    held.hold = true;
    server.setAnswer("/held", held);
    Recorder recorder;
    // Not loaded yet: nothing happens.
    VorbexAdView pending(*AdProvider::providerFromString("vorbex:" + server.url("/held")), VorbexAdView::kFormatPhone, &recorder);
    QTest::mouseClick(&pending, Qt::LeftButton);
    EXPECT_TRUE(env.opened.empty());

    auto view = load("vorbex:" + server.url("/ad"), recorder);
    QTest::mouseClick(view.get(), Qt::LeftButton);
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0], QUrl("http://example.invalid/store"));

    // The offline banner has no action: the delegate hears of the click.
    VorbexAdView offline(AdProvider(AdProvider::VorbexDefault, {}), VorbexAdView::kFormatPhone, &recorder);
    time.loop.advance(0.1);
    QTest::mouseClick(&offline, Qt::LeftButton);
    EXPECT_EQ(recorder.defaultClicks, 1);
    EXPECT_EQ(env.opened.size(), 1u);
    // The held answer ends while the server still runs.
    server.release();
    // Waiting until no request is registered lets the held request finish here.
    EXPECT_TRUE(spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }));
}

TEST_F(VorbexAdViewTest, AnSmsActionShowsTheComposerAsAFullScreenPresentation)
{
    FakeSms sms;
    VorbexAdView::setSmsHandler(&sms);
    server.setAnswer("/ad", body(adJson("/img.png", "vxmsg://Hi%20there")));
    Recorder recorder;
    auto view = load("vorbexp:" + server.url("/ad"), recorder);
    EXPECT_EQ(server.requests("/ad").at(0).param("vxmsg"), "1");
    QTest::mouseClick(view.get(), Qt::LeftButton);
    EXPECT_EQ(recorder.presents, 1);
    EXPECT_EQ(sms.shownMessage, "Hi there|ad");
    EXPECT_TRUE(env.opened.empty());
    ASSERT_TRUE(sms.finish);
    sms.finish();
    EXPECT_EQ(recorder.dismissals, 1);
    auto events = env.analytics->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "smsSend");
    EXPECT_EQ(events.back().parameters.value("source").toString(), "ad");
    // The handler is global and points at this test's local object, so it is cleared before that
    // object goes out of scope.
    VorbexAdView::setSmsHandler(nullptr);
}

}
