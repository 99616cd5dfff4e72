/*
 * Runs the specialised SoundAnimation subclasses against a manual clock and checks which frames
 * they show and which sounds and delegate callbacks they produce. The fixture resets the shared
 * AnimRecording and writes the sound files the kinds name. Its run helper advances the clock 0.1 s
 * per tick, calls playNextFrame, and turns the recorded image paths back into frame indices.
 * Random choices are pinned by reseeding platform::Random, and time-dependent counts by setting
 * the clock directly.
 */
#include "AnimationSpies.h"
#include "support/TempBundle.h"

#include "animation/CymbalAnimation.h"
#include "animation/DragAnimation.h"
#include "animation/DrinkAnimation.h"
#include "animation/FartAnimation.h"
#include "animation/FartingAnimation.h"
#include "animation/GrumoPunchAnimation.h"
#include "animation/InfiniteAnimation.h"
#include "animation/NasalSignalListenAnimation.h"
#include "animation/PaperBagAnimation.h"
#include "animation/PillowFightAnimation.h"
#include "animation/PunchAnimation.h"
#include "animation/RepeatedAnimation.h"
#include "animation/RepeatedAnimationUntillSoundEnds.h"
#include "animation/ScratchAnimation.h"
#include "animation/SoundsAnimation.h"
#include "platform/core/Random.h"
#include "support/ManualRunLoop.h"
#include "timeline/AnimRecording.h"

#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <functional>

using namespace zolto;
using namespace zolto::test;

namespace {

// Hears every callback the further kinds send besides the base ones.
class KindDelegate : public DelegateSpy,
                     public PillowFightAnimation::Delegate,
                     public PaperBagAnimation::Delegate,
                     public RepeatedAnimationUntillSoundEnds::Delegate {
public:
    // Counts requests rather than acting on them, so tests can check how often each kind asked.
    void pillowFightNeedsFeathers() override { ++feathers; }
    void moskWillJump() override { ++jumps; }
    // Answers whatever the test last set; the sound-ending test changes it before every tick.
    bool animationIsAudioPlaying() override { return audioPlaying; }
    // Counts every query and always answers true, so the sound-ending test can check that the
    // question was asked at all.
    bool animationIsAudioFinishingStage() override
    {
        ++finishingStageQueries;
        return true;
    }

    int feathers = 0;
    int jumps = 0;
    bool audioPlaying = false;
    int finishingStageQueries = 0;
};

// Inclusive at both ends: range(3, 5) is 3, 4, 5, and from > to gives an empty list.
std::vector<int> range(int from, int to)
{
    std::vector<int> r;
    for (int i = from; i <= to; ++i)
        r.push_back(i);
    return r;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> r;
    for (const auto& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Gives times copies of one frame, for stretches where an animation holds still.
std::vector<int> repeat(int frame, int times)
{
    return std::vector<int>(std::size_t(times), frame);
}

// Reduces sound paths to file names without folder or extension, so ".../s1.wav" compares as "s1".
QStringList baseNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).baseName();
    return names;
}

// A seed whose first random number modulo n is (or, with wanted < 0, is not) 2.
std::uint32_t seedDrawing(std::uint32_t n, bool two)
{
    // Tries seeds from 1 upward and answers the first whose first draw modulo n hits 2 (two true)
    // or misses it (two false). Reseeding with the answer makes the next first draw give the same
    // outcome.
    for (std::uint32_t seed = 1;; ++seed) {
        platform::Random::seed(seed);
        if ((platform::Random::next() % n == 2) == two)
            return seed;
    }
}

class FurtherAnimationKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Releasing first drops events left by an earlier test; recording then has to be started
        // on the new shared instance before run reads it.
        AnimRecording::releaseSharedRecording();
        AnimRecording::sharedRecording().startRecording();
        // Writes the sounds the kinds below name, so their looked-up sound paths point at files
        // that exist.
        for (const char* name : { "s1", "s2", "s3", "fall", "p_stars2s", "pour_milk" })
            bundle.addSound(name);
    }
    void TearDown() override { AnimRecording::releaseSharedRecording(); }

    // Plays the animation one frame per 0.1 s tick until it ends or maxTicks pass; before runs
    // ahead of every tick. Answers the frames played since this call.
    std::vector<int> run(SoundAnimation& animation, const QStringList& frames, int maxTicks,
        const std::function<void(int tick)>& before = {}, bool play = true)
    {
        // Set on every call, so the run reports to the fixture's delegate even after a test
        // attached another one.
        animation.setDelegate(&delegate);
        // Only events recorded after this point belong to this run; mid skips the earlier ones.
        const int recordedBefore = int(recordedPaths().size());
        // With play false the caller has already started the animation, so the frame that start
        // showed is not in the answer.
        if (play)
            animation.play(nullptr);
        // Stops once animationPaused() is true, which is how a finished animation shows here;
        // kinds that never pause use up every tick.
        for (int tick = 1; tick <= maxTicks && !animation.animationPaused(); ++tick) {
            if (before)
                before(tick);
            // The clock moves before each frame, so timing checks inside playNextFrame see 0.1 s
            // pass per tick.
            time.clock.advance(0.1);
            animation.playNextFrame();
        }
        // A path from another folder would come back as -1 from indexOf.
        return indicesOf(recordedPaths().mid(recordedBefore), frames);
    }

    ManualTime time;
    FrameBundle bundle;
    KindDelegate delegate;
};

}

