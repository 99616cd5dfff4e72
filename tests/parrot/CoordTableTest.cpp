// Coordinate tables of the sprite animations: one line per frame, read leniently, cached per root.
#include "animation/CoordinatedAnimation.h"
#include "animation/CoordinatedFrameCoords.h"
#include "animation/RectCoord.h"
#include "animation/SubAnimFrameCoords.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "support/ManualRunLoop.h"
#include "support/TempBundle.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// One table line and the fields it must give: x, y, width and height as floats, the z index as an
// int.
struct LineCase {
    const char* line;
    float x, y, w, h;
    int z;
};

// Creates the parent directories first. ASSERT_TRUE inside a void helper returns only from the
// helper, so the calling test runs on after a failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}

TEST(RectCoord, ParsesOneLineOfATable)
{
    // The rules shown: a negative width or height becomes 0 while negative x and y are kept, any
    // field count other than four or five zeroes every field, and a z index beyond int saturates
    // at INT_MAX.
    const LineCase cases[] = {
        { "10,20,30,40", 10, 20, 30, 40, 0 },
        { "10,20,-5,40,3", 10, 20, 0, 40, 3 },
        { "10,20,30,-40", 10, 20, 30, 0, 0 },
        { "1.5,2.25,3,4,-2", 1.5f, 2.25f, 3, 4, -2 },
        { " 7, 8 ,9,10 ,11", 7, 8, 9, 10, 11 },       // blanks around numbers
        { "7,8,9,10\r", 7, 8, 9, 10, 0 },             // a table written with CR LF
        { "-12,-3,9,10", -12, -3, 9, 10, 0 },         // a sprite may start off screen
        { "10,20,30", 0, 0, 0, 0, 0 },                // three fields
        { "10,20,30,40,5,6", 0, 0, 0, 0, 0 },         // six fields
        { "", 0, 0, 0, 0, 0 },                        // a blank line
        { "   ", 0, 0, 0, 0, 0 },
        { "a,b,c,d", 0, 0, 0, 0, 0 },                 // no numbers at all
        { "12px,3pt,9x,10", 12, 3, 9, 10, 0 },        // junk after a number is ignored
        { "nan,inf,nan,inf", 0, 0, 0, 0, 0 },         // not a place on the screen
        { "1,2,3,4,99999999999", 1, 2, 3, 4, INT_MAX },
        { ",,,", 0, 0, 0, 0, 0 },
    };
    for (const LineCase& c : cases) {
        RectCoord r { QString::fromLatin1(c.line) };
        SCOPED_TRACE(c.line);
        EXPECT_FLOAT_EQ(r.x(), c.x);
        EXPECT_FLOAT_EQ(r.y(), c.y);
        EXPECT_FLOAT_EQ(r.width(), c.w);
        EXPECT_FLOAT_EQ(r.height(), c.h);
        EXPECT_EQ(r.zIndex(), c.z);
        // getRect must agree with the four separate fields, including the zeroed ones.
        EXPECT_EQ(r.getRect(), QRectF(c.x, c.y, c.w, c.h));
    }
}

TEST(SubAnimFrameCoords, EveryLineFeedPieceIsAFrameAndPastTheEndIsNull)
{
    QTemporaryDir root;
    writeFile(root.filePath("sprite/coords.csv"), "10,20,30,40\n");
    // The blank middle line and the missing final line feed leave three entries: a rectangle, the
    // zero rectangle, and a rectangle with z index 9.
    writeFile(root.filePath("blanks/coords.csv"), "1,2,3,4\n\n5,6,7,8,9");
    SubAnimFrameCoords coords(root.path(), false);

    ASSERT_NE(coords.getCoordsForSubAnimKey("sprite", 0), nullptr);
    EXPECT_EQ(coords.getCoordsForSubAnimKey("sprite", 0)->getRect(), QRectF(10, 20, 30, 40));
    const RectCoord* after = coords.getCoordsForSubAnimKey("sprite", 1);
    ASSERT_NE(after, nullptr) << "the piece after the final line feed is an entry";
    EXPECT_EQ(after->getRect(), QRectF());
    EXPECT_EQ(coords.getCoordsForSubAnimKey("sprite", 2), nullptr);
    // A negative index is null as well as one past the end.
    EXPECT_EQ(coords.getCoordsForSubAnimKey("sprite", -1), nullptr);

    EXPECT_EQ(coords.coordsCountForKey("blanks"), 3);
    EXPECT_EQ(coords.getCoordsForSubAnimKey("blanks", 1)->getRect(), QRectF()) << "a blank line is the zero rectangle";
    EXPECT_EQ(coords.getCoordsForSubAnimKey("blanks", 2)->zIndex(), 9);
    // Two tables were looked up many times between them, yet each file was opened once.
    EXPECT_EQ(coords.fileReadCount(), 2) << "each table is read once";
}

