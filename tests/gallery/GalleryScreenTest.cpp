/*
 * Widget and behaviour tests for the video gallery: row texts and cache keys, the tab control,
 * rows whose thumbnails come from a fake promotion server and then from the disk cache, the report
 * hold, empty-tab messages, row removal, table virtualisation, the promotion prompt and the
 * player's messages. The GalleryScreen fixture resets the shared MediaList, MyMediaList and device
 * profile around each test. It also serves as the preview controller's delegate and counts its
 * close calls. A test sets hosts and settings through PromoTestEnvironment, serves thumbnails with
 * serveThumbs, and then fills the shared lists with loadLists before it builds a screen, because
 * rows and tables read those shared lists. ManualTime drives the hold timers by hand, and
 * spinUntil runs the event loop until network work settles.
 */
#include "gallery/GalleryWidgets.h"
#include "gallery/MediaInfoTableViewCell.h"
#include "gallery/MediaList.h"
#include "gallery/MediaPreviewViewController.h"
#include "gallery/MyMediaList.h"
#include "platform/core/Device.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/TlsTestServer.h"
#include "promo/PromoTestEnvironment.h"
#include "support/ManualRunLoop.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zolto;
using zolto::test::FakePromoServer;

namespace {

// Encodes a 40 x 30 picture filled with one colour as PNG. A decoded thumbnail of 40 x 30
// therefore shows it came from these bytes and not from a placeholder.
QByteArray pngBytes(QColor color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a server answer in one call, for the cases that differ only in status, body and content
// type.
FakePromoServer::Answer answer(int status, const QByteArray& body, const char* contentType)
{
    FakePromoServer::Answer a;
    a.status = status;
    a.body = body;
    a.contentType = contentType;
    return a;
}

QJsonObject item(const QString& id, const QString& thumbnailUrl, int up = 0, int down = 0)
{
    return QJsonObject {
        { "videoId", id },
        { "title", "Video <b>" + id + "</b>" },
        { "description", "A parrot in a kitchen" },
        { "thumbnailUrl", thumbnailUrl },
        { "videoUrl", QString(thumbnailUrl).replace("/thumb/", "/video/").replace(".png", ".mp4") },
        { "author", "zolto" },
        { "viewCount", 12345 },
        { "duration", 125 },
        { "thumbsUpCount", up },
        { "thumbsDownCount", down },
    };
}

class GalleryScreen : public ::testing::Test, public MediaPreviewViewController::Delegate {
protected:
    // The Phone profile is set first. Both shared lists are reset so no test sees lists, likes or
    // reports left by another.
    void SetUp() override
    {
        platform::Device::setProfile(platform::DeviceProfile::Phone);
        MediaList::resetShared();
        MyMediaList::resetShared();
    }
    void TearDown() override
    {
        // Widgets queued with deleteLater are destroyed here, while the lists still exist and
        // before the shared lists are reset. The profile then returns to Tablet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MediaList::resetShared();
        MyMediaList::resetShared();
        platform::Device::setProfile(platform::DeviceProfile::Tablet);
    }
    // Delegate callback. EndToEndOnPhoneAndTablet expects exactly one call per screen close.
    void closeMediaView() override { ++closed; }

    void serveThumbs(FakePromoServer& server, const QStringList& ids)
    {
        for (const QString& id : ids)
            server.setAnswer(("/thumb/" + id + ".png").toStdString(), { 200, pngBytes(QColor(40 * ids.indexOf(id), 120, 200)), "image/png" });
    }
    // Top entries get 3 up and 1 down votes and New entries get none. Both go in one object under
    // "topList" and "newList", replacing the shared lists.
    void loadLists(FakePromoServer& server, const QStringList& top, const QStringList& newIds)
    {
        QJsonArray topList, newList;
        for (const QString& id : top)
            topList.append(item(id, server.url("/thumb/" + id + ".png"), 3, 1));
        for (const QString& id : newIds)
            newList.append(item(id, server.url("/thumb/" + id + ".png")));
        MediaList::sharedMediaList().updateListWithJson(QJsonObject { { "topList", topList }, { "newList", newList } });
    }

    int closed = 0;
};

// Writes a picture of the widget into test-output beside the bundle folder for inspection. Nothing
// is asserted on it.
void save(QWidget& w, const QString& name)
{
    const QString dir = QStringLiteral(ZOLTO_BUNDLE_DIR "/../test-output");
    QDir().mkpath(dir);
    w.grab().save(dir + "/" + name + ".png");
}

}

TEST(GalleryRowTexts, DurationsRatiosBucketsAndCacheKeys)
{
    // Times under an hour show as mm:ss and longer ones as hh:mm:ss. For example, 3725 s is 1 h 2
    // min 5 s, which shows as "01:02:05".
    const std::pair<int, const char*> durations[] = { { 45, "00:45" }, { 125, "02:05" }, { 3725, "01:02:05" }, { 3605, "01:00:05" }, { 0, "00:00" } };
    for (auto [s, text] : durations)
        EXPECT_EQ(MediaInfoTableViewCell::durationString(s), text) << s;
    // Each bucket includes its lower bound: 4 falls in "1-5", but 5 falls in "5-15", 15 in "15-50"
    // and 50 in ">50".
    const std::pair<int, const char*> buckets[] = { { 0, "0" }, { 1, "1-5" }, { 4, "1-5" }, { 5, "5-15" }, { 7, "5-15" }, { 14, "5-15" },
        { 15, "15-50" }, { 49, "15-50" }, { 50, ">50" } };
    for (auto [n, text] : buckets)
        EXPECT_EQ(MediaPreviewViewController::viewsBucket(n), text) << n;

    // The example shows ":" and "/" dropped from the address. An empty address gives an empty key.
    EXPECT_EQ(MediaInfoTableViewCell::getKeyFromUrl("http://a.example.com/t/1.jpg"), "httpa.example.comt1.jpg");
    EXPECT_EQ(MediaInfoTableViewCell::getKeyFromUrl(""), "");
    // Keys never name a place outside the cache folder.
    for (const QString& url : QStringList { "..", "/../", ".", "://..", QString(300, 'x'), QString("..\\..\\etc") }) {
        const QString key = MediaInfoTableViewCell::getKeyFromUrl(url);
        const QString path = MediaInfoTableViewCell::getIconStringPath(key);
        EXPECT_FALSE(key.isEmpty()) << url.toStdString();
        EXPECT_NE(key, "..");
        EXPECT_LE(key.size(), 200);
        // The cache folder is compared through a file inside it, so both sides pass through the
        // same absolutePath normalisation.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(MediaInfoTableViewCell::iconStorePath() + "/x").absolutePath()) << url.toStdString();
    }

    // An https address with a host passes. Script, file and custom schemes, the empty string and
    // an http address with no host are refused.
    EXPECT_TRUE(gallery::isWebUrl("https://example.com/a"));
    for (const char* bad : { "javascript:alert(1)", "file:///etc/passwd", "vxmsg://hi", "", "http://" })
        EXPECT_FALSE(gallery::isWebUrl(bad)) << bad;
    // An .mp4 address with a query counts as a media file. A watch page or a local file address
    // does not.
    EXPECT_TRUE(GalleryPlayerView::isMediaFileUrl("https://v.example.com/a.mp4?x=1"));
    EXPECT_FALSE(GalleryPlayerView::isMediaFileUrl("https://www.example.com/watch?v=abc"));
    EXPECT_FALSE(GalleryPlayerView::isMediaFileUrl("file:///tmp/a.mp4"));
}

TEST_F(GalleryScreen, TheTabsSelectAndAlwaysAnnounce)
{
    test::PromoTestEnvironment env;
    VXMediaSegmentedControl tabs(QPoint(6, 6));
    // The control takes its origin from the constructor and has a fixed 264 x 58 size.
    EXPECT_EQ(tabs.geometry(), QRect(6, 6, 264, 58));
    QSignalSpy changed(&tabs, &VXMediaSegmentedControl::valueChanged);
    tabs.setSelectedIndex(1);
    EXPECT_TRUE(tabs.button(1)->isChecked());
    tabs.setSelectedIndex(1); // the selected tab again
    tabs.setSelectedIndex(5); // no such tab: nothing changes on screen
    // Each of the three setSelectedIndex calls emits, including reselecting tab 1 and choosing the
    // absent tab 5. Index 5 is stored, but the buttons keep tab 1 checked.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(tabs.selectedSegmentIndex(), 5);
    EXPECT_TRUE(tabs.button(1)->isChecked());
    EXPECT_FALSE(tabs.button(0)->isChecked());
}

TEST_F(GalleryScreen, RatiosCountTheUsersVoteAndServerTextsStayPlain)
{
    test::PromoTestEnvironment env;
    auto media = std::make_shared<MediaInfo>();
    media->videoId = "r";
    media->title = "<b>bold</b>";
    media->thumbsUp = 3;
    media->thumbsDown = 1;
    MediaInfoTableViewCell cell(MediaInfoTableViewCell::kReuseIdentifier, media);
    // 3 up of 4 votes gives 75%. After the user's like below, the ratio is 4 of 5, which gives
    // 80%.
    EXPECT_EQ(cell.ratioLabel()->text(), "75%");
    EXPECT_EQ(cell.titleLabel()->textFormat(), Qt::PlainText);
    // With no thumbnail address no download starts, yet the row still shows the spinner.
    EXPECT_TRUE(cell.isSpinning()); // no thumbnail address: no download, the spinner runs
    cell.touchClose(MediaInfoTableViewCell::kLikeTag);
    EXPECT_EQ(cell.ratioLabel()->text(), "80%");

    auto none = std::make_shared<MediaInfo>();
    none->videoId = "n";
    MediaInfoTableViewCell empty(MediaInfoTableViewCell::kReuseIdentifier, none);
    // With no votes, no views and no duration, all three labels hide instead of showing zeros.
    EXPECT_TRUE(empty.ratioLabel()->isHidden());
    EXPECT_TRUE(empty.viewsLabel()->isHidden());
    EXPECT_TRUE(empty.durationLabel()->isHidden());
}

TEST_F(GalleryScreen, TheReportButtonAsksOnlyAfterAThreeSecondHold)
{
    test::PromoTestEnvironment env;
    test::ManualTime time;
    auto media = std::make_shared<MediaInfo>();
    media->videoId = "f";
    MediaInfoTableViewCell cell(MediaInfoTableViewCell::kReuseIdentifier, media);

    // A one-second hold is too short, so the hint alert comes up instead of the report question.
    cell.flagTouchDown();
    time.loop.advance(1.0);
    cell.flagTouchUp();
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->tag(), MediaInfoTableViewCell::kFlagHintAlertTag);
    platform::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0);
    // Delivers the deferred deletion of the dismissed alert so it no longer counts among the
    // visible alerts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList flagged;
    platform::NotificationCenter::defaultCenter().addObserver(this, MediaInfoTableViewCell::kMediaFlagged,
        [&](const platform::Notification& n) { flagged << n.userInfo.value("videoId").toString(); });
    // A 3.5 s hold brings the question. Button 1 confirms it: kMediaFlagged is posted with the
    // video id, and the id lands in the report's flagged set.
    cell.flagTouchDown();
    time.loop.advance(3.5);
    cell.flagTouchUp();
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1); // the question, no hint
    platform::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(flagged, QStringList { "f" });
    EXPECT_TRUE(MyMediaList::sharedMyMediaList().mediaReport().flaggedMedia().contains("f"));

    // Reusing the row for another video ends a running hold.
    cell.flagTouchDown();
    // New media for the row cancels the hold under way, so even 4 s later no alert comes up.
    cell.populateCellWithMedia(std::make_shared<MediaInfo>());
    time.loop.advance(4.0);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    const auto events = env.analytics->events();
    // Confirming a report also logs a VideoGalleryFlags event with "offensive" as its flags value.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) {
        return e.name == "VideoGalleryFlags" && e.parameters.value("flags") == "offensive";
    }));
}

