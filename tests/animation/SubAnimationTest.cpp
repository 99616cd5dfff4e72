/*
 * Checks how add-on sub-animations load from disk. Each test writes add-on folders of images and
 * coordinate tables under the Addons folder of the documents path. It then reads them back through
 * SubAnimation, the shared SubAnimationsStorage or a SubAnimFrameCoords. The fixture resets both
 * shared instances before and after every test, so nothing loaded and cached by one test answers
 * in another.
 */
#include "animation/AddOnItem.h"
#include "animation/SubAnimFrameCoords.h"
#include "animation/SubAnimation.h"
#include "animation/SubAnimationFrames.h"
#include "animation/SubAnimationsStorage.h"
#include "platform/core/Paths.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

class SubAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before any path is resolved, so the shared storage and coordinates start empty for
        // this test's folders.
        SubAnimationsStorage::resetShared();
        SubAnimFrameCoords::resetShared();
        // Every path the tests write or expect is built from this folder, the one
        // SubAnimFrameCoords reads add-ons from.
        addons = QDir(platform::Paths::documentsPath(SubAnimFrameCoords::kAddonsFolder));
    }
    void TearDown() override
    {
        SubAnimationsStorage::resetShared();
        SubAnimFrameCoords::resetShared();
    }

    // An add-on folder under Documents/Addons with the given files (a ".csv" gets text).
    void addFolder(const QString& key, const QStringList& files, const QHash<QString, QString>& tables = {})
    {
        // An ASSERT in a void helper only leaves the helper; the calling test goes on and fails
        // later at its own checks.
        ASSERT_TRUE(addons.mkpath(key));
        for (const QString& name : files) {
            QFile file(addons.filePath(key + "/" + name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Names missing from tables get an empty QString, so images are written as empty
            // files; table text is written as Latin-1.
            file.write(tables.value(name).toLatin1());
        }
    }

    TempHome home;
    QDir addons;
};

}

TEST_F(SubAnimationTest, FramesPairWithTheirTableLinesInNameOrder)
{
    // Listed out of order on purpose; the "._" companion and the stray text file are no frames.
    addFolder("walk/hat", { "hat_0002.png", "._hat_0001.png", "hat_0001.png", "notes.txt", "coords.csv" },
        { { "coords.csv", "10,20,30,40\n11,21,31,41,7\n12,22,32,42\n" } });
    // The false flag picks the phone table. Frames are the .png files in name order, here two, and
    // each is paired with the table line of its index.
    SubAnimation sub("walk/hat", false);
    ASSERT_EQ(sub.subAnimationFrames().size(), 2u);
    struct Row {
        int index;
        QString relative;
        QRectF rect;
    };
    for (const Row& r : { Row { 0, "walk/hat/hat_0001.png", QRectF(10, 20, 30, 40) },
             Row { 1, "walk/hat/hat_0002.png", QRectF(11, 21, 31, 41) } }) {
        const SubAnimationFrame* frame = sub.getFrameForIndex(r.index);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->relativeImagePath(), r.relative);
        EXPECT_EQ(frame->subAnimImgPath(), addons.filePath(r.relative));
        EXPECT_EQ(frame->frame(), r.rect);
    }
    // Only indices 0 and 1 hold frames; the table's third line has no image, and both 2 and -1
    // answer null.
    EXPECT_EQ(sub.getFrameForIndex(2), nullptr);
    EXPECT_EQ(sub.getFrameForIndex(-1), nullptr);
}

