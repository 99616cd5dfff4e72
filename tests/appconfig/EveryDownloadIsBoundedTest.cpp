// Every kind of download the app makes, each through the component that makes it, against a server
// that attacks its bound: a body without end, a declared length past the bound, a body that stalls
// halfway and a header block without end. Each download fails the way its component fails on a
// dead network, the server managed to send no more than the bound plus what the kernel's buffers
// hold on the way, and the connection is closed at once.
#include "gallery/GalleryWidgets.h"
#include "gallery/MediaInfoTableViewCell.h"
#include "gallery/MediaReport.h"
#include "gallery/MyMediaList.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/Transfer.h"
#include "platform/services/FacebookClient.h"
#include "platform/services/YouTubeClient.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/NewsFixture.h"
#include "promo/ads/AdProvider.h"
#include "promo/ads/VorbexAdView.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/news/VXNews.h"
#include "promo/util/VXURLUtils.h"
#include "support/HostileHttpServer.h"
#include "support/ManualRunLoop.h"
#include "support/TransferBudget.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;
using Attack = HostileHttpServer::Attack;

namespace {

// Answers true once the component has given up on the download.
using Probe = std::function<bool()>;

// Counts ad request outcomes; the house-ad probe waits for a failure.
struct AdRecorder : VorbexAdView::Delegate {
    int failed = 0;
    int succeeded = 0;
    void VorbexAdRequestSucceeded(VorbexAdView&) override { ++succeeded; }
    void VorbexAdRequestFailed(VorbexAdView&) override { ++failed; }
};

// Keeps the last Facebook error; the probe waits for the not-connected code.
struct FacebookRecorder : platform::FacebookRequest::Delegate {
    std::optional<platform::FacebookError> error;
    bool loaded = false;
    void requestDidLoad(platform::FacebookRequest*, const QVariant&) override { loaded = true; }
    void requestDidFailWithError(platform::FacebookRequest*, const platform::FacebookError& e) override { error = e; }
};

class EveryDownloadIsBounded : public ::testing::Test {
protected:
    void SetUp() override
    {
        time.clock.set(1000000);
        // The fallback host refuses at once, so the grid's second try does not come here.
        env.setHosts(server.host(), QStringLiteral("127.0.0.1:%1").arg(FakePromoServer::unusedPort()));
        env.set("MEDIAREPORTSIGNATUREKEY", "k3y");
        // Facebook graph requests go to the test server, like every other download here.
        env.set("FACEBOOKGRAPHURL", server.baseUrl());
        writeGridCache();
        // Counts grid-loaded notifications; the grid probe compares against the count taken before
        // its start.
        platform::NotificationCenter::defaultCenter().addObserver(this, kVXGridHasBeenLoadedNotification,
            [this](const platform::Notification&) { ++gridLoaded; });
        QFile video(home.filePath("clip.mp4"));
        ASSERT_TRUE(video.open(QIODevice::WriteOnly));
        // A 200 KiB video file used as the upload in the video-service case.
        video.write(QByteArray(200 * 1024, 'v'));
    }
    void TearDown() override
    {
        // Removed first, as the observer's callback captures this fixture. It then waits until the
        // shared media list stops sending, so no report outlives the test.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        spinUntil([] { return !MyMediaList::sharedMyMediaList().mediaReport().isSending(); });
    }

    // One download kind: its name, the byte bound it must keep, and a start function that begins
    // the download and returns a probe.
    struct Kind {
        const char* name;
        qint64 bound;
        // Starts the download of the address through its component.
        std::function<Probe(const QString& url)> start;
    };