TEST_F(FurtherAnimationKindsTest, CymbalAndScratchGoBackWhenStartedAgainWhileRunning)
{
    struct Case {
        const char* name;
        bool scratch;
        int frames;
        int restartAt; // -1: no restart
        std::vector<int> expected;
        int sounds;
    };
    const Case cases[] = {
        { "cymbal straight", false, 12, -1, range(0, 11), 1 },
        // Started again at frame 5: frame 9, then the hit at frame 2 with its sound, and on.
        { "cymbal again", false, 12, 5, concat({ range(0, 4), { 9 }, range(2, 11) }), 2 },
        // Started again while still before the hit frame: a restart, though not a second hit yet.
        { "cymbal early", false, 12, 1, concat({ { 0 }, { 9 }, range(2, 11) }), 1 },
        { "scratch straight", true, 25, -1, range(0, 24), 1 },
        { "scratch again", true, 25, 22, concat({ range(0, 21), range(20, 24) }), 2 },
        // At frame 20 or before a start is a plain restart.
        { "scratch at 20", true, 25, 20, concat({ range(0, 19), range(0, 24) }), 1 },
    };
    // Each case records afresh but shares the fixture's delegate, so sounds and finishes are reset
    // by hand.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimRecording::sharedRecording().startRecording();
        delegate.sounds.clear();
        // Each case gets its own folder, with spaces replaced ("cymbal again" becomes
        // kindcymbal_again), so frames left by earlier cases never match.
        const QString folder = QString("kind%1").arg(c.name).replace(' ', '_');
        QStringList frames = bundle.addFolder(folder, c.frames);
        std::unique_ptr<SoundAnimation> animation;
        if (c.scratch)
            animation = std::make_unique<ScratchAnimation>(folder, SoundList { "s1" });
        else
            animation = std::make_unique<CymbalAnimation>(folder, SoundList { "s1" });
        animation->setSoundFrameStart(-1); // only the hit frame sounds
        bool restarted = false;
        // The restart fires once, ahead of the tick after frame restartAt has been shown, by
        // calling play while the animation is still running.
        auto played = run(*animation, frames, 60, [&](int) {
            if (!restarted && c.restartAt >= 0 && animation->currentFrame() == c.restartAt) {
                restarted = true;
                animation->play(nullptr);
            }
        });
        EXPECT_EQ(played, c.expected);
        EXPECT_EQ(delegate.sounds.size(), c.sounds);
        // A restart in mid-run adds no finish; exactly one comes at the real end.
        EXPECT_EQ(delegate.finishes, 1);
        delegate.finishes = 0;
    }
}

