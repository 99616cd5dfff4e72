/*
 * Tests the gallery model. MediaList parses a server answer into Top and New lists and hands out
 * MyMediaList's liked list as a third list. MyMediaList records the flags set through updateMedia,
 * and MediaList's later updates and removals consult it. Each test resets both shared instances in
 * SetUp and TearDown and holds a test::TempHome for the fixture's lifetime. The helpers build JSON
 * items, wrap them in an answer object and pull out ids for comparison.
 */
#include "gallery/MediaList.h"
#include "gallery/MyMediaList.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

QJsonObject item(const QString& id, const QString& title = "A video")
{
    return QJsonObject {
        { "title", title },
        { "thumbnailUrl", "http://example.com/" + id + ".jpg" },
        { "videoUrl", "http://example.com/watch?v=" + id },
        { "videoId", id },
    };
}

// An undefined argument leaves its key out entirely, so an answer can lack topList or newList
// rather than carry an empty one.
QJsonValue lists(const QJsonValue& top, const QJsonValue& fresh)
{
    QJsonObject dict;
    if (!top.isUndefined())
        dict["topList"] = top;
    if (!fresh.isUndefined())
        dict["newList"] = fresh;
    return dict;
}

// Returns videoIds in list order, so comparisons check order as well as membership.
QStringList ids(const std::shared_ptr<MediaInfoList>& list)
{
    QStringList out;
    for (const auto& m : *list)
        out << m->videoId;
    return out;
}

class GalleryModel : public ::testing::Test {
protected:
    // The shared instances outlive any fixture, so resetting before a test guards against state
    // left by earlier tests in the same binary.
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
    test::TempHome home;
};

}

TEST_F(GalleryModel, ItemsSurviveOnlyWithTheirFourTexts)
{
    // Each case is parsed as a one-element array; kept says whether the item should survive
    // parsing.
    struct Case {
        const char* name;
        QJsonObject item;
        bool kept;
    };
    // Only whitespace, including tab and newline, must count as a blank title.
    QJsonObject blankTitle = item("a", " \t\n");
    QJsonObject numberTitle = item("b");
    numberTitle["title"] = 12;
    QJsonObject noThumbnail = item("c");
    noThumbnail.remove("thumbnailUrl");
    QJsonObject noVideoUrl = item("d");
    noVideoUrl["videoUrl"] = "\r\n";
    QJsonObject noId = item("e");
    noId.remove("videoId");
    const Case cases[] = {
        { "complete", item("ok"), true },
        { "blank title with a line end", blankTitle, false },
        { "title not a text", numberTitle, false },
        { "no thumbnail", noThumbnail, false },
        { "blank video address", noVideoUrl, false },
        { "no id", noId, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MediaList::parseList(QJsonArray { c.item })->size(), c.kept ? 1u : 0u);
    }
}

TEST_F(GalleryModel, CountsReadAsLeadingIntegers)
{
    struct Case {
        QJsonValue value;
        qint32 expected;
    };
    // Counts read like a leading-integer parse: "75" and 75.9 give 75, " 12abc" skips the space
    // and stops at 'a' to give 12, "x7" has no leading digits so gives 0, null and bool give 0,
    // and out-of-range numbers or texts clamp to the qint32 limits.
    const Case cases[] = {
        { "75", 75 }, { 75.9, 75 }, { " 12abc", 12 }, { "-3", -3 }, { "x7", 0 }, { QJsonValue(), 0 },
        { true, 0 }, { 1e12, 2147483647 }, { "99999999999999999999999", 2147483647 }, { -1e12, -2147483647 - 1 },
    };
    for (const Case& c : cases) {
        QJsonObject o = item("v");
        o["duration"] = c.value;
        auto list = MediaList::parseList(QJsonArray { o });
        ASSERT_EQ(list->size(), 1u);
        // On failure the message prints the offending value as JSON.
        EXPECT_EQ(list->front()->duration, c.expected) << QJsonDocument(QJsonArray { c.value }).toJson().constData();
    }
    // Optional keys may be missing: empty texts and zero counts.
    auto bare = MediaList::parseList(QJsonArray { item("bare") })->front();
    EXPECT_TRUE(bare->description.isEmpty());
    EXPECT_TRUE(bare->author.isEmpty());
    EXPECT_EQ(bare->viewCount, 0);
    EXPECT_EQ(bare->thumbsUp, 0);
}