TEST_F(GalleryScreen, TheThumbnailCacheIsEmptiedOnlyAboveItsLimit)
{
    test::PromoTestEnvironment env;
    // A file exactly at the limit survives and one byte more empties the cache, while the folder
    // itself stays. The check runs while a controller is built and dropped in the block below.
    for (qint64 size : { MediaPreviewViewController::kThumbCacheLimit, MediaPreviewViewController::kThumbCacheLimit + 1 }) {
        const QString folder = MediaInfoTableViewCell::iconStorePath();
        QDir().mkpath(folder);
        QFile big(folder + "/big");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.resize(size);
        big.close();
        { MediaPreviewViewController screen(this); }
        EXPECT_EQ(QFile::exists(folder + "/big"), size <= qint64(MediaPreviewViewController::kThumbCacheLimit)) << size;
        EXPECT_TRUE(QDir(folder).exists());
        QFile::remove(folder + "/big");
    }
}

TEST_F(GalleryScreen, RowsShowThumbnailsFromTheServerAndThenFromTheCache)
{
    test::PromoTestEnvironment env;
    FakePromoServer server;
    env.setHosts(server.host(), "");
    serveThumbs(server, { "a", "b" });
    loadLists(server, { "a", "b" }, {});
    auto top = MediaList::sharedMediaList().list(MediaList::kTopList);
    {
        // The first table downloads both thumbnails. Its cells show the spinner until each 40 x 30
        // picture is decoded.
        MediaListTableView table(QRect(0, 0, 320, 400), top);
        table.show();
        auto* cell = table.mediaCell(0);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isSpinning());
        ASSERT_TRUE(test::spinUntil([&] { return !table.mediaCell(0)->isThumbnailPending()
                                                 && !table.mediaCell(1)->isThumbnailPending(); }));
        EXPECT_FALSE(table.mediaCell(0)->isSpinning());
        EXPECT_EQ(table.mediaCell(0)->imageView()->image().size(), QSize(40, 30));
    }
    // The second table, over the same list, reads the pictures from the cache, so the server still
    // counts one request.
    EXPECT_EQ(server.requestCount("/thumb/a.png"), 1);
    MediaListTableView again(QRect(0, 0, 320, 400), top);
    again.show();
    ASSERT_TRUE(again.mediaCell(0));
    ASSERT_TRUE(test::spinUntil([&] { return !again.mediaCell(0)->isThumbnailPending(); }));
    EXPECT_EQ(again.mediaCell(0)->imageView()->image().size(), QSize(40, 30));
    EXPECT_EQ(server.requestCount("/thumb/a.png"), 1);
}

