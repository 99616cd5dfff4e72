/*
 * Exercises MyMediaList through its public calls: updateMedia applies a vote or a report, myList
 * and mediaReport show the outcome, save and loadMyMediaList move both through a keyed-archive
 * file under the documents path, and sendData posts dirty report rows to a fake promotion server.
 * Each test runs in a temporary home, and the fixture resets the shared MediaList and MyMediaList
 * before and after, so a list built, saved or still sending in one test never reaches the next.
 * The VoteReports fixture also points the promotion hosts at the fake server and sets the key the
 * upload is signed with.
 */
#include "gallery/MediaList.h"
#include "gallery/MyMediaList.h"
#include "platform/core/KeyedArchive.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/services/DeviceIdentity.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/util/VXURLUtils.h"
#include "support/ManualRunLoop.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zolto;
using zolto::test::FakePromoServer;

namespace {

// The path the fake server answers and records uploads under; the tests count requests and read
// bodies by this exact path.
const std::string kReportPath = "/rest/chirraPals/v1/video/report-event/YouTube/";

// Gives each video distinct title, thumbnail and media URLs derived from its id, so a row read
// back from the file can be told apart from another.
std::shared_ptr<MediaInfo> video(const QString& id)
{
    auto m = std::make_shared<MediaInfo>();
    m->videoId = id;
    m->title = "Video " + id;
    m->thumbnailUrl = "http://example.com/" + id + ".jpg";
    m->mediaUrl = "http://example.com/" + id + ".mp4";
    return m;
}

// Liked ids in the list's own order; several tests depend on that order, with the newest like
// first.
QStringList likedIds(MyMediaList& list)
{
    QStringList out;
    for (const auto& m : *list.myList())
        out << m->videoId;
    return out;
}

// Reads the saved file directly rather than through MyMediaList, so the test sees the bits as
// stored on disk; returns -1 when the file cannot be unarchived or holds no row for the id.
int archivedBits(const QString& videoId)
{
    auto archive = platform::KeyedArchive::unarchiveFromFile(platform::Paths::documentsPath(MyMediaList::kFileName));
    if (!archive)
        return -1;
    const QVariantList rows = archive->value("kMediaList").toMap().value("mr").toMap().value("mr").toList();
    for (const QVariant& row : rows) {
        if (row.toMap().value("videoid").toString() == videoId)
            return row.toMap().value("f").toInt();
    }
    return -1;
}

// Resetting in both SetUp and TearDown keeps the shared singletons from carrying a list between
// tests, even when a test fails halfway.
class LikedList : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaList::resetShared();
        MyMediaList::resetShared();
    }
    void TearDown() override
    {
        MediaList::resetShared();
        MyMediaList::resetShared();
    }
};

}

// A dislike removes a like, and a like after a dislike restores it. A report also drops the video
// from the liked list while leaving thumbUp set. In every case the single row is marked dirty,
// ready for the next upload.
TEST_F(LikedList, VotesAndReportsFollowTheirRules)
{
    test::TempHome home;
    struct Step {
        bool up, down, flag;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList liked;
        bool thumbUp, thumbDown, flag;
    };
    const Case cases[] = {
        { "like twice", { { true, false, false }, { true, false, false } }, { "v" }, true, false, false },
        { "like then dislike", { { true, false, false }, { false, true, false } }, {}, false, true, false },
        { "dislike then like", { { false, true, false }, { true, false, false } }, { "v" }, true, false, false },
        { "report a liked video", { { true, false, false }, { false, false, true } }, {}, true, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list per case, so the one-row check below counts only this case's video.
        MyMediaList list;
        auto v = video("v");
        for (const Step& s : c.steps)
            list.updateMedia(v, s.up, s.down, s.flag);
        EXPECT_EQ(likedIds(list), c.liked);
        auto row = list.mediaReport().rowForVideoId("v");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->thumbUp(), c.thumbUp);
        EXPECT_EQ(row->thumbDown(), c.thumbDown);
        EXPECT_EQ(row->flag(), c.flag);
        EXPECT_TRUE(row->dirty());
        // The flagged set follows the row's flag bit, so it holds "v" only in the report case.
        EXPECT_EQ(list.mediaReport().flaggedMedia().contains("v"), c.flag);
        EXPECT_EQ(list.mediaReport().mediaReportRows().size(), 1u);
    }
}

