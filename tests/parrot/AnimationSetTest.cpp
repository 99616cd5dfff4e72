// The parrot's animation set as built from the bundle: folders, borrowed frame ranges, sound frames,
// announced frames, tags and the idle list.
#include "ParrotFixture.h"

#include "animation/InfiniteRepeatedAnimation.h"
#include "animation/PettingAnimation.h"
#include "animation/TalkAnimation.h"
#include "scene/zolto/BlenderSwitchAnimation.h"

#include <QFileInfo>

using namespace zolto;
using zolto::test::ParrotTest;
using Z = ChirraZoltoViewController;

namespace {

// Turns each path into "folder/name" from the parent directory's name and the file name without
// its suffixes, so "/b/zolto_listen/0003.jpg" becomes "zolto_listen/0003". Comparing these rather
// than full paths keeps the checks the same wherever the bundle lies.
QStringList baseNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).dir().dirName() + "/" + QFileInfo(p).baseName();
    return names;
}

// The frames of a folder from index from up to but not including to, in getImagesFromFolder's
// order; mid takes to - from names, so 6 and 12 give indices 6 to 11. A folder shorter than to
// yields fewer names.
QStringList folderFrames(const QString& folder, int from, int to)
{
    QStringList all = baseNames(SoundAnimation::getImagesFromFolder(folder, "jpg"));
    return all.mid(from, to - from);
}

}

