// The sprite overlay view and the parrot's four effect sprites: frames placed by their tables,
// sounds through the shared mix, hide events on their layers, held last frames.
#include "ParrotFixture.h"

#include "animation/CoordinatedAnimation.h"
#include "animation/CoordinatedFrameCoords.h"
#include "platform/core/Bundle.h"
#include "scene/zolto/BlenderSwitchAnimation.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQPlayerFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zolto;
using zolto::test::ParrotTest;
using zolto::test::layerEvents;
using Z = ChirraZoltoViewController;

namespace {

// Counts the null-image events on a layer, which the tests treat as hide events.
int hideEvents(int layer)
{
    auto events = layerEvents(layer);
    return int(std::count_if(events.begin(), events.end(), [](const AnimRecordingImage& e) { return e.isNullImage(); }));
}

// Counts the tomatoWillHit calls made to the delegate.
struct HitSpy : VessaAnimatedView::Delegate {
    int hits = 0;
    void tomatoWillHit() override { ++hits; }
};

// Records each played sound by its base name, without folder or extension.
struct SoundSpy : SoundAnimationDelegate {
    QStringList played;
    void animationPlaySound(const QString& path) override { played << QFileInfo(path).baseName(); }
};

// Counts the frames that getImagesFromFolder finds in a folder.
int pngFrames(const QString& folder)
{
    return int(CoordinatedAnimation::getImagesFromFolder(folder).size());
}

}

// Runs three effect sprites built over the breaking-stuff frames, whose last frame is held for 10,
// 10 and 8 extra frames. Recording is started before they are built so that their hide events are
// captured. Each sprite must end after its frames plus held frames, record exactly one hide event
// at its own position, and keep its sound until it is deleted.
TEST_F(ParrotTest, EffectSpritesHoldTheirLastFrameThenRemoveThemselvesOnceOnTheirLayer)
{
    makeScene();
    settle();
    AQPlayer* player = &parrot().audioController()->player();
    const int frames = pngFrames(Z::kBreakingStuffFolder);
    ASSERT_GT(frames, 4);
    struct Case {
        VessaAnimatedView* view;
        int held;
    };
    AnimRecording::sharedRecording().startRecording();
    Case cases[] = {
        { new BreakingStuffAnimatedView(1500, Z::kBreakingStuffFolder, nullptr, 1, parrot().myAnimatedView()), 10 },
        { new BlenderAnimatedView(1501, Z::kBreakingStuffFolder, nullptr, parrot().myAnimatedView()), 10 },
        { new BulletAnimatedView(4000, Z::kBreakingStuffFolder, nullptr, parrot().myAnimatedView()), 8 },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.view->metaObject()->className());
        // Each sprite's animation is its folder's frames with the held copies added on.
        EXPECT_EQ(c.view->currentAnimation()->images().size(), frames + c.held);
        EXPECT_EQ(c.view->currentAnimation()->layerIndex(), c.view->layerIndex());
        EXPECT_TRUE(c.view->testAttribute(Qt::WA_TransparentForMouseEvents)) << "sprites take no touches";
        c.view->setAudioPlayer(player);
        c.view->play();
        EXPECT_FALSE(c.view->removeFlag());
        EXPECT_TRUE(c.view->isVisible());
    }
    // Each ends after its frames and held frames, one tick apart at the most.
    const double started = t.clock.now();
    std::map<VessaAnimatedView*, double> ended;
    for (int i = 0; i < 40; ++i) {
        t.loop.advance(0.1);
        for (Case& c : cases)
            if (c.view->removeFlag() && !ended.count(c.view))
                ended[c.view] = t.clock.now() - started;
    }
    for (Case& c : cases) {
        ASSERT_TRUE(ended.count(c.view));
        // The expected end is at 0.1 s per image. With 20 frames plus 10 held that is 3.0 s, and
        // the 0.15 s tolerance covers one step of lag.
        EXPECT_NEAR(ended[c.view], (frames + c.held) * 0.1, 0.15) << c.view->metaObject()->className();
        EXPECT_FALSE(c.view->isVisible());
        EXPECT_EQ(hideEvents(c.view->layerIndex()), 1);
        // The last event on the layer is the hide event, placed at the sprite's position.
        EXPECT_EQ(layerEvents(c.view->layerIndex()).back().imagePosition(), QPointF(c.view->pos()));
    }
    // Their sounds outlive the pictures until the owner drops them.
    EXPECT_NE(cases[0].view->audioFile(), nullptr);
    EXPECT_TRUE(cases[0].view->audioFile()->filePath().endsWith("glass_breake.wav"));
    EXPECT_TRUE(cases[1].view->audioFile()->filePath().endsWith("blender.wav"));
    ASSERT_NE(cases[2].view->audioFile(), nullptr);
    EXPECT_TRUE(BulletAnimatedView::kSoundNames.contains(QFileInfo(cases[2].view->audioFile()->filePath()).baseName()));
    for (Case& c : cases)
        delete c.view;
    // Once all three sprites are deleted, the mix holds no files, because these sprites were the
    // only ones playing.
    EXPECT_EQ(player->MixFileCount(), 0) << "dropping a sprite stops its sound";

    // After the recording's end only frames are recorded, no hide event.
    AnimRecording::sharedRecording().markRecordingStop();
    auto* late = new BulletAnimatedView(4001, Z::kBreakingStuffFolder, nullptr, parrot().myAnimatedView());
    late->play();
    late->removeMe();
    EXPECT_EQ(hideEvents(4001), 0);
    delete late;
}