TEST_F(GalleryModel, UpdatesBuildTopNewAndTheSharedLikedList)
{
    MediaList& media = MediaList::sharedMediaList();
    EXPECT_FALSE(media.mediaArray().has_value());
    EXPECT_FALSE(media.isDataReady());

    // A single object counts as a list of one; an empty Top list still makes the data ready.
    media.updateListWithJson(lists(QJsonArray(), item("n1")));
    ASSERT_TRUE(media.mediaArray().has_value());
    EXPECT_TRUE(media.isDataReady());
    EXPECT_EQ(ids(media.list(MediaList::kNewList)), QStringList { "n1" });
    EXPECT_TRUE(media.list(MediaList::kTopList)->empty());
    // Compared as shared_ptr, so the liked list must be the very object MyMediaList owns, not a
    // copy.
    EXPECT_EQ(media.list(MediaList::kLikedList), MyMediaList::sharedMyMediaList().myList());

    // Sets the first flag on n1; the checks below then find n1 in the liked list.
    MyMediaList::sharedMyMediaList().updateMedia(media.list(MediaList::kNewList)->front(), true, false, false);
    const auto liked = media.list(MediaList::kLikedList);
    const auto oldNew = media.list(MediaList::kNewList);

    // Anything but an object empties the server lists and keeps the liked one.
    for (const QJsonValue& bad : { QJsonValue("x"), QJsonValue(QJsonArray { item("z") }), QJsonValue() }) {
        media.updateListWithJson(bad);
        EXPECT_FALSE(media.isDataReady());
        EXPECT_EQ(media.list(MediaList::kLikedList), liked);
        EXPECT_EQ(ids(liked), QStringList { "n1" });
    }
    // Each update makes new server lists; the list a screen holds is not changed behind its back.
    media.updateListWithJson(lists(QJsonArray { item("t1"), item("t2") }, QJsonArray { item("n2") }));
    // A fresh pointer proves the update replaced the list, while oldNew still holds n1.
    EXPECT_NE(media.list(MediaList::kNewList), oldNew);
    EXPECT_EQ(ids(oldNew), QStringList { "n1" });
    EXPECT_EQ(ids(media.list(MediaList::kTopList)), (QStringList { "t1", "t2" }));
}

TEST_F(GalleryModel, RemovingAVideoTakesItFromEveryListOrOnlyTheLikedOne)
{
    MediaList& media = MediaList::sharedMediaList();
    // "x" sits in both server lists, so removal must reach each of them, not stop at the first
    // match.
    media.updateListWithJson(lists(QJsonArray { item("x"), item("t") }, QJsonArray { item("x"), item("n") }));
    MyMediaList::sharedMyMediaList().updateMedia(media.list(MediaList::kTopList)->front(), true, false, false);
    // removeMedia drops x from Top, New and the liked list alike.
    media.removeMedia("x");
    EXPECT_EQ(ids(media.list(MediaList::kTopList)), QStringList { "t" });
    EXPECT_EQ(ids(media.list(MediaList::kNewList)), QStringList { "n" });
    EXPECT_TRUE(media.list(MediaList::kLikedList)->empty());

    MyMediaList::sharedMyMediaList().updateMedia(media.list(MediaList::kTopList)->front(), true, false, false);
    // removeMediaFromMyList leaves the server lists alone, so "t" stays in Top.
    media.removeMediaFromMyList("t");
    EXPECT_TRUE(media.list(MediaList::kLikedList)->empty());
    EXPECT_EQ(ids(media.list(MediaList::kTopList)), QStringList { "t" });
}

TEST_F(GalleryModel, RemovingByTheIdOfARecordTheListsOwnIsSafe)
{
    // The id passed in may be the field of a record the first erase frees.
    MediaList& media = MediaList::sharedMediaList();
    media.updateListWithJson(lists(QJsonArray { item("x"), item("t") }, QJsonArray { item("x"), item("n") }));
    media.removeMediaFromServerLists(media.list(MediaList::kTopList)->front()->videoId);
    EXPECT_EQ(ids(media.list(MediaList::kTopList)), QStringList { "t" });
    EXPECT_EQ(ids(media.list(MediaList::kNewList)), QStringList { "n" });

    media.updateListWithJson(lists(QJsonArray { item("x"), item("t") }, QJsonArray { item("x"), item("n") }));
    // Same check for removeMedia, which also erases from the liked list after the server lists.
    media.removeMedia(media.list(MediaList::kTopList)->front()->videoId);
    EXPECT_EQ(ids(media.list(MediaList::kTopList)), QStringList { "t" });
    EXPECT_EQ(ids(media.list(MediaList::kNewList)), QStringList { "n" });
}

TEST_F(GalleryModel, AReportedVideoStaysOutOfTheServerListsAfterARestart)
{
    const QJsonValue answer = lists(QJsonArray { item("bad"), item("good") }, QJsonArray { item("bad") });
    MediaList::sharedMediaList().updateListWithJson(answer);
    // The third flag set on "bad" via New also keeps it out of Top on the next update, so
    // filtering goes by id across both lists.
    MyMediaList::sharedMyMediaList().updateMedia(MediaList::sharedMediaList().list(MediaList::kNewList)->front(),
        false, false, true);
    MediaList::sharedMediaList().updateListWithJson(answer);
    EXPECT_EQ(ids(MediaList::sharedMediaList().list(MediaList::kTopList)), QStringList { "good" });
    // save must succeed for the restart below to see the flag.
    ASSERT_TRUE(MyMediaList::save(MyMediaList::sharedMyMediaList()));

    // Dropping both in-memory instances stands for a restart, so the filtering that follows can
    // only come from state restored after save.
    MediaList::resetShared();
    MyMediaList::resetShared();
    MediaList::sharedMediaList().updateListWithJson(answer);
    EXPECT_EQ(ids(MediaList::sharedMediaList().list(MediaList::kTopList)), QStringList { "good" });
    EXPECT_TRUE(MediaList::sharedMediaList().list(MediaList::kNewList)->empty());
}