TEST_F(GalleryScreen, AThumbnailPastItsBoundIsNeitherShownNorCached)
{
    test::PromoTestEnvironment env;
    FakePromoServer server;
    env.setHosts(server.host(), "");
    // The thumbnail bound is 4000 bytes. "endless" never finishes its body, and "big" is a
    // complete PNG larger than the bound.
    env.set("GALLERYMAXIMUMTHUMBNAILBYTES", "4000");
    FakePromoServer::Answer endless;
    endless.endless = true;
    endless.contentType = "image/png";
    server.setAnswer("/thumb/endless.png", endless);
    // A real picture, but past the bound.
    QImage big(300, 300, QImage::Format_RGB32);
    // Pixel values vary with x and y so the PNG cannot compress below 4000 bytes; the assertion
    // below checks this.
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    QByteArray bigBytes;
    QBuffer buffer(&bigBytes);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    ASSERT_GT(bigBytes.size(), 4000);
    server.setAnswer("/thumb/big.png", { 200, bigBytes, "image/png" });
    serveThumbs(server, { "small" });
    loadLists(server, { "endless", "big", "small" }, {});
    auto top = MediaList::sharedMediaList().list(MediaList::kTopList);
    {
        MediaListTableView table(QRect(0, 0, 320, 400), top);
        table.show();
        ASSERT_TRUE(test::spinUntil([&] {
            return !table.mediaCell(0)->isThumbnailPending() && !table.mediaCell(1)->isThumbnailPending()
                && !table.mediaCell(2)->isThumbnailPending();
        }, 20000));
        // Waits for every request to end so no download is still writing when the cache folder is
        // counted.
        ASSERT_TRUE(test::spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }, 20000));
        for (int row : { 0, 1 }) {
            // Rows 0 and 1 fall back to the placeholder and stop spinning. Only row 2, the small
            // picture, reaches the cache.
            EXPECT_TRUE(table.mediaCell(row)->showsPlaceholder()) << row;
            EXPECT_FALSE(table.mediaCell(row)->isSpinning()) << row;
        }
    }
    EXPECT_EQ(QDir(MediaInfoTableViewCell::iconStorePath()).entryList(QDir::Files).size(), 1) << "only the small one";

    // A cached file past the bound, or a pipe in its place, is no thumbnail and is not read whole.
    const QString bigPath = MediaInfoTableViewCell::getIconStringPath(MediaInfoTableViewCell::getKeyFromUrl(server.url("/thumb/big.png")));
    QFile file(bigPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bigBytes);
    file.close();
    // A cached file larger than the bound is refused. When the bound is raised to exactly its size
    // it is accepted, so the bound includes its own value.
    EXPECT_TRUE(MediaInfoTableViewCell::cachedIcon(server.url("/thumb/big.png")).isNull());
    env.set("GALLERYMAXIMUMTHUMBNAILBYTES", QString::number(bigBytes.size()));
    EXPECT_FALSE(MediaInfoTableViewCell::cachedIcon(server.url("/thumb/big.png")).isNull());
    ASSERT_TRUE(QFile::remove(bigPath));
    // A FIFO in place of the cached file is also refused, since cachedIcon does not read it as a
    // whole picture.
    ASSERT_EQ(mkfifo(QFile::encodeName(bigPath).constData(), 0600), 0);
    EXPECT_TRUE(MediaInfoTableViewCell::cachedIcon(server.url("/thumb/big.png")).isNull());
    QFile::remove(bigPath);
}