// Break types 0 to 9 each have a sound. Type 1 is glass and type 9 a tomato splat. Type 12 has no
// sound and plays silently through to its end.
TEST_F(ParrotTest, ABreakingItemPlaysItsTypesSoundAtFrameFourAndAnUnknownTypeIsSilent)
{
    makeScene();
    settle();
    for (int type = 0; type <= 9; ++type)
        EXPECT_FALSE(BreakingStuffAnimatedView::soundNameForBreakType(type).isNull()) << type;
    EXPECT_EQ(BreakingStuffAnimatedView::soundNameForBreakType(1), "glass_breake");
    EXPECT_EQ(BreakingStuffAnimatedView::soundNameForBreakType(9), "tomato_splat01");

    BreakingStuffAnimatedView pot(1500, Z::kBreakingStuffFolder, nullptr, 1, parrot().myAnimatedView());
    pot.setAudioPlayer(&parrot().audioController()->player());
    pot.play();
    // At 0.1 s per frame, 0.35 s has not yet reached frame 4, while 0.45 s has.
    t.loop.advance(0.35);
    EXPECT_EQ(pot.audioFile(), nullptr) << "silent before frame 4";
    t.loop.advance(0.1);
    ASSERT_NE(pot.audioFile(), nullptr);
    EXPECT_TRUE(pot.audioFile()->filePath().endsWith("glass_breake.wav"));

    BreakingStuffAnimatedView unknown(1500, Z::kBreakingStuffFolder, nullptr, 12, parrot().myAnimatedView());
    unknown.setAudioPlayer(&parrot().audioController()->player());
    EXPECT_TRUE(unknown.currentAnimation()->soundFilenames().empty());
    unknown.play();
    ASSERT_TRUE(advanceUntil([&] { return unknown.removeFlag(); }, 4));
    EXPECT_EQ(unknown.audioFile(), nullptr);
}

// Checks a sprite's sound handling. Without a player a sprite makes no sound. With one, each
// sprite holds at most one file in the mix: a new sound replaces the old one, and stopping removes
// it.
TEST_F(ParrotTest, ASecondSoundReplacesTheFirstInTheMix)
{
    makeScene();
    settle();
    AQPlayer& player = parrot().audioController()->player();
    BulletAnimatedView view(4000, Z::kBreakingStuffFolder, nullptr, parrot().myAnimatedView());
    view.animationStopSound(); // nothing to stop: nothing happens
    EXPECT_EQ(view.audioFile(), nullptr);
    view.animationPlaySound(SoundAnimation::getSoundPath("zoltoFoot"));
    EXPECT_EQ(view.audioFile(), nullptr) << "without a player a sprite is silent";

    view.setAudioPlayer(&player);
    int before = player.MixFileCount();
    view.animationPlaySound(SoundAnimation::getSoundPath("blender"));
    std::shared_ptr<AQPlayerFile> first = view.audioFile();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(player.MixFileCount(), before + 1);
    view.animationPlaySound(SoundAnimation::getSoundPath("zoltoFoot3"));
    EXPECT_NE(view.audioFile(), first);
    // A use count of 1 means only the test still holds the first file; the view and the mix have
    // let it go.
    EXPECT_EQ(first.use_count(), 1) << "the first sound left the mix";
    // The replacing sound leaves the mix count unchanged.
    EXPECT_EQ(player.MixFileCount(), before + 1);
    view.animationStopSound();
    EXPECT_EQ(view.audioFile(), nullptr);
    EXPECT_EQ(player.MixFileCount(), before);
}