TEST_F(ParrotTest, TheAnimationSetIsBuiltFromTheBundle)
{
    makeScene();
    Z& p = parrot();

    // The listen animation keeps the folder's frames 1, 4, 5, ... up to the next-to-last.
    QStringList listen = baseNames(SoundAnimation::getImagesFromFolder("zolto_listen", "jpg"));
    // An assertion rather than an expectation because the next line indexes listen[6]; a folder
    // with fewer frames would read past the list.
    ASSERT_EQ(listen.size(), 8);
    EXPECT_EQ(baseNames(p.animListenNormal()->images()), (QStringList { listen[1], listen[4], listen[5], listen[6] }));
    EXPECT_EQ(p.listeningAnim(), p.animListenNormal());
    EXPECT_EQ(p.talkAnimation(), p.animTalkNormal());
    // The start image shared by all sound animations must be the normal talk animation's first
    // frame.
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), p.animTalkNormal()->images().first());

    // Borrowed frame ranges.
    struct Borrowed {
        SoundAnimation* animation;
        const char* source;
        int from, to;
        const char* name;
    } borrowed[] = {
        { p.animZoltoMissLeft(), "zolto_tomato_miss", 0, 6, "zolto_tomato_miss_left" },
        { p.animZoltoMissRight(), "zolto_tomato_miss", 6, 12, "zolto_tomato_miss_right" },
        { p.animZoltoMissMiddle(), "zolto_tomato_miss", 12, 17, "zolto_tomato_miss_bottom" },
        { p.animZoltoMissBlender(), "zolto_tomato_miss_extra", 0, 6, "zolto_tomato_miss_blender" },
        { p.animZoltoMissWallRight(), "zolto_tomato_miss_extra", 6, 12, "zolto_tomato_miss_wall_right" },
        { p.animZoltoMissTableLeft(), "zolto_tomato_miss_extra", 12, 19, "zolto_tomato_miss_table_left" },
        { p.animZoltoMissSink(), "zolto_tomato_miss_extra", 19, 24, "zolto_tomato_miss_sink" },
        { p.animZoltoTomatoHitRepeated(), "zolto_tomato_hit", 3, int(p.animZoltoTomatoHit()->images().size()) - 1,
            "zolto_tomato_hit_repeated" },
    };
    // The size check also catches a slice cut short: if the source folder has fewer than to
    // frames, folderFrames and images() could agree while both are shorter than to - from.
    for (const Borrowed& b : borrowed) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.animation->imagesFolderName(), b.name);
        EXPECT_EQ(baseNames(b.animation->images()), folderFrames(b.source, b.from, b.to));
        EXPECT_EQ(b.animation->images().size(), b.to - b.from);
    }

    // Picks: order, tags, announced frame, a sound list that plays nothing.
    const char* pickFolders[] = { "zolto_picks_pot", "zolto_picks_plate", "zolto_picks_spoon", "zolto_picks_apple",
        "zolto_picks_banana", "zolto_picks_cleaver", "zolto_picks_pan", "zolto_picks_radish", "zolto_picks_teapot",
        "zolto_picks_tomato" };
    // pickTags[i] is the tag expected for pickFolders[i]; tags do not follow the array order, so
    // the spoon at position 2 carries tag 0.
    const int pickTags[] = { 1, 2, 0, 3, 4, 5, 6, 7, 8, 9 };
    // An assertion because the loop below indexes all ten picks.
    ASSERT_EQ(p.animZoltoPicksArray().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SoundAnimation* pick = p.animZoltoPicksArray()[std::size_t(i)];
        EXPECT_EQ(pick->imagesFolderName(), pickFolders[i]);
        EXPECT_EQ(pick->tag(), pickTags[i]);
        EXPECT_EQ(pick->animationWillPlayFrameNumber(), Z::kPickBreakFrame);
        // Exactly one sound slot, and it is empty: the pick has a place for a sound but plays
        // none.
        ASSERT_EQ(pick->soundFilenames().size(), 1u);
        EXPECT_FALSE(pick->soundFilenames()[0].has_value());
        EXPECT_GE(pick->images().size(), 17);
    }
    // The cloth announces it will play two frames before its end, so a 20-frame cloth announces at
    // frame 18.
    EXPECT_EQ(p.animZoltoPicksCloth()->animationWillPlayFrameNumber(), int(p.animZoltoPicksCloth()->images().size()) - 2);
    EXPECT_EQ(p.animZoltoPicksCloth()->soundFrameStart(), 13);

    // Sound frames and loops.
    EXPECT_EQ(p.animZoltoPokeEnd()->soundFrameStart(), 11);
    EXPECT_EQ(p.animZoltoGiggles()->soundFrameStart(), 9);
    EXPECT_EQ(p.animZoltoTomatoHit()->soundFrameStart(), 2);
    EXPECT_EQ(p.animZoltoTomatoFool()->soundFrameStart(), 10);
    EXPECT_EQ(p.animZoltoPokeBody()->soundFrameStart(), 3);
    EXPECT_EQ(p.animZoltoPokeBody()->repeatStartFrame(), 5);
    EXPECT_EQ(p.animZoltoPokeBody()->repeatEndFrame(), 6);
    EXPECT_EQ(p.animZoltoSprays()->repeatStartFrame(), 11);
    EXPECT_EQ(p.animZoltoSprays()->repeatEndFrame(), 16);
    EXPECT_EQ(p.animZoltoSwipe()->loopStartFrame(), 2);
    EXPECT_EQ(p.animZoltoSwipe()->loopEndFrame(), 21);
    EXPECT_EQ(p.animZoltoSwipe()->repeateSoundFrameStart(), 2);
    EXPECT_EQ(p.animZoltoSwipe()->endedSoundFrameStart(), 22);
    EXPECT_EQ(p.animZoltoBlenderStart()->animationWillPlayFrameNumber(), Z::kBlenderSwitchFrame);
    // The left foot animation uses the right foot's folder, and the right foot animation the left
    // foot's.
    EXPECT_EQ(p.animZoltoPokeLeftFoot()->imagesFolderName(), "zolto_poke_right_foot");
    EXPECT_EQ(p.animZoltoPokeRightFoot()->imagesFolderName(), "zolto_poke_left_foot");

    // Every animation of the set has frames in the bundle and the scene as its delegate.
    for (const auto& animation : p.animations()) {
        EXPECT_FALSE(animation->images().isEmpty()) << animation->imagesFolderName().toStdString();
        EXPECT_EQ(animation->delegate(), &p);
    }
}