// Two likes come out as {"b"} rather than {"b", "a"} because the later report on a removes it.
// Only the two likes reach the observer, in the order they were made.
TEST_F(LikedList, LikesComeFirstAndVotesAreAnnounced)
{
    test::TempHome home;
    MyMediaList list;
    std::vector<const void*> announced;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observer is keyed by this fixture and removed before the checks, so a failing
    // expectation never leaves a callback holding references to locals.
    center.addObserver(this, MyMediaList::kMediaThumbedNotification,
        [&](const platform::Notification& n) { announced.push_back(n.object); });
    auto a = video("a"), b = video("b");
    list.updateMedia(a, true, false, false);
    list.updateMedia(b, true, false, false);
    list.updateMedia(a, false, false, true); // a report is not a vote
    center.removeObserver(this);
    EXPECT_EQ(likedIds(list), QStringList { "b" });
    EXPECT_EQ(announced, (std::vector<const void*> { a.get(), b.get() }));
}

// Saves through the shared instance, resets it, and lets sharedMyMediaList load the file again.
TEST_F(LikedList, TheFileKeepsTheListRowsAndBitsAcrossARestart)
{
    test::TempHome home;
    {
        MyMediaList& list = MyMediaList::sharedMyMediaList();
        list.updateMedia(video("a"), true, false, false);
        auto b = video("b");
        b->viewCount = 42;
        b->promoUrl = "http://example.com/promo";
        list.updateMedia(b, true, false, false);
        list.updateMedia(video("c"), true, false, true);
        // Saved explicitly, because the reset below would otherwise drop the unsaved list.
        ASSERT_TRUE(MyMediaList::save(list));
    }
    EXPECT_EQ(archivedBits("c"), 14); // like + dirty + flag
    MyMediaList::resetShared();
    MyMediaList& loaded = MyMediaList::sharedMyMediaList();
    // A like given together with a report keeps the video liked.
    EXPECT_EQ(likedIds(loaded), (QStringList { "c", "b", "a" }));
    // b, in the middle, checks that fields beyond the id, such as viewCount and promoUrl, survive
    // the file.
    EXPECT_EQ(loaded.myList()->at(1)->viewCount, 42);
    EXPECT_EQ(loaded.myList()->at(1)->promoUrl, "http://example.com/promo");
    EXPECT_TRUE(loaded.mediaReport().flaggedMedia().contains("c"));
    EXPECT_TRUE(loaded.mediaReport().rowForVideoId("a")->thumbUp());
    // Clears the dirty state as a finished upload would. The saved value for c drops from 14 to
    // 10, so the dirty bit counts 4 and the like and flag bits stay.
    loaded.mediaReport().dataUpdateSent();
    ASSERT_TRUE(MyMediaList::save(loaded));
    EXPECT_EQ(archivedBits("c"), 10);
}

// Two kinds of junk: a truncated binary plist header and an XML plist missing the expected keys.
TEST_F(LikedList, ABrokenFileIsKeptAsideAndTheGalleryStartsEmpty)
{
    test::TempHome home;
    const QString path = platform::Paths::documentsPath(MyMediaList::kFileName);
    for (const QByteArray& junk : { QByteArray("bplist00 truncated"), QByteArray("<plist><dict><key>x</key></dict>") }) {
        // Removes the previous round's aside copy, so the file checked below must come from this
        // round's junk.
        QFile::remove(path + ".corrupt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
        file.close();
        auto list = MyMediaList::loadMyMediaList();
        EXPECT_TRUE(list->myList()->empty());
        EXPECT_TRUE(list->mediaReport().mediaReportRows().empty());
        // The broken file is moved rather than left, so the next launch does not trip over it
        // again.
        EXPECT_FALSE(QFile::exists(path));
        QFile aside(path + ".corrupt");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), junk);
    }
    // A missing file is simply an empty list.
    EXPECT_TRUE(MyMediaList::loadMyMediaList()->myList()->empty());
}

