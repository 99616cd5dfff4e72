// The promotion library against a hostile server: answers without end, oversized bodies, a grid
// answer of 100,000 items and answers of the wrong shape. Every download stays within its bound and
// fails the way a network failure does; the last good grid stays in place.
#include "PromoTestEnvironment.h"
#include "promo/NewsFixture.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/util/VXURLUtils.h"
#include "support/FakePromoServer.h"
#include "support/ManualRunLoop.h"
#include "support/TransferBudget.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zolto;
using namespace zolto::test;
using Answer = FakePromoServer::Answer;

namespace {

constexpr const char* kGridPath = FakePromoServer::kGridPhonePath;

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray png(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A real picture that does not compress: random pixels, about 4 bytes each.
QByteArray noisyPng(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = random.generate();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Spins until the predicate holds, noting the highest resident memory seen meanwhile.
bool spinWatchingMemory(const std::function<bool()>& predicate, int timeoutMs, qint64& peakKiB)
{
    return spinUntil([&] {
        peakKiB = std::max(peakKiB, residentKiB());
        return predicate();
    }, timeoutMs);
}

Answer body(QByteArray bytes, const char* type = "application/octet-stream")
{
    Answer a;
    a.body = std::move(bytes);
    a.contentType = type;
    return a;
}

class HostileServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.setHosts(server.host(), server.host());
        time.clock.set(1000000);
        grid = std::make_shared<VXAppsGrid>();
        grid->setAppsGridBaseURL(server.baseUrl() + kVXGridPhonePath);
        VXAppsGrid::setSharedAppsGrid(grid);
        platform::NotificationCenter::defaultCenter().addObserver(this, kVXGridHasBeenLoadedNotification,
            [this](const platform::Notification&) { ++loaded; });
    }
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    // One request of the given bounds; answers it once it has called back.
    std::shared_ptr<VXAsyncHttpRequest> fetch(const QString& path, qint64 limit, double deadline = 0)
    {
        auto r = VXAsyncHttpRequest::create(server.url(path), "GET", false);
        r->setMaximumBodySize(limit);
        if (deadline > 0)
            r->setDeadlineInterval(deadline);
        r->setCallback([this](VXAsyncHttpRequest&) { ++calls; });
        EXPECT_TRUE(r->sendRequest());
        EXPECT_TRUE(spinUntil([&] { return r->isCompleted(); }, 20000));
        return r;
    }

    ::testing::AssertionResult refresh()
    {
        const int before = loaded;
        time.clock.advance(60);
        grid->setForceGridRefreshFlag(true);
        grid->updateGridItemsIfNeeded();
        // Generous: on a loaded machine an endless answer has taken over 20 s to reach its bound.
        if (!spinUntil([&] { return loaded > before && VXAsyncHttpRequest::registeredCount() == 0; }, 60000))
            return ::testing::AssertionFailure() << "no completion";
        return ::testing::AssertionSuccess();
    }

    PromoTestEnvironment env;
    FakePromoServer server;
    ManualTime time;
    std::shared_ptr<VXAppsGrid> grid;
    int loaded = 0;
    int calls = 0;
};

}

TEST_F(HostileServerTest, BodiesPastTheLimitFailLikeANetworkFailure)
{
    Answer endless;
    endless.endless = true;
    server.setAnswer("/endless", endless);
    server.setAnswer("/declared", body(QByteArray(3 * 1024 * 1024, 'y')));
    Answer gzipBomb = body(QByteArray(2 * 1024 * 1024, ' '), "application/json");
    gzipBomb.gzip = true;
    server.setAnswer("/inflated", gzipBomb);
    server.setAnswer("/fits", body(QByteArray(1000, 'z')));

    const struct {
        const char* name;
        const char* path;
        bool fails;
    } cases[] = {
        { "endless body", "/endless", true },
        { "declared length past the limit", "/declared", true },
        { "small on the wire, past the limit inflated", "/inflated", true },
        { "exactly within the limit", "/fits", false },
    };
    const qint64 limit = 256 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        auto r = fetch(c.path, c.fails ? limit : 1000);
        EXPECT_EQ(calls, 1);
        EXPECT_LE(r->receivedData().size(), c.fails ? limit : 1000);
        EXPECT_EQ(r->hasHttpError(), c.fails);
        EXPECT_EQ(r->isHTTPSuccess(), !c.fails);
        if (c.fails) {
            EXPECT_EQ(r->getErrorString(), VXAsyncHttpRequest::kBodyTooLargeError);
            EXPECT_EQ(r->httpStatus(), -1) << "a failure after a 2xx answer";
        }
    }
    EXPECT_EQ(VXAsyncHttpRequest::activeCount(), 0);
    EXPECT_EQ(VXNetworkActivityIndicator::count(), 0);
}