TEST_F(FurtherAnimationKindsTest, FartAndFartingRepeatTheirInnerLoopForTheThirdSound)
{
    QStringList fartFrames = bundle.addFolder("fart", 8);
    QStringList fartingFrames = bundle.addFolder("farting", 25);
    struct Case {
        const char* name;
        bool farting;
        bool third;
    };
    for (const Case& c : { Case { "fart third", false, true }, Case { "fart other", false, false },
             Case { "farting third", true, true }, Case { "farting other", true, false } }) {
        SCOPED_TRACE(c.name);
        AnimRecording::sharedRecording().startRecording();
        delegate.sounds.clear();
        std::unique_ptr<SoundAnimation> animation;
        int index = -1;
        int counter = -1;
        // Pins the drawn sound: seedDrawing(3, true) makes the first draw modulo 3 equal 2, which
        // the test reads as the third sound, index 2.
        platform::Random::seed(seedDrawing(3, c.third));
        if (c.farting) {
            auto farting = std::make_unique<FartingAnimation>("farting", SoundList { "s1", "s2", "s3" });
            farting->setSoundFrameStart(-1);
            animation = std::move(farting);
        } else {
            auto fart = std::make_unique<FartAnimation>("fart", SoundList { "s1", "s2", "s3" });
            fart->setSoundFrameStart(-1);
            animation = std::move(fart);
        }
        animation->setDelegate(&delegate);
        animation->play(nullptr);
        // Each kind has its own fartSoundIndex and fartCounter, so both casts are tried.
        if (auto* f = dynamic_cast<FartAnimation*>(animation.get())) {
            index = f->fartSoundIndex();
            counter = f->fartCounter();
        } else if (auto* f = dynamic_cast<FartingAnimation*>(animation.get())) {
            index = f->fartSoundIndex();
            counter = f->fartCounter();
        }
        // With the third sound the inner loop runs 5 extra times. Otherwise the fart kind keeps 0
        // and farting stays below 4.
        EXPECT_EQ(index == 2, c.third);
        if (c.third)
            EXPECT_EQ(counter, 5);
        else if (!c.farting)
            EXPECT_EQ(counter, 0);
        else
            EXPECT_LT(counter, 4);
        // play was already called above, so run must not call it again. 200 ticks cover the
        // longest case, farting with counter 5: 21 + 25 + 4 frames.
        auto played = run(*animation, c.farting ? fartingFrames : fartFrames, 200, {}, false);
        played.insert(played.begin(), 0); // the frame play() showed
        std::vector<int> expected;
        // For the fart kind with counter 5 the list is 0..5, then 4, 5 five more times, then 6, 7:
        // 6 + 10 + 2 = 18 frames.
        if (!c.farting) {
            expected = concat({ range(0, 5) });
            for (int k = 0; k < counter; ++k)
                expected = concat({ expected, range(4, 5) });
            expected = concat({ expected, range(6, 7) });
        } else {
            expected = range(0, 20);
            for (int k = 0; k < counter; ++k)
                expected = concat({ expected, range(16, 20) });
            expected = concat({ expected, range(21, 24) });
        }
        EXPECT_EQ(played, expected);
        // The drawn sound, once, as a playable path (the farting list holds names).
        ASSERT_EQ(delegate.sounds.size(), 1);
        // The names s1..s3 belong to indices 0..2, so the heard file's base name is "s" followed
        // by index + 1.
        EXPECT_EQ(QFileInfo(delegate.sounds[0]).baseName(), QString("s%1").arg(index + 1));
        EXPECT_TRUE(QFileInfo::exists(delegate.sounds[0]));
    }
}