// ManualTime drives the run loop by hand, so the one-second delay is tested without real waiting.
TEST_F(LikedList, ADelayedSaveWaitsASecondAndAnImmediateSaveReplacesIt)
{
    test::TempHome home;
    test::ManualTime time;
    MyMediaList& list = MyMediaList::sharedMyMediaList();
    const QString path = platform::Paths::documentsPath(MyMediaList::kFileName);
    list.updateMedia(video("a"), true, false, false);
    list.saveMyListWithDelay();
    // A second delayed save inside the window must not add a second timer; pendingCount below
    // proves that none is left over.
    list.saveMyListWithDelay();
    // At 0.9 s nothing is written yet. The next 0.2 s passes the one-second mark, and the file
    // appears.
    time.loop.advance(0.9);
    EXPECT_FALSE(QFile::exists(path));
    time.loop.advance(0.2);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(time.loop.pendingCount(&list), 0u);

    list.saveMyListWithDelay();
    // An immediate save writes now and cancels the pending delayed one, leaving no timer for this
    // list.
    MyMediaList::save(list);
    EXPECT_EQ(time.loop.pendingCount(&list), 0u);
}

class VoteReports : public LikedList {
protected:
    void SetUp() override
    {
        LikedList::SetUp();
        env.setHosts(server.host(), "");
        env.set("MEDIAREPORTSIGNATUREKEY", "k3y-of-test");
        // A default answer for uploads without a queued one; queueAnswer in the tests overrides it
        // for single requests.
        server.setAnswer(kReportPath, FakePromoServer::Answer {});
    }
    void TearDown() override
    {
        // Let an upload in flight end before the home folder goes.
        test::spinUntil([] { return !MyMediaList::sharedMyMediaList().mediaReport().isSending(); });
        LikedList::TearDown();
    }
    FakePromoServer server;
    test::PromoTestEnvironment env;
};

TEST_F(VoteReports, TheReportIsSignedAndCarriesTheDirtyRowsInOrder)
{
    MyMediaList& list = MyMediaList::sharedMyMediaList();
    MediaReport& report = list.mediaReport();
    // With no dirty row, sendData returns false and makes no request; the request count at the end
    // confirms it.
    EXPECT_FALSE(list.sendData()); // nothing dirty: nothing sent
    list.updateMedia(video("a"), true, false, false);
    list.updateMedia(video("b"), false, true, false);
    list.updateMedia(video("c"), false, false, true);
    // Timestamps taken around the send bracket the timestamp parameter, which must fall between
    // them.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(list.sendData());
    ASSERT_TRUE(test::spinUntil([&] { return !report.isSending(); }));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const auto sent = server.requests(kReportPath);
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent.front();
    EXPECT_EQ(r.method, "POST");
    const QString did = QString::fromStdString(r.param("did"));
    EXPECT_EQ(did, platform::DeviceIdentity::uniqueIdentifier());
    const qint64 ms = std::stoll(r.param("timestamp"));
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
    const QByteArray body = QByteArray::fromStdString(r.body);
    // The server's check: the digest over service, device, time, body and the shared key.
    const QString expected = VXURLUtils::sha1StringWithString("YouTube" + did + QString::number(ms)
        + QString::fromUtf8(body) + "k3y-of-test");
    EXPECT_EQ(QString::fromStdString(r.param("sig")), expected);

    const QJsonArray rows = QJsonDocument::fromJson(body).object().value("eventReports").toArray();
    // One row per updated video, in the order the updates were made: like, dislike, then report.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject(), (QJsonObject { { "videoId", "a" }, { "up", 1 }, { "down", 0 }, { "flag", 0 } }));
    EXPECT_EQ(rows[1].toObject(), (QJsonObject { { "videoId", "b" }, { "up", 0 }, { "down", 1 }, { "flag", 0 } }));
    EXPECT_EQ(rows[2].toObject(), (QJsonObject { { "videoId", "c" }, { "up", 0 }, { "down", 0 }, { "flag", 1 } }));

    for (const auto& row : report.mediaReportRows())
        EXPECT_FALSE(row->dirty()) << row->videoId().toStdString();
    // Every row was cleared on success, so a second sendData has nothing to send, and the server
    // still counts one request.
    EXPECT_FALSE(list.sendData());
    EXPECT_EQ(server.requestCount(kReportPath), 1);
}