TEST(SubAnimFrameCoords, ShortMissingAndOutsideTablesGiveNullAndAreLookedForAgain)
{
    QTemporaryDir root;
    writeFile(root.filePath("short/coords.csv"), "1,2");
    // The file sits beside the temporary root, not under it; the key "../secret" would reach it if
    // keys could climb out of the root.
    writeFile(root.path() + "/../secret/coords.csv", "1,2,3,4");
    SubAnimFrameCoords coords(root.path(), false);
    // Each of the three lookups opens the file again, because a too-short table leaves nothing in
    // the cache.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(coords.getCoordsForSubAnimKey("short", 0), nullptr);
    EXPECT_EQ(coords.fileReadCount(), 3) << "a too short file is not kept";
    EXPECT_EQ(coords.getCoordsForSubAnimKey("missing", 0), nullptr);
    EXPECT_EQ(coords.getCoordsForSubAnimKey("../secret", 0), nullptr) << "keys stay below the root";
    EXPECT_EQ(coords.getCoordsForSubAnimKey("/etc", 0), nullptr);
    EXPECT_EQ(coords.getCoordsForSubAnimKey(QString(), 0), nullptr);

    // Overwriting the short table with a full line makes the next lookup succeed, since the
    // earlier misses were not cached.
    writeFile(root.filePath("short/coords.csv"), "1,2,3,4");
    EXPECT_NE(coords.getCoordsForSubAnimKey("short", 0), nullptr) << "a table that appeared later is found";
}

TEST(SubAnimFrameCoords, TabletReadsOnlyItsOwnTableAndClearCacheRereads)
{
    QTemporaryDir root;
    writeFile(root.filePath("s/coords.csv"), "1,1,1,1");
    // true selects the tablet table, coordsIpad.csv, in the key's folder.
    SubAnimFrameCoords tablet(root.path(), true);
    EXPECT_EQ(tablet.getCoordsForSubAnimKey("s", 0), nullptr) << "a tablet never opens the phone table";
    writeFile(root.filePath("s/coordsIpad.csv"), "2,2,2,2");
    ASSERT_NE(tablet.getCoordsForSubAnimKey("s", 0), nullptr);
    EXPECT_EQ(tablet.getCoordsForSubAnimKey("s", 0)->x(), 2);

    // The rewritten table stays unseen while the cached one is kept; only clearCache makes the
    // next lookup read the file again.
    writeFile(root.filePath("s/coordsIpad.csv"), "3,3,3,3");
    EXPECT_EQ(tablet.getCoordsForSubAnimKey("s", 0)->x(), 2) << "kept until the cache is cleared";
    tablet.clearCache();
    EXPECT_EQ(tablet.getCoordsForSubAnimKey("s", 0)->x(), 3);
}