    std::vector<Kind> kinds()
    {
        return {
            { "grid answer", VXAppsGrid::maximumAnswerBytes(), [this](const QString& url) -> Probe {
                 // A fresh grid on the test address is made shared, and its saved data is deleted
                 // so the probe can tell that the failed answer was not stored.
                 auto grid = std::make_shared<VXAppsGrid>();
                 grid->setAppsGridBaseURL(url);
                 VXAppsGrid::setSharedAppsGrid(grid);
                 QFile::remove(VXAppsGrid::dataFilePath());
                 const int before = gridLoaded;
                 grid->startUpGridLoadSequence();
                 return [this, grid, before] { return gridLoaded > before && !QFile::exists(VXAppsGrid::dataFilePath()); };
             } },
            { "grid icon", VXAppsGrid::maximumIconBytes(), [this](const QString& url) -> Probe {
                 auto failed = std::make_shared<bool>(false);
                 // The probe turns true once the icon request ends with an HTTP error.
                 VXAppsGrid::getGridImage(url, this, [failed](VXAsyncHttpRequest& r) { *failed = r.hasHttpError(); });
                 return [failed] { return *failed; };
             } },
            { "news picture", VXNews::maximumImageBytes(), [this](const QString& url) -> Probe {
                 auto news = std::make_shared<VXNews>();
                 news->checkForNewsIfNeeded(&newsDelegate);
                 // ++newsTimestamp gives each case a new, larger timestamp, so no two cases send
                 // the same news item.
                 news->processNewsData(QJsonValue(newsObject({ { "timestamp", QString::number(++newsTimestamp) }, { "title", "t" },
                     { "description", "d" }, { "imageUrl", url }, { "url", "https://store.example/app" } })));
                 return [news] {
                     // The component has given up when no request remains registered, no splash
                     // image was saved and no news waits to be shown.
                     return VXAsyncHttpRequest::registeredCount() == 0 && !QFile::exists(VXNews::dataSplashImagePath())
                         && !news->hasPendingNewsToShow();
                 };
             } },
            { "house-ad picture", VorbexAdView::kDefaultMaximumImageBytes, [this](const QString& url) -> Probe {
                 HostileHttpServer::Script ad;
                 ad.contentType = "application/json";
                 // The ad list itself comes normally from /ad; only its picture address reaches
                 // the hostile default script.
                 ad.body = QString(R"({"ad":[{"imageURL":"%1","actionURL":"https://store.example/app"}]})").arg(url).toUtf8();
                 server.setScript("/ad", ad);
                 auto recorder = std::make_shared<AdRecorder>();
                 auto view = std::make_shared<VorbexAdView>(*AdProvider::providerFromString("vorbex:" + server.url("/ad")),
                     VorbexAdView::formatForDevice(), recorder.get());
                 return [this, recorder, view] {
                     // Advances the manual loop by zero before reading the failure count.
                     time.loop.advance(0);
                     return recorder->failed > 0;
                 };
             } },
            { "gallery thumbnail", MediaInfoTableViewCell::maximumThumbnailBytes(), [this](const QString& url) -> Probe {
                 MediaInfo media;
                 media.thumbnailUrl = url;
                 auto failed = std::make_shared<bool>(false);
                 MediaInfoTableViewCell::getImage(media, this, [failed](VXAsyncHttpRequest& r, const QString&) { *failed = r.hasHttpError(); });
                 return [failed] { return *failed; };
             } },
            { "gallery video", GalleryPlayerView::kDefaultMaximumVideoBytes, [](const QString& url) -> Probe {
                 auto player = std::make_shared<GalleryPlayerView>();
                 // The player loads a clip path under the address, and the loop spins briefly with
                 // a condition that never holds. Then play is pressed.
                 player->load(url + "/clip.mp4");
                 spinUntil([] { return false; }, 5);
                 player->playButton()->click();
                 return [player] {
                     // The player has given up when it is no longer downloading and shows the
                     // cannot-play message.
                     return !player->isDownloading() && player->messageLabel()->isVisibleTo(player.get())
                         && player->messageLabel()->text() == gallery::localized(GalleryPlayerView::kCannotPlayMessage);
                 };
             } },
            { "vote report answer", 64 * 1024, [](const QString&) -> Probe {
                 // Ignores the address: marks one video and sends the vote report, whose answer
                 // must stay within 64 KiB.
                 MyMediaList& list = MyMediaList::sharedMyMediaList();
                 auto video = std::make_shared<MediaInfo>();
                 video->videoId = "v";
                 list.updateMedia(video, true, false, false);
                 EXPECT_TRUE(list.sendData());
                 return [&list] { return !list.mediaReport().isSending(); };
             } },
            { "Facebook answer", platform::FacebookClient::kMaxAnswerBytes, [this](const QString& url) -> Probe {
                 auto recorder = std::make_shared<FacebookRecorder>();
                 auto client = std::make_shared<platform::FacebookClient>("123", nullptr);
                 // The graph path is the address's path without its leading slash, since the graph
                 // URL setting already points at the server.
                 client->requestWithGraphPath(QUrl(url).path().mid(1), {}, "GET", recorder.get(), nullptr);
                 return [recorder, client] { return recorder->error && recorder->error->code == platform::FacebookClient::kErrorNotConnected; };
             } },
            { "video-service answer", 1024 * 1024, [this](const QString& url) -> Probe {
                 auto client = std::make_shared<platform::YouTubeClient>();
                 auto unreachable = std::make_shared<bool>(false);
                 // Uploads the 200 KiB clip to the address; the error callback records whether the
                 // service counted as unreachable.
                 auto ticket = client->insertEntry(platform::YouTubeClient::UploadEntry::fromFile(home.filePath("clip.mp4"), {}), QUrl(url), {},
                     [unreachable](const auto&, const platform::YouTubeClient::ErrorInfo& e) {
                         *unreachable = e.value(platform::YouTubeClient::kUnreachableKey).toBool();
                     });
                 return [client, ticket, unreachable] { return *unreachable; };
             } },
            { "synchronous download", platform::Transfer::defaultMaximumBodyBytes(), [](const QString& url) -> Probe {
                 VXURLError error;
                 // The call blocks, so its result is known before the probe: it must return false
                 // and fill in the error's domain.
                 const bool failed = !VXURLUtils::jsonStringWithContentsOfURL(url, {}, &error) && !error.domain.isEmpty();
                 return [failed] { return failed; };
             } },
        };
    }

    PromoTestEnvironment env;
    HostileHttpServer server;
    ManualTime time;
    QTemporaryDir home;
    RecordingNewsDelegate newsDelegate;
    qint64 newsTimestamp = 1;
    int gridLoaded = 0;
};

}

TEST_F(EveryDownloadIsBounded, EachKindFailsAtItsBoundAsANetworkFailure)
{
    const struct {
        const char* name;
        Attack attack;
    } attacks[] = {
        { "endless body", Attack::EndlessBody },
        { "declared length past the bound", Attack::DeclaredBody },
        { "stall mid-body", Attack::StallMidBody },
        { "header flood", Attack::HeaderFlood },
    };
    int n = 0;
    // Every kind meets all four hostile answers, each case on a path of its own.
    for (const Kind& kind : kinds()) {
        for (const auto& attack : attacks) {
            SCOPED_TRACE(std::string(kind.name) + ", " + attack.name);
            // A path of its own per case: an address whose headers failed is held back a while.
            const std::string path = "/attack" + std::to_string(n++);
            HostileHttpServer::Script script;
            script.attack = attack.attack;
            // The declared length clears the bound on its own: for a 64 KiB bound it is 2 * 65536
            // + 1048576 = 1179648 bytes. The other answers declare the bound itself.
            script.declaredBytes = attack.attack == Attack::DeclaredBody ? 2 * kind.bound + 1024 * 1024 : kind.bound;
            server.setDefaultScript(script);
            // A stall ends at the deadline; the other attacks must end at their bounds long before.
            env.set("HTTPDEADLINESECONDS", attack.attack == Attack::StallMidBody ? "1" : "60");
            const QString url = server.url(QString::fromStdString(path));
            // Counters are taken before the start, so each case is measured on its own.
            const qint64 sentBefore = server.bytesSent();
            const int requestsBefore = int(server.requests().size());

            Probe gaveUp = kind.start(url);
            EXPECT_TRUE(spinUntil(gaveUp, 20000)) << "the component did not give up as on a dead network";
            // A request must have reached the server, or a failure before connecting would pass
            // the byte check.
            EXPECT_GT(int(server.requests().size()), requestsBefore) << "the download reached the server";
            EXPECT_TRUE(server.waitUntilNoOpenAnswers(3000)) << "the connection is still open";
            const qint64 sent = server.bytesSent() - sentBefore;
            // The budget adds the server's measured send buffer to the bound, since the kernel
            // accepts bytes the client never reads.
            const qint64 budget = sentBudget(kind.bound, server.actualSendBuffer());
            EXPECT_LE(sent, budget) << "sent " << sent << " bytes against a bound of " << kind.bound;
            // No transfer connection may remain open after a case.
            EXPECT_EQ(platform::Transfer::openConnections(), 0);
            // Waits for every async request to unregister, so the next case, whose news probe
            // counts registered requests, starts from zero.
            spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; });
        }
    }
}