TEST_F(HostileServerTest, PastTheLimitTheConnectionIsCutWhateverTheMethod)
{
    // The bound holds for a request with a body and after a redirect as it does for a GET: an
    // endless POST answer once grew the app by about 200 MB/s and went on after the request failed.
    Answer endless;
    endless.endless = true;
    server.setAnswer("/endless", endless);
    Answer hop;
    hop.status = 307; // keeps the method and the body
    hop.location = server.url("/endless").toStdString();
    server.setAnswer("/hop", hop);

    const struct {
        const char* name;
        const char* method;
        const char* path;
    } cases[] = {
        { "GET", "GET", "/endless" },
        { "POST", "POST", "/endless" },
        { "POST redirected", "POST", "/hop" },
    };
    const qint64 limit = 256 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 sentBefore = server.endlessBytesSent();
        const qint64 memoryBefore = residentKiB();
        qint64 peak = memoryBefore;
        const int answersBefore = server.requestCount("/endless");
        calls = 0;
        auto r = VXAsyncHttpRequest::create(server.url(c.path), c.method, false);
        r->setMaximumBodySize(limit);
        r->setCallback([this](VXAsyncHttpRequest&) { ++calls; });
        ASSERT_TRUE(r->sendRequestWithBody(QStringLiteral("ia=vxzolto")));
        // The answer flows while the main thread is busy for a moment (drawing, decoding): nothing
        // is read meanwhile, so nothing piles up.
        ASSERT_TRUE(spinUntil([&] { return server.requestCount("/endless") > answersBefore; }));
        QThread::msleep(500);
        ASSERT_TRUE(spinWatchingMemory([&] { return r->isCompleted(); }, 20000, peak));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(r->getErrorString(), VXAsyncHttpRequest::kBodyTooLargeError);
        EXPECT_LE(r->receivedData().size(), limit);
        // The connection is closed at once, so the server stops within a moment ...
        EXPECT_TRUE(spinWatchingMemory([&] { return server.openEndlessAnswers() == 0; }, 3000, peak))
            << "the server still writes";
        // ... having sent what the socket buffers hold, not gigabytes; the app grew by little.
        EXPECT_LT(server.endlessBytesSent() - sentBefore, 32 * 1024 * 1024);
        EXPECT_LT(peak - memoryBefore, 128 * 1024) << "KiB grown";
    }
    EXPECT_EQ(server.requestCount("/hop"), 1);
}