// 500 and 404 leave the row dirty. An answer cut after its headers, or one that never ends, still
// counts as taken, because the status already came in. The row is liked again before each case so
// that it is dirty again.
TEST_F(VoteReports, RowsStayDirtyUnlessTheServerTookThem)
{
    MyMediaList& list = MyMediaList::sharedMyMediaList();
    MediaReport& report = list.mediaReport();
    struct Case {
        const char* name;
        FakePromoServer::Answer answer;
        bool taken;
    };
    FakePromoServer::Answer error;
    error.status = 500;
    FakePromoServer::Answer missing;
    missing.status = 404;
    // The headers said 200: the server has the report, whatever happens to the rest.
    FakePromoServer::Answer cut;
    cut.cut = true;
    cut.body = QByteArray(4096, 'x');
    FakePromoServer::Answer endless;
    endless.endless = true;
    const Case cases[] = {
        { "server error", error, false },
        { "not found", missing, false },
        { "answer cut after its headers", cut, true },
        { "answer without end, cut off by the client", endless, true },
    };
    // Counts the requests that reached the server, so the final check proves that the upload to a
    // stopped server never arrived.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.updateMedia(video("a"), true, false, false);
        server.queueAnswer(kReportPath, c.answer);
        // An endless answer ends at the cut-off, or else at the transfer time-out: now and then Qt's
        // reader delivers nothing after the headers of a chunked answer. The time-out is short here.
        env.set("MEDIAREPORTTIMEOUTSECONDS", c.answer.endless ? "1" : "60");
        ASSERT_TRUE(list.sendData());
        ++sent;
        ASSERT_TRUE(test::spinUntil([&] { return !report.isSending(); }, 5000));
        EXPECT_EQ(report.rowForVideoId("a")->dirty(), !c.taken);
    }
    // Nobody listening: still dirty, and the next upload carries the row again.
    list.updateMedia(video("a"), true, false, false);
    // With the server stopped, the request fails before any answer, so the row stays dirty.
    server.stop();
    ASSERT_TRUE(list.sendData());
    ASSERT_TRUE(test::spinUntil([&] { return !report.isSending(); }));
    EXPECT_TRUE(report.rowForVideoId("a")->dirty());
    EXPECT_EQ(server.requestCount(kReportPath), sent);
}

// The upload takes a snapshot: a row changed while its request is held stays dirty after success,
// while b, unchanged, is cleared.
TEST_F(VoteReports, AVoteMadeWhileTheReportIsUnderwayGoesWithTheNextOne)
{
    MyMediaList& list = MyMediaList::sharedMyMediaList();
    MediaReport& report = list.mediaReport();
    auto a = video("a");
    list.updateMedia(a, true, false, false);
    list.updateMedia(video("b"), true, false, false);
    FakePromoServer::Answer held;
    held.hold = true;
    server.queueAnswer(kReportPath, held);
    ASSERT_TRUE(list.sendData());
    // Waits until the server is holding the request, so the dislike below is certain to come after
    // the body was sent.
    ASSERT_TRUE(test::spinUntil([&] { return server.heldCount() == 1; }));
    list.updateMedia(a, false, true, false);
    server.release();
    ASSERT_TRUE(test::spinUntil([&] { return !report.isSending(); }));
    EXPECT_TRUE(report.rowForVideoId("a")->dirty());
    EXPECT_FALSE(report.rowForVideoId("b")->dirty());

    ASSERT_TRUE(list.sendData());
    ASSERT_TRUE(test::spinUntil([&] { return !report.isSending(); }));
    const auto sent = server.requests(kReportPath);
    ASSERT_EQ(sent.size(), 2u);
    // The second upload carries only a, now with its dislike.
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(sent[1].body)).object()["eventReports"].toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject()["down"].toInt(), 1);
}