// A row shows its placeholder until its picture is decoded, off the main thread, at the size the
// row draws it; the cache keeps only that. A picture past the pixel bound is refused from its header
// (the placeholder stays), and one an earlier version kept in the cache is dropped unread.
TEST_F(GalleryScreen, ARowShowsItsPlaceholderThenItsPictureAtTheSizeShown)
{
    test::PromoTestEnvironment env;
    FakePromoServer server;
    env.setHosts(server.host(), "");
    // The photo is 1000 x 800. To cover the row's 200 x 200 pixels it scales by max(200/1000,
    // 200/800) = 0.25, which gives 250 x 200.
    server.setAnswer("/thumb/photo.png", { 200, FakePromoServer::picture(1000, 800), "image/png" });
    const QByteArray huge = FakePromoServer::picture(2000, 1100); // past 1920 x 1080
    server.setAnswer("/thumb/huge.png", { 200, huge, "image/png" });
    loadLists(server, { "photo", "huge" }, {});
    auto top = MediaList::sharedMediaList().list(MediaList::kTopList);
    // The placeholder is drawn for a 100-point row. Before decoding, a cell shows exactly this
    // image.
    const QImage placeholder = MediaInfoTableViewCell::thumbnailPlaceholder(100);
    const QString hugePath = MediaInfoTableViewCell::getIconStringPath(MediaInfoTableViewCell::getKeyFromUrl(server.url("/thumb/huge.png")));
    {
        MediaListTableView table(QRect(0, 0, 320, 400), top);
        table.show();
        MediaInfoTableViewCell* photo = table.mediaCell(0);
        MediaInfoTableViewCell* refused = table.mediaCell(1);
        ASSERT_TRUE(photo && refused);
        EXPECT_TRUE(photo->isThumbnailPending());
        EXPECT_EQ(photo->imageView()->image(), placeholder);
        // Both downloads must settle. The photo shows scaled, and the refused picture keeps the
        // placeholder identical to the one above.
        ASSERT_TRUE(test::spinUntil([&] { return !photo->isThumbnailPending() && !refused->isThumbnailPending(); }, 20000));
        EXPECT_FALSE(photo->showsPlaceholder());
        EXPECT_EQ(photo->imageView()->image().size(), QSize(250, 200)) << "covers the 200 x 200 pixels of the row";
        EXPECT_TRUE(refused->showsPlaceholder());
        EXPECT_EQ(refused->imageView()->image(), placeholder);
    }
    const QString photoPath = MediaInfoTableViewCell::getIconStringPath(MediaInfoTableViewCell::getKeyFromUrl(server.url("/thumb/photo.png")));
    // Only the scaled 250 x 200 image is written to the cache. The refused picture leaves no file
    // behind.
    EXPECT_EQ(QImageReader(photoPath).size(), QSize(250, 200)) << "the cache keeps the scaled picture";
    EXPECT_FALSE(QFile::exists(hugePath));

    // An earlier version kept the huge picture: it is dropped on read, and asked for again.
    QFile file(hugePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(huge);
    file.close();
    {
        MediaListTableView table(QRect(0, 0, 320, 400), top);
        table.show();
        ASSERT_TRUE(test::spinUntil([&] { return !table.mediaCell(1)->isThumbnailPending(); }, 20000));
        EXPECT_TRUE(table.mediaCell(1)->showsPlaceholder());
        EXPECT_EQ(table.mediaCell(0)->imageView()->image().size(), QSize(250, 200));
    }
    EXPECT_FALSE(QFile::exists(hugePath));
    EXPECT_EQ(server.requestCount("/thumb/huge.png"), 2);
    EXPECT_EQ(server.requestCount("/thumb/photo.png"), 1);
}

// A thumbnail whose download failed (no server, an error, a page in place of a picture, headers too
// slow) ends the spinner: the row shows the placeholder, and nothing enters the cache.
TEST_F(GalleryScreen, AThumbnailThatFailsShowsThePlaceholderInsteadOfSpinning)
{
    test::PromoTestEnvironment env;
    // The header deadline is 1 s, so the 2500 ms delay of "slow" misses it.
    env.set("HTTPHEADERDEADLINESECONDS", "1");
    FakePromoServer server;
    env.setHosts(server.host(), "");
    server.setAnswer("/thumb/error.png", answer(500, "oops", "text/plain"));
    server.setAnswer("/thumb/page.png", answer(200, "<html><body>Log in first</body></html>", "text/html"));
    FakePromoServer::Answer slow;
    slow.body = pngBytes(Qt::red);
    slow.contentType = "image/png";
    slow.delayMs = 2500;
    server.setAnswer("/thumb/slow.png", slow);
    server.setAnswer("/thumb/gone.png", answer(404, "", "text/plain"));
    serveThumbs(server, { "good" });
    // A loopback port with no listener stands for a server that cannot be reached.
    const QString dead = QString("http://127.0.0.1:%1/thumb/dead.png").arg(FakePromoServer::unusedPort());
    const std::pair<const char*, QString> cases[] = { { "no server", dead }, { "error", server.url("/thumb/error.png") },
        { "page", server.url("/thumb/page.png") }, { "slow headers", server.url("/thumb/slow.png") },
        { "missing", server.url("/thumb/gone.png") }, { "good", server.url("/thumb/good.png") } };
    for (const auto& [name, url] : cases) {
        SCOPED_TRACE(name);
        // Each case replaces Top with a single entry and builds a fresh table, so the cases do not
        // share cells.
        MediaList::sharedMediaList().updateListWithJson(QJsonObject { { "topList", QJsonArray { item(name, url) } } });
        MediaListTableView table(QRect(0, 0, 320, 400), MediaList::sharedMediaList().list(MediaList::kTopList));
        table.show();
        MediaInfoTableViewCell* cell = table.mediaCell(0);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isSpinning());
        EXPECT_TRUE(cell->isThumbnailPending()) << "the placeholder stands in meanwhile";
        ASSERT_TRUE(test::spinUntil([&] { return !cell->isSpinning(); }, 10000)) << "the spinner runs on";
        const bool good = QString(name) == "good";
        EXPECT_EQ(cell->showsPlaceholder(), !good);
        // Every case ends with some picture in the row: the placeholder on failure, the thumbnail
        // otherwise.
        EXPECT_FALSE(cell->imageView()->image().isNull()) << "a picture in the thumbnail's place";
        // A failed download leaves nothing for cachedIcon to find.
        EXPECT_EQ(MediaInfoTableViewCell::cachedIcon(url).isNull(), !good);
        // Played and stopped, the row keeps it and does not spin again.
        cell->showEmbeded(false);
        cell->hideEmbeded();
        EXPECT_FALSE(cell->isSpinning());
        EXPECT_EQ(cell->showsPlaceholder(), !good);
    }
    // Across all six cases, only the good thumbnail was written to the cache folder.
    EXPECT_EQ(QDir(MediaInfoTableViewCell::iconStorePath()).entryList(QDir::Files).size(), 1) << "only the good one";
    const QImage placeholder = MediaInfoTableViewCell::thumbnailPlaceholder(100);
    // The placeholder made for 100 has a device-independent size of 100 x 100.
    EXPECT_EQ(placeholder.deviceIndependentSize().toSize(), QSize(100, 100));
}