TEST_F(FurtherAnimationKindsTest, GrumoPunchCountsQuickPunchesAndWrapsAfterAPause)
{
    // Setting the clock by hand gives exact gaps between punch counts.
    time.clock.set(100.0);
    GrumoPunchAnimation punch("grumo", SoundList {});
    struct Step {
        double at;
        int count;
    };
    // 1 s apart: 1, 2, 3, 4, 5; then 2 s after the last: (5 + 1) mod 4.
    for (Step s : { Step { 101, 1 }, Step { 102, 2 }, Step { 103, 3 }, Step { 104, 4 }, Step { 105, 5 },
             Step { 107, 2 }, Step { 108, 3 }, Step { 110, 0 } }) {
        // The last step wraps again: 2 s after 108 the count 3 becomes (3 + 1) mod 4 = 0.
        time.clock.set(s.at);
        EXPECT_EQ(punch.nextPunchCount(), s.count) << "at " << s.at;
    }
}

TEST_F(FurtherAnimationKindsTest, RepeatedAnimationGoesBackToItsRepeatStart)
{
    QStringList frames = bundle.addFolder("rep", 10);
    struct Case {
        const char* name;
        bool mode;
        int restartAt;
        int repeatAgainAt;
        bool afterEnd;
        std::vector<int> expected;
        QStringList sounds;
    };
    // In play order: the before-repeat sound s2, the kind's own s1 at the repeat, and the
    // after-repeat sound s3.
    const QStringList straightSounds { "s2", "s1", "s3" };
    const Case cases[] = {
        { "straight", false, -1, -1, false, range(0, 9), straightSounds },
        { "restart past start", false, 6, -1, false, concat({ range(0, 5), range(3, 9) }),
            { "s2", "s1", "s1", "s3" } },
        { "restart at start", false, 3, -1, false, concat({ range(0, 2), range(0, 9) }),
            { "s2", "s2", "s1", "s3" } },
        { "restart at start, mode", true, 3, -1, false, concat({ range(0, 2), range(3, 9) }),
            { "s2", "s1", "s3" } },
        { "repeat again", false, -1, 7, false, concat({ range(0, 6), range(3, 9) }), { "s2", "s1", "s1", "s3" } },
        { "after end frame", false, -1, 1, true, concat({ range(0, 6), range(3, 9) }), { "s2", "s1", "s1", "s3" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimRecording::sharedRecording().startRecording();
        delegate.sounds.clear();
        RepeatedAnimation animation("rep", SoundList { "s1" });
        // Frames 3 to 6 bound the repeat; s2 sounds at frame 1 and s3 at frame 8.
        animation.setRepeatStartFrame(3);
        animation.setRepeatSoundStartFrame(3);
        animation.setRepeatEndFrame(6);
        // With the mode on, a restart at the repeat start carries on from frame 3 instead of going
        // back to 0, as the "restart at start, mode" case expects.
        animation.setRepeatStartFrameMode(c.mode);
        animation.setBeforeRepeatSoundStart(1);
        animation.setBeforeRepeatSoundPath(SoundAnimation::getSoundPath("s2"));
        animation.setAfterRepeatSoundStart(8);
        animation.setAfterRepeatSoundPath(SoundAnimation::getSoundPath("s3"));
        bool done = false;
        // At most one action per case: either a restart through play or a request to repeat once
        // more.
        auto played = run(animation, frames, 40, [&](int) {
            if (done)
                return;
            // A restartAt or repeatAgainAt of -1 never equals a frame, so cases without them run
            // straight through.
            if (animation.currentFrame() == c.restartAt) {
                done = true;
                animation.play(nullptr);
            } else if (animation.currentFrame() == c.repeatAgainAt) {
                done = true;
                if (c.afterEnd)
                    animation.setRepeatAgainAfterEndFrame(true);
                else
                    animation.setRepeatAgain(true);
            }
        });
        EXPECT_EQ(played, c.expected);
        EXPECT_EQ(baseNames(delegate.sounds), c.sounds);
    }

    // Another animation in between makes the next start begin afresh.
    RepeatedAnimation animation("rep", SoundList {});
    animation.setCurrentFrame(5);
    // Passing itself leaves frame 5. A different instance, even one with the same folder, resets
    // the frame to 0.
    animation.checkIfBetweenOtherAnimation(&animation);
    EXPECT_EQ(animation.currentFrame(), 5);
    RepeatedAnimation other("rep", SoundList {});
    animation.checkIfBetweenOtherAnimation(&other);
    EXPECT_EQ(animation.currentFrame(), 0);
    // The end frame itself already counts as past: end 4 with current frame 4 answers true, frame
    // 0 false.
    animation.setRepeatEndFrame(4);
    EXPECT_FALSE(animation.isPastRepeatEndingFrame());
    animation.setCurrentFrame(4);
    EXPECT_TRUE(animation.isPastRepeatEndingFrame());
}

TEST_F(FurtherAnimationKindsTest, PillowFightStartsAtTheRepeatStartAndAsksForFeathers)
{
    QStringList frames = bundle.addFolder("pillow", 10);
    PillowFightAnimation pillow("pillow", SoundList {});
    pillow.setRepeatStartFrame(4);
    // Frame 0 comes from play, then the animation jumps straight to the repeat start 4 and runs on
    // to 9.
    EXPECT_EQ(run(pillow, frames, 30), concat({ { 0 }, range(4, 9) }));
    EXPECT_EQ(delegate.feathers, 1);

    // A delegate that does not answer hears nothing and nothing breaks.
    DelegateSpy plain;
    // plain implements only the base delegate, so the pillow fight's request for feathers has no
    // receiver.
    pillow.setDelegate(&plain);
    pillow.play(nullptr);
    // Ten ticks are more than the six steps after frame 0 that the first run needed, so the finish
    // arrives inside the loop.
    for (int i = 0; i < 10; ++i) {
        time.clock.advance(0.1);
        pillow.playNextFrame();
    }
    EXPECT_EQ(plain.finishes, 1);
}

TEST_F(FurtherAnimationKindsTest, SoundsAnimationPlaysEachFramesOwnSounds)
{
    QStringList frames = bundle.addFolder("table", 6);
    SoundsAnimation animation("table");
    // Two passes over all six frames; each pass sounds frames 1 and 3.
    animation.setRepeatCount(2);
    animation.setSoundsForFrame(1, SoundList { "s1" }, false);
    animation.setSoundsForFrame(3, SoundList { "s2", "s3" }, true);
    animation.setSoundsForFrame(4, SoundList { "s1" }, false);
    animation.setSoundsForFrame(4, SoundList {}, false); // no names: the frame is silent again
    EXPECT_FALSE(animation.hasSoundsForFrame(4));
    EXPECT_EQ(run(animation, frames, 30), concat({ range(0, 5), range(0, 5) }));
    QStringList names = baseNames(delegate.sounds);
    // Four sounds in all, from frames 1 and 3 in each pass, so s1 sits at positions 0 and 2.
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], "s1");
    EXPECT_EQ(names[2], "s1");
    // The shuffle bag gives both sounds of frame 3 before one comes again.
    EXPECT_EQ(QSet<QString>({ names[1], names[3] }), QSet<QString>({ "s2", "s3" }));
}