TEST(SubAnimFrameCoords, TheTwoSharedTablesHaveTheirOwnRootsAndCaches)
{
    // TempHome and TempBundle give the shared tables fresh roots, and resetting both shared tables
    // before and after keeps cached tables from crossing into or out of this test.
    zolto::test::TempHome home;
    zolto::test::TempBundle bundle;
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    SubAnimFrameCoords::resetShared();
    CoordinatedFrameCoords::resetShared();

    // The same key "fx" is written under two roots: the bundle's AnimationsZoltoLow folder read by
    // the coordinated table, and addonsDir read by the sub-animation table. The x values 1 and 2
    // show which root each read.
    writeFile(bundle.filePath("AnimationsZoltoLow/fx/coords.csv"), "1,1,1,1");
    writeFile(SubAnimFrameCoords::sharedCoords().addonsDir() + "/fx/coords.csv", "2,2,2,2");
    EXPECT_EQ(CoordinatedFrameCoords::sharedCoords().getCoordsForAnim("fx", 0)->x(), 1);
    EXPECT_EQ(SubAnimFrameCoords::sharedCoords().getCoordsForSubAnimKey("fx", 0)->x(), 2);
    // The static_cast compiles only because the two classes are related; the test shows that even
    // so, the two shared objects are distinct.
    EXPECT_NE(static_cast<SubAnimFrameCoords*>(&CoordinatedFrameCoords::sharedCoords()), &SubAnimFrameCoords::sharedCoords());
    EXPECT_TRUE(SubAnimFrameCoords::sharedCoords().addonsDir().endsWith("/Addons"));

    SubAnimFrameCoords::resetShared();
    CoordinatedFrameCoords::resetShared();
}

namespace {

// Records every frame update: the frame's rectangle, or nullopt when the animation passes null.
struct FrameSpy : SoundAnimationDelegate {
    std::vector<std::optional<QRectF>> frames;
    void updateFrame(const RectCoord* rect) override
    {
        frames.push_back(rect ? std::optional<QRectF>(rect->getRect()) : std::nullopt);
    }
};

}

TEST(CoordinatedAnimation, TellsEveryFramesRectangleEvenOfFramesTheClockPassedOver)
{
    zolto::test::ManualTime t;
    zolto::test::TempBundle bundle;
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    CoordinatedFrameCoords::resetShared();
    // Four table lines, the third malformed, for five frames, so the fifth frame lies past the
    // table.
    writeFile(bundle.filePath("AnimationsZoltoLow/fx/coords.csv"), "0,0,1,1\n1,1,2,2\nbroken\n3,3,4,4");
    for (int i = 0; i < 5; ++i) {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // Frames are named 0000.png to 0004.png by the zero-padded, four-digit arg.
        image.save(bundle.filePath(QStringLiteral("AnimationsZoltoLow/fx/%1.png").arg(i, 4, 10, QChar('0'))));
        if (i == 0) // a stray picture of another type is not a frame
            image.save(bundle.filePath("AnimationsZoltoLow/fx/zz.jpg"));
    }

    auto animation = CoordinatedAnimation::animationWithFolder("fx", SoundList {});
    // Five frames: the .jpg saved alongside them is not counted.
    ASSERT_EQ(animation->images().size(), 5);
    FrameSpy spy;
    animation->setDelegate(&spy);
    animation->play(nullptr);
    t.clock.set(t.clock.now() + 0.35); // the frame clock falls three frames behind ...
    t.loop.advance(0);                 // ... and catches up in one tick
    // Runs the clock on in 0.1 s steps for half a second, enough for the animation to reach its
    // end.
    t.loop.advanceInSteps(0.5, 0.1);
    // One update per frame, including the frames the 0.35 s jump skipped over.
    ASSERT_EQ(spy.frames.size(), 5u);
    EXPECT_EQ(spy.frames[1], QRectF(1, 1, 2, 2));
    EXPECT_EQ(spy.frames[2], QRectF()) << "a malformed line is the zero rectangle";
    EXPECT_EQ(spy.frames[3], QRectF(3, 3, 4, 4));
    EXPECT_FALSE(spy.frames[4].has_value()) << "past the table";
    EXPECT_TRUE(animation->animationPaused());

    // Drops the cached table read from this test's temporary bundle.
    CoordinatedFrameCoords::resetShared();
}