// A tab with nothing to show says why: the server listed no videos there, or the videos it listed
// could not be reached; the liked tab has its own words.
TEST_F(GalleryScreen, AnEmptyTabSaysWhyItIsEmpty)
{
    // Both profiles run in one test, so the shared state is reset inside the loop and each profile
    // starts clean.
    for (auto profile : { platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet }) {
        platform::Device::setProfile(profile);
        MediaList::resetShared();
        MyMediaList::resetShared();
        test::PromoTestEnvironment env;
        FakePromoServer server;
        env.setHosts(server.host(), "");
        server.setAnswer("/thumb/gone.png", answer(404, "", "text/plain"));
        server.setAnswer("/thumb/lost.png", answer(404, "", "text/plain"));
        // Top is empty. New lists two videos whose thumbnails both answer 404.
        loadLists(server, {}, { "gone", "lost" });
        MediaPreviewViewController screen(this);
        screen.resize(platform::Device::screenSize());
        screen.show();
        auto says = [&](const char* message) {
            return screen.emptyListLabel() && screen.emptyListLabel()->isVisible()
                && screen.emptyListLabel()->text() == gallery::localized(message);
        };
        EXPECT_TRUE(says(MediaPreviewViewController::kNoVideosMessage)) << "Top: the server listed none";
        save(screen, "gallery-empty-top-" + platform::Device::profileName());
        screen.segmentedControl()->setSelectedIndex(MediaList::kNewList);
        // New first shows its two rows. They go once their thumbnails fail, and the empty label is
        // hidden until then.
        EXPECT_EQ(screen.tableView()->numberOfRows(), 2);
        EXPECT_FALSE(screen.emptyListLabel() && screen.emptyListLabel()->isVisible());
        ASSERT_TRUE(test::spinUntil([&] { return screen.tableView()->numberOfRows() == 0; }, 10000));
        EXPECT_TRUE(says(MediaPreviewViewController::kVideosUnreachableMessage)) << "New: its videos could not be reached";
        // Only New lost videos it had been given. Top had none, so it keeps the "no videos"
        // message.
        EXPECT_TRUE(MediaList::sharedMediaList().lostUnreachableMedia(MediaList::kNewList));
        EXPECT_FALSE(MediaList::sharedMediaList().lostUnreachableMedia(MediaList::kTopList));
        save(screen, "gallery-empty-new-" + platform::Device::profileName());
        screen.segmentedControl()->setSelectedIndex(MediaList::kLikedList);
        EXPECT_TRUE(says(MediaPreviewViewController::kNoLikedVideosMessage));
        screen.segmentedControl()->setSelectedIndex(MediaList::kTopList);
        EXPECT_TRUE(says(MediaPreviewViewController::kNoVideosMessage));
        screen.segmentedControl()->setSelectedIndex(MediaList::kNewList);
        EXPECT_TRUE(says(MediaPreviewViewController::kVideosUnreachableMessage));
        // A fresh grid answer with videos fills the list again and the message goes.
        serveThumbs(server, { "back" });
        // A new load with a reachable video puts one row back under New and hides the message.
        loadLists(server, {}, { "back" });
        screen.segmentedControl()->setSelectedIndex(MediaList::kNewList);
        EXPECT_EQ(screen.tableView()->numberOfRows(), 1);
        EXPECT_FALSE(screen.emptyListLabel() && screen.emptyListLabel()->isVisible());
        screen.close();
    }
}

TEST_F(GalleryScreen, AnUnreachableVideoLeavesTheServerListsButStaysLiked)
{
    test::PromoTestEnvironment env;
    FakePromoServer server;
    env.setHosts(server.host(), "");
    serveThumbs(server, { "a", "c" });
    server.setAnswer("/thumb/gone.png", { 404, "", "text/plain" });
    loadLists(server, { "a", "gone", "c" }, { "gone" });
    // Index 1 of Top is "gone". It is liked before the screen opens.
    auto gone = (*MediaList::sharedMediaList().list(MediaList::kTopList))[1];
    MyMediaList::sharedMyMediaList().updateMedia(gone, true, false, false);

    MediaPreviewViewController screen(this);
    screen.resize(320, 480);
    screen.show();
    // Showing the screen starts the thumbnails. Top settles at 2 rows once "gone" answers 404.
    ASSERT_TRUE(test::spinUntil([&] { return screen.tableView()->numberOfRows() == 2; }));
    auto ids = [](const MediaInfoList& list) {
        QStringList out;
        for (const auto& m : list)
            out << m->videoId;
        return out;
    };
    EXPECT_EQ(ids(*MediaList::sharedMediaList().list(MediaList::kTopList)), (QStringList { "a", "c" }));
    // New listed only "gone", so it ends empty. The liked list still holds it.
    EXPECT_TRUE(MediaList::sharedMediaList().list(MediaList::kNewList)->empty());
    EXPECT_EQ(ids(*MyMediaList::sharedMyMediaList().myList()), QStringList { "gone" });
    screen.close();
}

TEST_F(GalleryScreen, RemovingRowsKeepsThePlayingVideoAndTabsDecideWhatADislikeRemoves)
{
    test::PromoTestEnvironment env;
    FakePromoServer server;
    env.setHosts(server.host(), "");
    serveThumbs(server, { "a", "b", "c", "d" });
    loadLists(server, { "a", "b", "c", "d" }, {});
    MediaPreviewViewController screen(this);
    screen.resize(320, 480);
    screen.show();
    MediaListTableView* table = screen.tableView();
    // The playing row is 2 ("c"). Removing "a" above it moves the selection to 1, which still
    // points at "c".
    table->selectRow(2);
    EXPECT_EQ(table->selectedMediaRow(), 2);
    screen.removeCellById("a"); // above the playing row
    EXPECT_EQ(table->selectedMediaRow(), 1);
    EXPECT_EQ((*table->tableData())[1]->videoId, "c");
    screen.removeCellById("c"); // the playing row
    // Removing the playing row clears the selection (-1) and leaves "b" and "d".
    EXPECT_EQ(table->selectedMediaRow(), -1);
    EXPECT_EQ(table->numberOfRows(), 2);

    // A dislike under Top keeps the row; under the liked tab it goes at once.
    auto b = (*table->tableData())[0];
    MyMediaList::sharedMyMediaList().updateMedia(b, true, false, false);
    ASSERT_TRUE(table->mediaCell(0));
    // kUnlikeTag on a liked video under Top leaves the table at 2 rows.
    table->mediaCell(0)->touchClose(MediaInfoTableViewCell::kUnlikeTag);
    EXPECT_EQ(screen.tableView()->numberOfRows(), 2);
    MyMediaList::sharedMyMediaList().updateMedia(b, true, false, false);
    // After a new like, the liked tab (index 2) shows "b" alone. An unlike there removes the row
    // and empties the liked list.
    screen.segmentedControl()->setSelectedIndex(2);
    ASSERT_EQ(screen.tableView()->numberOfRows(), 1);
    screen.tableView()->mediaCell(0)->touchClose(MediaInfoTableViewCell::kUnlikeTag);
    EXPECT_EQ(screen.tableView()->numberOfRows(), 0);
    EXPECT_TRUE(MyMediaList::sharedMyMediaList().myList()->empty());
    screen.close();
}