TEST_F(HostileServerTest, HeaderBlocksFailAtTheirBoundsAndTheNextRequestGoesAtOnce)
{
    // 200,000 headers (22 MB) are refused a few kilobytes in; more fields than allowed the same;
    // headers that never come end at the header deadline. None of them holds up the next request.
    Answer flood = body("{}", "application/json");
    flood.headerFlood = 200000;
    server.setAnswer("/flood", flood);
    Answer many = body("{}", "application/json");
    many.headerFlood = 150;
    server.setAnswer("/many", many);
    Answer silent = body("{}", "application/json");
    silent.hold = true;
    server.setAnswer("/silent", silent);
    server.setAnswer("/small", body("ok", "text/plain"));

    // The server here takes its time to make its 22 MB of headers: only the silent case has a short
    // header deadline.
    const struct {
        const char* name;
        const char* path;
        const char* error;
        const char* headerDeadline;
    } cases[] = {
        { "a flood of headers", "/flood", VXAsyncHttpRequest::kHeadersTooLargeError, "30" },
        { "more fields than allowed", "/many", VXAsyncHttpRequest::kHeadersTooLargeError, "30" },
        { "headers that never come", "/silent", VXAsyncHttpRequest::kHeaderDeadlineError, "0.5" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("HTTPHEADERDEADLINESECONDS", c.headerDeadline);
        const qint64 memoryBefore = residentKiB();
        qint64 peak = memoryBefore;
        calls = 0;
        auto r = VXAsyncHttpRequest::createWithStringURL(server.url(c.path));
        r->setCallback([this](VXAsyncHttpRequest&) { ++calls; });
        ASSERT_TRUE(r->sendRequest());
        ASSERT_TRUE(spinWatchingMemory([&] { return r->isCompleted(); }, 20000, peak));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(r->hasHttpError());
        EXPECT_FALSE(r->isHTTPSuccess());
        EXPECT_EQ(r->getErrorString(), c.error);

        auto next = VXAsyncHttpRequest::createWithStringURL(server.url("/small"));
        ASSERT_TRUE(next->sendRequest());
        ASSERT_TRUE(spinWatchingMemory([&] { return next->isCompleted(); }, 20000, peak));
        EXPECT_TRUE(next->isHTTPSuccess());
        // The server in this process builds its 22 MB of headers whole; the client takes a few
        // kilobytes of them.
        if (kResidentMemoryTellsWhatIsHeld) {
            EXPECT_LT(peak - memoryBefore, 128 * 1024) << "KiB grown";
        }
    }
    server.release();
}

TEST_F(HostileServerTest, ATrickledAnswerEndsAtTheDeadline)
{
    // Never silent for as long as the idle time-out, never done: only the deadline ends it.
    Answer trickle;
    trickle.endless = true;
    trickle.trickleMs = 20;
    server.setAnswer("/trickle", trickle);
    calls = 0;
    auto r = fetch("/trickle", 1024 * 1024, 0.3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(r->hasHttpError());
    EXPECT_EQ(r->getErrorString(), VXAsyncHttpRequest::kDeadlineError);
    EXPECT_FALSE(r->isHTTPSuccess());
}

TEST_F(HostileServerTest, BoundsComeFromSettings)
{
    env.set("HTTPMAXIMUMBODYBYTES", "5000");
    env.set("HTTPDEADLINESECONDS", "7.5");
    auto r = VXAsyncHttpRequest::createWithStringURL(server.url("/x"));
    EXPECT_EQ(r->maximumBodySize(), 5000);
    EXPECT_DOUBLE_EQ(r->deadlineInterval(), 7.5);
    env.set("HTTPMAXIMUMBODYBYTES", "-1");
    env.set("HTTPDEADLINESECONDS", "nonsense");
    r = VXAsyncHttpRequest::createWithStringURL(server.url("/x"));
    EXPECT_EQ(r->maximumBodySize(), platform::Transfer::kDefaultMaximumBodyBytes);
    EXPECT_DOUBLE_EQ(r->deadlineInterval(), platform::Transfer::kDefaultDeadline);

    // The synchronous download keeps the same bound.
    env.set("HTTPMAXIMUMBODYBYTES", "100");
    server.setAnswer("/doc", body(QByteArray(5000, 'a'), "application/json"));
    VXURLError error;
    EXPECT_FALSE(VXURLUtils::jsonStringWithContentsOfURL(server.url("/doc"), {}, &error));
    EXPECT_EQ(error.domain, VXAsyncHttpRequest::kBodyTooLargeError);
}

TEST_F(HostileServerTest, AnOversizedIconIsNeverCached)
{
    env.set("GRIDMAXIMUMICONBYTES", "20000");
    server.setAnswer("/icons/huge.png", body(QByteArray(3 * 1024 * 1024, 'p'), "image/png"));
    server.setAnswer("/icons/small.png", body(png(57), "image/png"));
    server.setGridAnswer(QStringLiteral(R"({"appGroups":[{"id":"g","appGroupItems":[)"
                                        R"({"friendId":"vxzolto","position":1,"iconUrl":"%1/icons/small.png"},)"
                                        R"({"friendId":"vxhuge","position":2,"iconUrl":"%1/icons/huge.png"}]}]})")
                             .arg(server.baseUrl())
                             .toUtf8());
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(spinUntil([&] { return loaded == 1 && VXAsyncHttpRequest::registeredCount() == 0; }));
    EXPECT_EQ(server.requestCount("/icons/huge.png"), 1);
    const QStringList cached = QDir(VXAppsGrid::imageCacheFilePath()).entryList(QDir::Files);
    ASSERT_EQ(cached.size(), 1) << "only the small icon";
    EXPECT_EQ(cached.front(), VXAppsGrid::imageCacheFileName(server.url("/icons/small.png")));
    EXPECT_FALSE(VXAppsGrid::getGridImage(server.url("/icons/small.png"), {}, nullptr).isNull());
}

TEST_F(HostileServerTest, AHundredThousandItemsAreCapped)
{
    env.set("GRIDMAXIMUMANSWERBYTES", QString::number(64 * 1024 * 1024));
    QByteArray answer = R"({"appGroups":[{"id":"big","appGroupItems":[)";
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        answer += QStringLiteral(R"({"friendId":"vxpal%1","position":%1,"ia":"1","iconUrl":"%2/i/%1.png"})")
                      .arg(i)
                      .arg(server.baseUrl())
                      .toUtf8();
        answer += i + 1 < count ? "," : "";
    }
    answer += R"(]},{"id":"second","appGroupItems":[{"friendId":"vxlate","ia":"1"}]}]})";
    server.setGridAnswer(answer);
    Answer missing;
    missing.status = 404;
    for (int i = 0; i < VXAppsGrid::kMaximumIconDownloadsPerAnswer + 50; ++i)
        server.setAnswer(QStringLiteral("/i/%1.png").arg(i).toStdString(), missing);

    grid->startUpGridLoadSequence();
    ASSERT_TRUE(spinUntil([&] { return loaded == 1 && VXAsyncHttpRequest::registeredCount() == 0; }, 60000));

    EXPECT_EQ(int(grid->getGridItems().size()), VXAppsGrid::kMaximumGridItems);
    int iconRequests = 0;
    for (const auto& r : server.requests())
        iconRequests += r.path.rfind("/i/", 0) == 0;
    EXPECT_EQ(iconRequests, VXAppsGrid::kMaximumIconDownloadsPerAnswer);

    // The registry keeps this app and at most its bound; its file stays small.
    auto saved = platform::PropertyList::readFile(VXAppsGridInstalls::dataFilePath());
    ASSERT_TRUE(saved);
    const QVariantList ids = saved->toMap().value("ias").toList();
    EXPECT_EQ(ids.size(), VXAppsGridInstalls::kMaximumInstalledApps);
    EXPECT_EQ(ids.front().toString(), "vxzolto");
    EXPECT_LT(QFileInfo(VXAppsGridInstalls::dataFilePath()).size(), 100 * 1024);
    EXPECT_EQ(VXAppsGridInstalls::sharedInstalls().getInstalledAppsArray().size(),
        VXAppsGridInstalls::kMaximumInstalledApps);
}

TEST_F(HostileServerTest, WrongShapesLeaveTheLastGoodGrid)
{
    const QByteArray good = R"({"appGroups":[{"id":"g","appGroupItems":[{"friendId":"vxzolto"},{"friendId":"vxpal"}]}],"promoText":"good"})";
    server.setGridAnswer(good);
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(spinUntil([&] { return loaded == 1 && VXAsyncHttpRequest::registeredCount() == 0; }));
    ASSERT_EQ(readFile(VXAppsGrid::dataFilePath()), good);

    const char* shapes[] = {
        "{}",
        R"({"appGroups":"x"})",
        R"({"appGroups":[1,2]})",
        R"({"appGroups":[{"id":"g","appGroupItems":"x"}],"promoText":"bad"})",
        R"({"appGroups":null})",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        Answer a;
        a.body = shape;
        server.queueAnswer(kGridPath, a);
        ASSERT_TRUE(refresh());
        EXPECT_EQ(readFile(VXAppsGrid::dataFilePath()), good);
        EXPECT_EQ(grid->getGridItems().size(), 2u);
        EXPECT_EQ(grid->promoText(), QString("good"));
    }

    // An empty grid is a grid: the server may have nothing to show.
    Answer empty;
    empty.body = R"({"appGroups":[],"promoText":"none"})";
    server.queueAnswer(kGridPath, empty);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(readFile(VXAppsGrid::dataFilePath()), empty.body);
    EXPECT_TRUE(grid->getGridItems().empty());
}

TEST_F(HostileServerTest, AnOversizedGridAnswerIsAFailedRefresh)
{
    env.set("GRIDMAXIMUMANSWERBYTES", "2000");
    const QByteArray good = R"({"appGroups":[{"id":"g","appGroupItems":[{"friendId":"vxzolto"}]}]})";
    server.setGridAnswer(good);
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(spinUntil([&] { return loaded == 1 && VXAsyncHttpRequest::registeredCount() == 0; }));
    Answer endless;
    endless.endless = true;
    server.queueAnswer(kGridPath, endless);
    const qint64 memoryBefore = residentKiB();
    ASSERT_TRUE(refresh());
    EXPECT_EQ(readFile(VXAppsGrid::dataFilePath()), good);
    EXPECT_EQ(grid->getGridItems().size(), 1u);
    // The grid request is a POST: its connection is cut at the bound too, and the app stays small
    // (it grew by gigabytes while Qt ignored the bound for a POST).
    EXPECT_TRUE(spinUntil([&] { return server.openEndlessAnswers() == 0; }, 3000));
    EXPECT_LT(server.endlessBytesSent(), 64 * 1024 * 1024);
    EXPECT_LT(residentKiB() - memoryBefore, 256 * 1024) << "KiB grown";

    // A cache file past the bound is not read at start either.
    QFile cache(VXAppsGrid::dataFilePath());
    ASSERT_TRUE(cache.open(QIODevice::Append));
    cache.write(QByteArray(4000, ' '));
    cache.close();
    auto fresh = std::make_shared<VXAppsGrid>();
    EXPECT_FALSE(fresh->updateAppsGridFromFile());
}

namespace {
class HostileNewsServer : public ::testing::Test, public NewsFixture { };
}

TEST_F(HostileNewsServer, ASplashPicturePastItsBoundIsNeverKept)
{
    writeGridCache();
    Answer endless;
    endless.endless = true;
    endless.contentType = "image/png";
    server.setAnswer("/news/endless.png", endless);
    const QByteArray large = noisyPng(600);
    ASSERT_GT(large.size(), VXNews::kDefaultMaximumImageBytes);
    server.setPicture("/news/large.png", large);
    auto news = launch();
    qint64 timestamp = 1;
    for (const char* path : { "/news/endless.png", "/news/large.png" }) {
        SCOPED_TRACE(path);
        news->processNewsData(QJsonValue(item(timestamp++, path)));
        ASSERT_TRUE(spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }, 20000));
        EXPECT_EQ(server.requestCount(path), 1);
        EXPECT_FALSE(QFile::exists(VXNews::dataSplashImagePath()));
        EXPECT_FALSE(news->hasPendingNewsToShow());
        EXPECT_EQ(delegate.ready, 0);
    }

    // A picture within the bound is kept and shown; the bound is a setting, and a kept file past it
    // (or a pipe in its place) shows as no picture instead of being read.
    news->processNewsData(QJsonValue(item(timestamp++)));
    ASSERT_TRUE(waitForPicture());
    EXPECT_TRUE(news->hasPendingNewsToShow());
    EXPECT_FALSE(news->getNewsUIImage().isNull());
    env.set("NEWSMAXIMUMIMAGEBYTES", "100");
    EXPECT_EQ(VXNews::maximumImageBytes(), 100);
    EXPECT_TRUE(news->getNewsUIImage().isNull());
    env.set("NEWSMAXIMUMIMAGEBYTES", "");
    ASSERT_TRUE(QFile::remove(VXNews::dataSplashImagePath()));
    ASSERT_EQ(mkfifo(QFile::encodeName(VXNews::dataSplashImagePath()).constData(), 0600), 0);
    EXPECT_TRUE(news->getNewsUIImage().isNull());
}