// Runs a tomato that hits and one that misses. The hit calls its delegate once and never splashes.
// The miss splashes once, at the splash frame, and never calls the delegate.
TEST_F(ParrotTest, AHittingTomatoShowsTwoFramesAndHitsAMissingOneSplashesOnce)
{
    makeScene();
    settle();
    for (bool hit : { true, false }) {
        SCOPED_TRACE(hit ? "hit" : "miss");
        HitSpy spy;
        TomatoAnimatedView tomato(500, "tomato_right", &spy, parrot().myAnimatedView());
        tomato.setAudioPlayer(&parrot().audioController()->player());
        tomato.setIsTomatoHit(hit);
        std::shared_ptr<AQPlayerFile> splash;
        int splashes = 0;
        tomato.play();
        // Stops at the sprite's end or after 3 s, whichever comes first.
        for (int i = 0; i < 30 && !tomato.removeFlag(); ++i) {
            t.loop.advance(0.1);
            // A new file pointer counts as a new splash, so a sound that merely keeps playing is
            // not counted twice.
            if (tomato.audioFile() && tomato.audioFile() != splash) {
                splash = tomato.audioFile();
                ++splashes;
                // The frame counter reads one past the splash frame when the sound is seen.
                EXPECT_EQ(tomato.currentAnimation()->currentFrame(), TomatoAnimatedView::kSplashFrame + 1) << "at frame 3";
            }
        }
        ASSERT_TRUE(tomato.removeFlag());
        EXPECT_EQ(spy.hits, hit ? 1 : 0);
        EXPECT_EQ(splashes, hit ? 0 : 1);
        if (splash) {
            EXPECT_TRUE(TomatoAnimatedView::kSplashSounds.contains(QFileInfo(splash->filePath()).baseName()));
        }
    }
}

// The switch plays the first sound in its list when switching on and the second when switching
// off. With an empty list, or a list of one sound when switching off, it plays nothing.
TEST_F(ParrotTest, TheBlenderSwitchPlaysItsOnOrOffSound)
{
    makeScene();
    settle();
    struct Case {
        SoundList sounds;
        bool off;
        QStringList expected;
    } cases[] = {
        { { QStringLiteral("zolto_blender"), QStringLiteral("zolto_blender_off") }, false, { "zolto_blender" } },
        { { QStringLiteral("zolto_blender"), QStringLiteral("zolto_blender_off") }, true, { "zolto_blender_off" } },
        { {}, true, {} },
        { { QStringLiteral("zolto_blender") }, true, {} },
    };
    for (const Case& c : cases) {
        BlenderSwitchAnimation sw(QStringLiteral("zolto_blender"), c.sounds);
        SoundSpy spy;
        sw.setDelegate(&spy);
        sw.setSwitchOff(c.off);
        // The animation is started with no view, because only the delegate's sound calls are under
        // test.
        sw.play(nullptr);
        t.loop.advance(0.3);
        EXPECT_EQ(spy.played, c.expected);
        // Paused so that each case's switch stops before it goes out of scope.
        sw.setAnimationPaused(true);
    }
}

// Runs three test sprites: one whose table is shorter than its frames, one with a three-value
// line, and one with no table.
TEST_F(ParrotTest, ASpriteFollowsItsTableAndKeepsTheLastRectanglePastIt)
{
    // A bundle of its own: a sprite whose table is shorter than its frames, one with a broken
    // line, one with none.
    QTemporaryDir bundle;
    auto writeSprite = [&](const QString& folder, int frames, const QByteArray& table) {
        QString dir = bundle.filePath("AnimationsZoltoLow/" + folder);
        QDir().mkpath(dir);
        for (int i = 0; i < frames; ++i) {
            QImage image(8, 8, QImage::Format_ARGB32);
            image.fill(Qt::red);
            // Frames are named with four-digit zero-padded numbers, such as 0000.png.
            image.save(QStringLiteral("%1/%2.png").arg(dir).arg(i, 4, 10, QChar('0')));
        }
        if (!table.isNull()) {
            QFile f(dir + "/coords.csv");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(table);
        }
    };
    writeSprite("short", 4, "10,20,30,40\n50,60,70,80");
    // The middle line has only three values, and that frame's rectangle is expected to be all
    // zeros.
    writeSprite("broken", 3, "10,20,30,40\n1,2,3\n5,6,7,8");
    writeSprite("untabled", 3, QByteArray());
    makeScene();
    settle();
    // The root is switched only after makeScene, so the scene itself still loads from the build's
    // bundle. The shared coordinates are reset so the new tables are read.
    platform::Bundle::setRoot(bundle.path());
    CoordinatedFrameCoords::resetShared();

    struct Case {
        const char* folder;
        // Past the end of the table, the short sprite keeps the last row's rectangle.
        std::vector<QRect> geometry; // after each frame
    } cases[] = {
        { "short", { { 10, 20, 30, 40 }, { 50, 60, 70, 80 }, { 50, 60, 70, 80 }, { 50, 60, 70, 80 } } },
        { "broken", { { 10, 20, 30, 40 }, { 0, 0, 0, 0 }, { 5, 6, 7, 8 } } },
        { "untabled", { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TomatoAnimatedView sprite(500, c.folder, nullptr, parrot().myAnimatedView());
        sprite.play();
        for (std::size_t i = 0; i < c.geometry.size(); ++i) {
            // The geometry is checked before each 0.1 s step, so entry i is the rectangle shown
            // while frame i is up.
            EXPECT_EQ(sprite.geometry(), c.geometry[i]) << "frame " << i;
            t.loop.advance(0.1);
        }
    }
    // Restores the build's bundle and clears the coordinates read from the temporary one.
    platform::Bundle::setRoot(ZOLTO_BUNDLE_DIR);
    CoordinatedFrameCoords::resetShared();
}