TEST_F(GalleryScreen, ManyRowsAreVirtualisedAndReused)
{
    test::PromoTestEnvironment env;
    auto list = std::make_shared<MediaInfoList>();
    for (int i = 0; i < 10000; ++i) {
        auto m = std::make_shared<MediaInfo>();
        m->videoId = QString::number(i);
        m->title = "Video " + m->videoId;
        list->push_back(m);
    }
    MediaListTableView table(QRect(0, 0, 320, 480), list);
    table.show();
    // In a 480-high view of 10000 rows, at most 8 cells are built. Scrolling to row 5000 builds at
    // most 16 in all, and some are reused.
    EXPECT_LE(table.createdCellCount(), 8);
    table.scrollToRow(5000);
    ASSERT_TRUE(table.mediaCell(5000));
    EXPECT_EQ(table.mediaCell(5000)->titleLabel()->text(), "Video 5000");
    EXPECT_LE(table.createdCellCount(), 16);
    EXPECT_GT(table.reusedCellCount(), 0);
}

// The whole road: lists from the grid answer, the gallery with its rows and thumbnails, a played
// video, a like, the liked tab, and the like reported when the gallery closes.
TEST_F(GalleryScreen, EndToEndOnPhoneAndTablet)
{
    for (auto profile : { platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet }) {
        platform::Device::setProfile(profile);
        MediaList::resetShared();
        MyMediaList::resetShared();
        test::PromoTestEnvironment env;
        FakePromoServer server;
        env.setHosts(server.host(), "");
        serveThumbs(server, { "a", "b", "c" });
        // The report endpoint answers "{}", so the like can be sent when the gallery closes.
        server.setAnswer("/rest/chirraPals/v1/video/report-event/YouTube/", { 200, "{}" });
        loadLists(server, { "a", "b" }, { "c" });
        const QString name = platform::Device::profileName();
        {
            MediaPreviewViewController screen(this);
            screen.resize(platform::Device::screenSize());
            screen.show();
            MediaListTableView* table = screen.tableView();
            // Top holds "a" and "b". The second row's picture must arrive before the screenshot.
            ASSERT_EQ(table->numberOfRows(), 2);
            ASSERT_TRUE(test::spinUntil([&] { return !table->mediaCell(1)->imageView()->image().isNull(); }));
            // The title shows with its markup as literal text.
            EXPECT_EQ(table->mediaCell(0)->titleLabel()->text(), "Video <b>a</b>");
            save(screen, "gallery-top-" + name);

            int viewed = 0;
            platform::NotificationCenter::defaultCenter().addObserver(
                this, MediaInfoTableViewCell::kItemViewed, [&](const platform::Notification&) { ++viewed; });
            // Selecting row 0 plays it inside the row and posts kItemViewed once. Selecting it
            // again below starts nothing.
            table->selectRow(0);
            MediaInfoTableViewCell* cell = table->mediaCell(0);
            ASSERT_TRUE(test::spinUntil([&] { return viewed == 1; }));
            ASSERT_TRUE(cell->videoView());
            EXPECT_EQ(MediaInfoTableViewCell::findButtonInView(cell->videoView()), cell->videoView()->playButton());
            EXPECT_EQ(cell->videoView()->started(), GalleryPlayerView::Started::Inside);
            EXPECT_FALSE(cell->likeButton()->isHidden());
            save(screen, "gallery-playing-" + name);
            table->selectRow(0); // the playing row again: nothing restarts
            test::drainPostedEvents();
            EXPECT_EQ(viewed, 1);
            platform::NotificationCenter::defaultCenter().removeObserver(this);

            // A like hides the like button and puts the video in the liked list.
            emit cell->likeButton()->pressed();
            EXPECT_TRUE(cell->likeButton()->isHidden());
            ASSERT_EQ(MyMediaList::sharedMyMediaList().myList()->size(), 1u);

            screen.segmentedControl()->setSelectedIndex(1);
            ASSERT_EQ(screen.tableView()->numberOfRows(), 1);
            ASSERT_TRUE(test::spinUntil([&] { return !screen.tableView()->mediaCell(0)->imageView()->image().isNull(); }));
            save(screen, "gallery-new-" + name);
            // Tab 1 (New) shows "c" and tab 2 (liked) shows the liked "a".
            screen.segmentedControl()->setSelectedIndex(2);
            ASSERT_EQ(screen.tableView()->numberOfRows(), 1);
            EXPECT_EQ((*screen.tableView()->tableData())[0]->videoId, "a");
            save(screen, "gallery-liked-" + name);

            screen.close();
            // Closing the screen calls closeMediaView once.
            EXPECT_EQ(closed, 1);
        }
        // The like report goes out when the gallery closes. This waits for it to finish, then
        // checks one request with one row ("a", up 1) no longer marked dirty.
        ASSERT_TRUE(test::spinUntil([&] { return !MyMediaList::sharedMyMediaList().mediaReport().isSending(); }));
        const auto reports = server.requests("/rest/chirraPals/v1/video/report-event/YouTube/");
        ASSERT_EQ(reports.size(), 1u);
        const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(reports[0].body)).object().value("eventReports").toArray();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].toObject().value("videoId").toString(), "a");
        EXPECT_EQ(rows[0].toObject().value("up").toInt(), 1);
        EXPECT_FALSE(MyMediaList::sharedMyMediaList().mediaReport().rowForVideoId("a")->dirty());
        const auto events = env.analytics->events();
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) {
            // One video viewed falls in the "1-5" bucket of viewsBucket, logged with the gallery's
            // timed-end event.
            return e.name == "VideoGallery" && e.kind == platform::AnalyticsEvent::Kind::TimedEnd && e.parameters.value("views") == "1-5";
        }));
        // The fixture lives across both profiles, so the close count restarts for the second.
        closed = 0;
    }
}