TEST_F(FurtherAnimationKindsTest, DragAnimationHoldsItsCeilingFrame)
{
    QStringList frames = bundle.addFolder("drag", 10);
    struct Case {
        const char* name;
        int ceiling;
        int raiseAt;
        int raiseTo;
        std::vector<int> expected;
        bool ends;
    };
    // In "raised" the ceiling 4 is reached at tick 4 and held for ticks 5 to 7. Raising it to 7
    // ahead of tick 8 lets 5, 6, 7 play, and 7 is held for the last four ticks. A negative ceiling
    // shows nothing and finishes.
    const Case cases[] = {
        { "past the end", 20, -1, 0, concat({ range(0, 9), repeat(9, 5) }), false },
        { "negative", -1, -1, 0, {}, true },
        { "raised", 4, 8, 7, concat({ range(0, 4), repeat(4, 3), range(5, 7), repeat(7, 4) }), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimRecording::sharedRecording().startRecording();
        delegate.finishes = 0;
        DragAnimation drag("drag", SoundList {});
        drag.setMaxAllowedFrameIndex(c.ceiling);
        // The getter never answers more than 9, the last index of the ten-frame folder, so a
        // ceiling of 20 reads back as 9.
        EXPECT_EQ(drag.maxAllowedFrameIndex(), std::min(c.ceiling, 9));
        auto played = run(drag, frames, 14, [&](int tick) {
            if (tick == c.raiseAt)
                drag.setMaxAllowedFrameIndex(c.raiseTo);
        });
        EXPECT_EQ(played, c.expected);
        EXPECT_EQ(delegate.finishes, c.ends ? 1 : 0);
    }

    // An empty frame list ends at once instead of reading before its start.
    DragAnimation empty("nothing", SoundList {});
    // The "nothing" folder was never written, so this animation has no frames at all.
    empty.setMaxAllowedFrameIndex(3);
    EXPECT_TRUE(run(empty, frames, 5).empty());
}

TEST_F(FurtherAnimationKindsTest, InfiniteAndNasalSignalAnimationsRunEndlessly)
{
    QStringList frames = bundle.addFolder("inf", 6);
    InfiniteAnimation infinite("inf", SoundList {});
    // After its first pass the animation goes back to frame 2, not 0, so 13 ticks give 0..5, 2..5,
    // 2..5.
    infinite.setRepeatFrameRestart(2);
    EXPECT_EQ(run(infinite, frames, 13), concat({ range(0, 5), range(2, 5), range(2, 5) }));
    // The count stays 0 however many passes run.
    EXPECT_EQ(infinite.repeatCount(), 0);

    QStringList signalFrames = bundle.addFolder("nasal", 5);
    struct Case {
        const char* name;
        bool longer;
        std::vector<int> expected;
    };
    // The first signal comes after 20 held frames normally, or 50 when the longer start pause is
    // set. Later gaps are 50 frames in both cases.
    const Case cases[] = {
        { "normal", false, concat({ repeat(0, 20), range(1, 4), repeat(0, 50), range(1, 4), repeat(0, 2) }) },
        { "longer", true, concat({ repeat(0, 50), range(1, 4), repeat(0, 50), range(1, 4), repeat(0, 2) }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimRecording::sharedRecording().startRecording();
        NasalSignalListenAnimation nasal("nasal", SoundList {});
        nasal.setLongerPauseBeforeSignalOnStart(c.longer);
        // One tick fewer than the expected frames, because play shows the first frame before any
        // tick.
        EXPECT_EQ(run(nasal, signalFrames, int(c.expected.size()) - 1), c.expected);
        EXPECT_FALSE(nasal.longerPauseBeforeSignalOnStart()); // used once
    }
}

TEST_F(FurtherAnimationKindsTest, RepeatedUntilSoundEndsLoopsWhileTheSoundPlays)
{
    QStringList frames = bundle.addFolder("untill", 10);
    struct Case {
        const char* name;
        bool continueAfter;
        bool delegateAnswers;
        std::vector<int> expected;
        QStringList sounds;
        bool ends;
    };
    const Case cases[] = {
        // Before the sound starts it loops 3..5; while it plays too; then it ends at once.
        { "ends with the sound", false, true, concat({ range(0, 5), range(3, 5) }), { "s1" }, true },
        // Or plays out, with the end sound at the loop end.
        { "plays out", true, true, concat({ range(0, 5), range(3, 9) }), { "s1", "s2" }, true },
        // No report of the sound ever: it keeps looping until its owner stops it.
        { "never hears of the sound", false, false, concat({ range(0, 5), range(3, 5), range(3, 5), range(3, 5) }),
            { "s1" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimRecording::sharedRecording().startRecording();
        delegate.sounds.clear();
        delegate.finishes = 0;
        delegate.audioPlaying = false;
        // s1 is the sound started with the loop; s2 is heard at the loop end only when the case
        // plays out.
        auto animation = RepeatedAnimationUntillSoundEnds::animationWithFolder("untill", SoundList { "s1" },
            SoundList { "s2" });
        // Frames 3 to 5 loop; frame 6 is where playback jumps back to 3, as the expected lists
        // show.
        animation->setLoopStartFrame(3);
        animation->setLoopEndFrame(6);
        animation->setContinueAnimationWhenSoundEnds(c.continueAfter);
        auto played = run(*animation, frames, 14, [&](int tick) {
            // The sound counts as playing from tick 2 through tick 8, and only in cases whose
            // delegate answers.
            delegate.audioPlaying = c.delegateAnswers && tick >= 2 && tick < 9;
        });
        // With no report from the delegate, the animation never records that its audio started.
        if (!c.delegateAnswers) {
            EXPECT_FALSE(animation->didStartPlayingAudio());
        }
        EXPECT_EQ(played, c.expected);
        EXPECT_EQ(baseNames(delegate.sounds), c.sounds);
        EXPECT_EQ(delegate.finishes, c.ends ? 1 : 0);
    }
    // Counted over all three cases, since the shared delegate's counter is never reset.
    EXPECT_GE(delegate.finishingStageQueries, 1);
}

TEST_F(FurtherAnimationKindsTest, PaperBagJumpsRustlesAndJumpsBackUp)
{
    QStringList frames = bundle.addFolder("bag", 15);
    PaperBagAnimation bag("bag", SoundList {}, SoundList {}, SoundList {});
    bag.setRepeatStartFrame(3);
    bag.setRepeatEndFrame(5);
    bag.setMinRepeatCount(2);
    bag.setVariableRepeatCount(1);
    bag.setRepeateSoundFrameStart(7);
    bag.setEndedSoundFrameStart(-1);
    bag.setPaperBagSound(SoundAnimation::getSoundPath("s1"));
    bag.setPaperBagSoundJumpBackUp(SoundAnimation::getSoundPath("s2"));
    // Frames 3 to 5 play twice before the rest of the bag, and the jump callback comes once.
    EXPECT_EQ(run(bag, frames, 40), concat({ range(0, 5), range(3, 14) }));
    EXPECT_EQ(delegate.jumps, 1);

    struct Rustle {
        int frame;
        int nextFrame;
        int sounds;
    };
    // More than 3 frames before the sound frame: a rustle; close before it: nothing; at or past it:
    // a rustle and a new pass from just after it.
    for (Rustle r : { Rustle { 2, 2, 1 }, Rustle { 5, 5, 0 }, Rustle { 7, 8, 1 }, Rustle { 12, 8, 1 } }) {
        delegate.sounds.clear();
        // Each case sets the frame directly and calls one repeat step, outside any run.
        bag.setCurrentFrame(r.frame);
        bag.doPaperBagRepeat();
        EXPECT_EQ(bag.currentFrame(), r.nextFrame) << "from " << r.frame;
        EXPECT_EQ(delegate.sounds.size(), r.sounds) << "from " << r.frame;
    }

    AnimRecording::sharedRecording().startRecording();
    delegate.sounds.clear();
    delegate.jumps = 0;
    // In jump-back-up mode the bag starts at frame 9 and sounds only s2; afterwards the mode has
    // switched itself off.
    bag.setJumpBackUpMode(true);
    bag.setMinRepeatCount(1);
    EXPECT_EQ(run(bag, frames, 40), range(9, 14));
    EXPECT_EQ(baseNames(delegate.sounds), QStringList { "s2" });
    EXPECT_EQ(delegate.jumps, 1);
    EXPECT_FALSE(bag.jumpBackUpMode());
}

TEST_F(FurtherAnimationKindsTest, PunchCountsQuickHitsAndFallsOnTheThird)
{
    QStringList frames = bundle.addFolder("punch", 25);
    bundle.addSound("hit");
    PunchAnimation punch("punch", SoundList { "hit" });
    punch.setDelegate(&delegate);

    // A first hit: out to frame 7 and back to 0, its sound at the start only.
    time.clock.set(10.0);
    // A light hit: play shows frame 1, the hit goes out to 7, then back down to 0.
    EXPECT_EQ(run(punch, frames, 30), concat({ range(1, 7), { 6, 5, 4, 3, 2, 1, 0 } }));
    EXPECT_EQ(punch.punchCount(), 1);
    EXPECT_EQ(baseNames(delegate.sounds), QStringList { "hit" });
    EXPECT_FALSE(punch.didFall());

    // A second hit long after the first counts on from it.
    time.clock.set(20.0);
    punch.play(nullptr);
    // Ten seconds after the first hit the count still rises, to 2.
    EXPECT_EQ(punch.punchCount(), 2);

    // Three hits within 1.5 s of each other: the third one falls, with its two sounds.
    PunchAnimation fall("punch", SoundList { "hit" });
    fall.setDelegate(&delegate);
    // Hits at 30, 31 and 32 s are 1 s apart, so the third one, started by run, is the one that
    // falls.
    time.clock.set(30.0);
    fall.play(nullptr);
    time.clock.set(31.0);
    fall.play(nullptr);
    time.clock.set(32.0);
    delegate.sounds.clear();
    // The fall plays frames 1 to 24 and adds the fall and stars sounds after the hit.
    EXPECT_EQ(run(fall, frames, 40), range(1, 24));
    EXPECT_EQ(fall.punchCount(), 3);
    EXPECT_TRUE(fall.didFall());
    EXPECT_EQ(baseNames(delegate.sounds), (QStringList { "hit", "fall", "p_stars2s" }));

    // A fourth after a pause of 2 s: the count goes round to 0 and the hit is a light one.
    time.clock.advance(2.0);
    EXPECT_EQ(run(fall, frames, 30), concat({ range(1, 7), { 6, 5, 4, 3, 2, 1, 0 } }));
    EXPECT_EQ(fall.punchCount(), 0);
    EXPECT_FALSE(fall.didFall());

    struct Add {
        int n;
        int count;
    };
    // Kept within 0..100; a non-positive amount calms a count above 1 down to 1.
    for (Add a : { Add { 200, 100 }, Add { 0, 1 }, Add { 2, 3 }, Add { -5, 0 }, Add { -1, 0 } }) {
        fall.addToPunchCount(a.n);
        EXPECT_EQ(fall.punchCount(), a.count) << "adding " << a.n;
    }
}

TEST_F(FurtherAnimationKindsTest, DrinkPoursAtFrame17)
{
    QStringList frames = bundle.addFolder("drink", 20);
    // No sound list is given, yet the pour_milk sound the fixture wrote is the one expected.
    auto drink = DrinkAnimation::animationWithFolder("drink", std::nullopt);
    std::vector<int> soundFrames;
    // Records the current frame at the first check after a sound arrives. The check runs ahead of
    // a tick, so it reads one past the frame that sounded.
    EXPECT_EQ(run(*drink, frames, 30, [&](int) {
        if (!delegate.sounds.isEmpty() && soundFrames.empty())
            soundFrames.push_back(drink->currentFrame());
    }),
        range(0, 19));
    EXPECT_EQ(baseNames(delegate.sounds), QStringList { "pour_milk" });
    ASSERT_EQ(soundFrames.size(), 1u);
    EXPECT_EQ(soundFrames[0], 18); // heard while frame 17 was played
}