TEST_F(SubAnimationTest, TheDeviceChoosesTheTableAndMissingLinesGiveZeroRectangles)
{
    // Three images but two lines in each table, so the third frame expects a null QRectF. With
    // tablet set, coordsIpad.csv is read in place of coords.csv.
    addFolder("jump/both", { "a.png", "b.png", "c.png", "coords.csv", "coordsIpad.csv" },
        { { "coords.csv", "1,1,1,1\n2,2,2,2" }, { "coordsIpad.csv", "5,5,5,5\n6,6,6,6" } });
    addFolder("jump/one", { "a.png", "coords.csv" }, { { "coords.csv", "3,3,3,3" } });
    struct Case {
        const char* key;
        bool tablet;
        std::vector<QRectF> rects;
    };
    const Case cases[] = {
        { "jump/both", false, { QRectF(1, 1, 1, 1), QRectF(2, 2, 2, 2), QRectF() } },
        { "jump/both", true, { QRectF(5, 5, 5, 5), QRectF(6, 6, 6, 6), QRectF() } },
        // A tablet folder with a single table reads that one.
        { "jump/one", true, { QRectF(3, 3, 3, 3) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.tablet ? " tablet" : " phone"));
        SubAnimation sub(c.key, c.tablet);
        ASSERT_EQ(sub.subAnimationFrames().size(), c.rects.size());
        for (std::size_t i = 0; i < c.rects.size(); ++i)
            EXPECT_EQ(sub.subAnimationFrames()[i].frame(), c.rects[i]) << i;
    }
}

TEST_F(SubAnimationTest, AnOversizedTableOrADeviceInItsPlaceGivesZeroRectangles)
{
    QString big;
    // Whole 8-character lines are added until the text passes kMaximumFileLength, so it exceeds
    // the limit by 1 to 8 characters. The test expects the whole table to be dropped, not its
    // first lines read.
    while (big.size() <= SubAnimFrameCoords::kMaximumFileLength)
        big += "1,2,3,4\n";
    addFolder("walk/big", { "a.png", "coords.csv" }, { { "coords.csv", big } });
    addFolder("walk/zero", { "a.png" });
    // coords.csv becomes a symbolic link to /dev/zero, a file that never ends. Loading must still
    // finish with the one image's frame and a zero rectangle.
    ASSERT_TRUE(QFile::link("/dev/zero", addons.filePath("walk/zero/coords.csv")));
    for (const char* key : { "walk/big", "walk/zero" }) {
        SCOPED_TRACE(key);
        SubAnimation sub(key, false);
        ASSERT_EQ(sub.subAnimationFrames().size(), 1u);
        EXPECT_EQ(sub.subAnimationFrames()[0].frame(), QRectF());
    }
}

TEST_F(SubAnimationTest, NamesThatLeaveTheAddOnFolderLoadNothing)
{
    addFolder("walk/hat", { "a.png", "coords.csv" }, { { "coords.csv", "1,2,3,4" } });
    // Creates a real folder beside Addons, so a key climbing out with .. would find something to
    // load if it were not refused.
    ASSERT_TRUE(QDir(platform::Paths::documentsPath("")).mkpath("secret"));
    // Keys with parent steps, an absolute path, one part, three parts or an empty part must each
    // give no frames.
    for (const char* key : { "../secret", "walk/../../secret", "/tmp/x", "walk", "walk/hat/extra", "walk/", "/hat" })
        EXPECT_TRUE(SubAnimation(key, false).subAnimationFrames().empty()) << key;
    auto& storage = SubAnimationsStorage::sharedSubAnimationsStorage();
    EXPECT_EQ(storage.getSubAnimationForAnimation("..", "secret"), nullptr);
    EXPECT_EQ(storage.getSubAnimationForAnimation("walk", "../hat"), nullptr);

    auto& coords = SubAnimFrameCoords::sharedCoords();
    // A null QString marks a refused part; the valid call adds .png to the file name.
    EXPECT_TRUE(coords.getSubAnimImagePath("walk", "..", "a").isNull());
    EXPECT_TRUE(coords.getSubAnimImagePath("walk", "hat", "../../a").isNull());
    EXPECT_EQ(coords.getSubAnimImagePath("walk", "hat", "a"), coords.addonsDir() + "/walk/hat/a.png");
    EXPECT_EQ(coords.getCoordsForAnim("..", "x", 0), nullptr);
}