// A video reported from its playing row leaves the table of whichever tab shows it, and every list.
TEST_F(GalleryScreen, AReportedVideoLeavesTheTableUnderEveryTab)
{
    for (int tab : { MediaList::kTopList, MediaList::kNewList, MediaList::kLikedList }) {
        SCOPED_TRACE(tab);
        MediaList::resetShared();
        MyMediaList::resetShared();
        test::PromoTestEnvironment env;
        test::ManualTime time;
        FakePromoServer server;
        env.setHosts(server.host(), "");
        serveThumbs(server, { "a", "x", "b" });
        // Top and New both list a, x, b. Liking in reverse order makes the liked tab list a, x, b
        // as well, so "x" is row 1 under every tab.
        loadLists(server, { "a", "x", "b" }, { "a", "x", "b" });
        // Liked last to first: the liked list shows them in the same order.
        const MediaInfoList top = *MediaList::sharedMediaList().list(MediaList::kTopList);
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            MyMediaList::sharedMyMediaList().updateMedia(*it, true, false, false);

        MediaPreviewViewController screen(this);
        screen.resize(320, 480);
        screen.show();
        screen.segmentedControl()->setSelectedIndex(tab);
        MediaListTableView* table = screen.tableView();
        ASSERT_EQ(table->numberOfRows(), 3);
        table->selectRow(1);
        MediaInfoTableViewCell* cell = table->mediaCell(1);
        ASSERT_EQ(cell->mediaInfo()->videoId, "x");
        cell->flagTouchDown();
        // A hold of exactly 3.0 s is enough to bring the report question.
        time.loop.advance(3.0);
        ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1);
        platform::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QStringList shown;
        for (const auto& m : *table->tableData())
            shown << m->videoId;
        // The reported "x" leaves the table, and "b" moves up to row 1.
        EXPECT_EQ(shown, (QStringList { "a", "b" }));
        EXPECT_EQ(table->numberOfRows(), 2);
        // The reported row was playing, so no row stays selected.
        EXPECT_EQ(table->selectedMediaRow(), -1);
        ASSERT_TRUE(table->mediaCell(1));
        EXPECT_EQ(table->mediaCell(1)->mediaInfo()->videoId, "b") << "the row below moved up";
        for (int list : { MediaList::kTopList, MediaList::kNewList, MediaList::kLikedList })
            for (const auto& m : *MediaList::sharedMediaList().list(list))
                EXPECT_NE(m->videoId, "x") << "list " << list;
        screen.close();
    }
}

// The promotion prompt comes up in a row that starts playing when its video has both a promotion
// text and an address; NO puts the buttons back.
TEST_F(GalleryScreen, APlayingRowShowsThePromotionPromptOnlyWithTextAndAddress)
{
    test::PromoTestEnvironment env;
    struct Case {
        const char* text;
        const char* url;
        bool prompt;
    };
    // The prompt shows only when both the promotion text and the address are non-empty.
    const Case cases[] = {
        { "Meet the parrot's friends", "https://friends.example/", true },
        { "Meet the parrot's friends", "", false },
        { "", "https://friends.example/", false },
        { "", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.url);
        auto media = std::make_shared<MediaInfo>();
        media->videoId = "p";
        media->title = "Promoted";
        media->promoText = c.text;
        media->promoUrl = c.url;
        MediaInfoTableViewCell cell(MediaInfoTableViewCell::kReuseIdentifier, media);
        cell.resize(320, 120);
        cell.show();
        cell.setSelected(true, false);
        cell.showEmbeded();
        test::drainPostedEvents();
        EXPECT_EQ(cell.isPromoShown(), c.prompt);
        EXPECT_EQ(cell.promoYesButton() && cell.promoYesButton()->isVisible(), c.prompt);
        EXPECT_EQ(cell.promoNoButton() && cell.promoNoButton()->isVisible(), c.prompt);
        EXPECT_EQ(cell.promoTextLabel() && cell.promoTextLabel()->isVisible(), c.prompt);
        // While the prompt shows, it takes the place of the like button and the title.
        EXPECT_EQ(cell.likeButton()->isVisible(), !c.prompt);
        if (c.prompt) {
            ASSERT_TRUE(cell.promoNoButton());
            EXPECT_EQ(cell.promoTextLabel()->text(), c.text);
            EXPECT_FALSE(cell.titleLabel()->isVisible());
            // NO hides the prompt and brings back the like button and the title.
            emit cell.promoNoButton()->pressed();
            EXPECT_FALSE(cell.isPromoShown());
            EXPECT_FALSE(cell.promoYesButton()->isVisible());
            EXPECT_TRUE(cell.likeButton()->isVisible());
            EXPECT_TRUE(cell.titleLabel()->isVisible());
        }
        cell.hideEmbeded();
    }
    // No case opened an address, not even the prompt's.
    EXPECT_TRUE(env.opened.empty());
}

// A selected row starts its video by itself, except a phone build running on a tablet, which waits
// for a tap on the player.
TEST_F(GalleryScreen, OnlyAPhoneBuildOnATabletWaitsForATapOnThePlayer)
{
    struct Case {
        platform::DeviceProfile profile;
        const char* model;
        bool autostarts;
    };
    // Only the phone build on an iPad model waits for a tap. Every other pairing starts by itself.
    const Case cases[] = {
        { platform::DeviceProfile::Phone, "iPhone3,1", true },
        { platform::DeviceProfile::Phone, "iPad2,1", false },
        { platform::DeviceProfile::Tablet, "iPad2,1", true },
        { platform::DeviceProfile::Tablet, "iPhone3,1", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.profile == platform::DeviceProfile::Tablet ? " tablet build" : " phone build"));
        platform::Device::setProfile(c.profile);
        test::PromoTestEnvironment env;
        env.set("DEVICEMODEL", c.model);
        FakePromoServer server;
        FakePromoServer::Answer held;
        // The held answer keeps the video download open, so an autostarted player reports
        // downloading. release() frees it after each case.
        held.hold = true;
        server.setAnswer("/v.mp4", held);
        auto media = std::make_shared<MediaInfo>();
        media->videoId = "v";
        media->mediaUrl = server.url("/v.mp4");
        MediaInfoTableViewCell cell(MediaInfoTableViewCell::kReuseIdentifier, media);
        cell.show();
        cell.setSelected(true, false);
        cell.showEmbeded();
        test::drainPostedEvents();
        ASSERT_TRUE(cell.videoView());
        EXPECT_EQ(cell.videoView()->started(), c.autostarts ? GalleryPlayerView::Started::Inside : GalleryPlayerView::Started::None);
        EXPECT_EQ(cell.videoView()->isDownloading(), c.autostarts);
        EXPECT_EQ(cell.videoView()->playButton()->isVisible(), !c.autostarts);
        EXPECT_TRUE(cell.likeButton()->isVisible()) << "the buttons show either way";
        cell.hideEmbeded();
        server.release();
    }
}

// A video on a web page opens in the browser and the player says so, with the button to open it
// again; an address that is no web address starts nothing and says the video cannot be played.
TEST_F(GalleryScreen, AVideoPageOpensInTheBrowserAndThePlayerSaysSo)
{
    test::PromoTestEnvironment env;
    GalleryPlayerView player;
    player.resize(100, 100);
    player.show();
    // A watch page is no media file. Clicking play opens it in the browser instead of playing it.
    player.load("https://videos.example/watch?v=abc");
    test::drainPostedEvents();
    EXPECT_FALSE(player.messageLabel()->isVisible());
    player.playButton()->click();
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0].toString(), "https://videos.example/watch?v=abc");
    EXPECT_EQ(player.started(), GalleryPlayerView::Started::Browser);
    EXPECT_TRUE(player.messageLabel()->isVisible());
    EXPECT_EQ(player.messageLabel()->text(), gallery::localized(GalleryPlayerView::kOpenedInBrowserMessage));
    EXPECT_TRUE(player.playButton()->isVisible());
    // The browser message is laid out clear of the play button, and each click opens the page
    // again.
    EXPECT_FALSE(player.messageLabel()->geometry().intersects(player.playButton()->geometry()));
    player.playButton()->click();
    EXPECT_EQ(env.opened.size(), 2u) << "the button opens it again";

    // Addresses that are not web addresses show the cannot-play message and hide the button. A
    // click on the hidden button opens nothing, so the count stays at 2.
    for (const char* bad : { "javascript:alert(1)", "vxmsg://video", "" }) {
        SCOPED_TRACE(bad);
        player.load(bad);
        test::drainPostedEvents();
        EXPECT_TRUE(player.messageLabel()->isVisible());
        EXPECT_EQ(player.messageLabel()->text(), gallery::localized(GalleryPlayerView::kCannotPlayMessage));
        EXPECT_FALSE(player.playButton()->isVisible());
        player.playButton()->click();
        EXPECT_EQ(env.opened.size(), 2u);
    }
    // A new address clears the old words.
    player.load("https://videos.example/watch?v=def");
    EXPECT_FALSE(player.messageLabel()->isVisible());
    EXPECT_TRUE(player.playButton()->isVisible());
}

// A video that cannot be had or read says so in the player, with the button for another try.
// A refused certificate is not a broken video: the player names the server and why.
TEST_F(GalleryScreen, AVideoFromAServerWhoseCertificateIsRefusedSaysWhy)
{
    test::PromoTestEnvironment env;
    QTemporaryDir certificates;
    const zolto::test::TestCertificate shown = zolto::test::makeCertificate(certificates, "shown", "IP:127.0.0.1");
    const zolto::test::TestCertificate trusted = zolto::test::makeCertificate(certificates, "trusted", "IP:127.0.0.1");
    const zolto::test::TestCertificate otherName = zolto::test::makeCertificate(certificates, "other", "DNS:videos.invalid");
    zolto::test::TrustedCertificates trustedCertificates;
    // "not trusted": the server shows a certificate other than the trusted one. "another name":
    // the trusted certificate is made for videos.invalid but is served on 127.0.0.1.
    const struct {
        const char* name;
        const zolto::test::TestCertificate& shown;
        const zolto::test::TestCertificate& trusted;
        QString why;
    } cases[] = {
        { "not trusted", shown, trusted, QStringLiteral("its certificate is not trusted") },
        { "another name", otherName, otherName, QStringLiteral("its certificate was made for another name") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trustedCertificates.trust(c.trusted.certPath);
        zolto::test::TlsServer server(c.shown, QString());
        GalleryPlayerView player;
        player.resize(250, 200);
        player.show();
        player.load(server.url(QStringLiteral("/video.mp4")));
        test::drainPostedEvents();
        player.playButton()->click();
        // The failure message is a localized template, with the reason filled in.
        const QString expected = gallery::localized(GalleryPlayerView::kSecureConnectionFailedMessage).arg(c.why);
        ASSERT_TRUE(test::spinUntil([&] { return player.messageLabel()->isVisible() && player.messageLabel()->text() == expected; }, 10000))
            << player.messageLabel()->text().toStdString();
        EXPECT_TRUE(player.playButton()->isVisible()) << "the button stays for another try";
        // The whole message fits above the button.
        const QRect needed = player.messageLabel()->fontMetrics().boundingRect(
            QRect(0, 0, player.messageLabel()->width(), 100000), Qt::TextWordWrap, expected);
        EXPECT_LE(needed.height(), player.messageLabel()->height());
        EXPECT_LE(player.messageLabel()->geometry().bottom(), player.playButton()->geometry().top());
    }
}

TEST_F(GalleryScreen, AVideoThatCannotBePlayedSaysSo)
{
    test::PromoTestEnvironment env;
    FakePromoServer server;
    // The video bound is 100000 bytes. The cases are a 404, a body that is no video, a body cut
    // short, and one that never ends.
    env.set("GALLERYMAXIMUMVIDEOBYTES", "100000");
    FakePromoServer::Answer missing;
    missing.status = 404;
    FakePromoServer::Answer garbage;
    garbage.body = QByteArray(3000, 'x');
    garbage.contentType = "video/mp4";
    FakePromoServer::Answer cut = garbage;
    cut.cut = true;
    FakePromoServer::Answer endless;
    endless.endless = true;
    endless.contentType = "video/mp4";
    const std::pair<const char*, FakePromoServer::Answer> cases[] = {
        { "/missing.mp4", missing }, { "/garbage.mp4", garbage }, { "/cut.mp4", cut }, { "/endless.mp4", endless } };
    for (const auto& [path, answer] : cases) {
        SCOPED_TRACE(path);
        server.setAnswer(path, answer);
        GalleryPlayerView player;
        player.resize(100, 100);
        player.show();
        player.load(server.url(path));
        test::drainPostedEvents();
        player.playButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return player.messageLabel()->isVisible()
                                                 && player.messageLabel()->text() == gallery::localized(GalleryPlayerView::kCannotPlayMessage); },
            10000))
            << player.messageLabel()->text().toStdString();
        EXPECT_TRUE(player.playButton()->isVisible());
        // After the failure the player is neither playing nor downloading, and it showed no
        // frames.
        EXPECT_FALSE(player.isPlaying());
        EXPECT_FALSE(player.isDownloading());
        EXPECT_EQ(player.framesShown(), 0);
    }
    // No failed fetch leaves a file in the GalleryVideo cache folder.
    EXPECT_TRUE(QDir(platform::Paths::cachesPath("GalleryVideo")).entryList(QDir::Files).isEmpty()) << "no fetched file is left";
}