TEST_F(SubAnimationTest, StorageLoadsAKeyOnceAndFramesListsEdit)
{
    addFolder("walk/hat", { "a.png", "coords.csv" }, { { "coords.csv", "1,2,3,4" } });
    auto& storage = SubAnimationsStorage::sharedSubAnimationsStorage();
    auto first = storage.getSubAnimationForAnimation("walk", "hat");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->subAnimationFrames().size(), 1u);
    // A second request for the same key answers the same object, and the storage still holds one
    // entry.
    EXPECT_EQ(storage.getSubAnimationForAnimation("walk", "hat"), first);
    EXPECT_EQ(storage.subAnimations().size(), 1);
    // A folder that does not exist still answers the same empty object each time.
    auto missing = storage.getSubAnimationForAnimation("walk", "scarf");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->subAnimationFrames().empty());
    EXPECT_EQ(storage.getSubAnimationForAnimation("walk", "scarf"), missing);

    auto item = std::make_shared<AddOnItem>("hat", 3);
    SubAnimationFrames frames(item, first->subAnimationFrames());
    frames.addObject(SubAnimationFrame("walk/hat/b.png", QRectF(0, 0, 1, 1)));
    // Index 0 puts z.png first; index 99, past the end, appends end.png, as the expected order
    // shows.
    frames.insertObject(SubAnimationFrame("walk/hat/z.png", QRectF()), 0);
    frames.insertObject(SubAnimationFrame("walk/hat/end.png", QRectF()), 99);
    QStringList order;
    for (const auto& f : frames.frames())
        order << f.relativeImagePath();
    EXPECT_EQ(order, (QStringList { "walk/hat/z.png", "walk/hat/a.png", "walk/hat/b.png", "walk/hat/end.png" }));
    EXPECT_EQ(frames.addonItem(), item);
}

TEST_F(SubAnimationTest, AddOnsSortByTheirFramesStackingNumbers)
{
    // Frame 0: the hat sets 5, the scarf 0 (its own 2 counts); frame 1: the hat 1, the scarf 9.
    addFolder("walk/hat", { "a.png", "b.png", "coords.csv" }, { { "coords.csv", "0,0,1,1,5\n0,0,1,1,1" } });
    addFolder("walk/scarf", { "a.png", "b.png", "coords.csv" }, { { "coords.csv", "0,0,1,1\n0,0,1,1,9" } });
    auto hat = std::make_shared<AddOnItem>("hat", 4);
    auto scarf = std::make_shared<AddOnItem>("scarf", 2);
    auto glasses = std::make_shared<AddOnItem>("glasses", 2); // no table: its own number
    // A private instance over the same folder with phone tables, so the shared coordinates play no
    // part.
    SubAnimFrameCoords coords(addons.path(), false);
    struct Case {
        int frame;
        std::vector<std::shared_ptr<AddOnItem>> expected;
        std::vector<int> frameZ;
    };
    const Case cases[] = {
        // scarf and glasses tie at 2 and keep their order.
        { 0, { scarf, glasses, hat }, { 5, 0, 0 } },
        { 1, { hat, glasses, scarf }, { 1, 9, 0 } },
        // Past the tables: every add-on by its own number.
        { 7, { scarf, glasses, hat }, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        // Rebuilt for every case because sortAddOnsByZIndex reorders the vector in place; the
        // input order hat, scarf, glasses decides ties.
        std::vector<std::shared_ptr<AddOnItem>> addOns { hat, scarf, glasses };
        coords.sortAddOnsByZIndex(addOns, "walk", c.frame);
        EXPECT_EQ(addOns, c.expected) << "frame " << c.frame;
        // frameZIndex holds the table's fifth column for this frame, or 0 when the line has none
        // or no line applies. At frame 7 the hat's 1 from frame 1 goes back to 0.
        EXPECT_EQ((std::vector<int> { hat->frameZIndex(), scarf->frameZIndex(), glasses->frameZIndex() }), c.frameZ);
    }
    const RectCoord* rect = coords.getCoordsForAnim("walk", "scarf", 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->zIndex(), 9);
}
