/*
 * Drives the looping animation kinds with a manual clock, one frame interval per tick, and
 * compares the frames that land in the shared recording with the expected order. Each test builds
 * a temporary folder of frames and sets loop or repeat sections. The per-tick callback can set
 * loop, skip or stop flags before that tick's frame plays. Sounds reach the delegate spy, whose
 * count or names show which sound sets fired.
 */
#include "AnimationSpies.h"
#include "support/TempBundle.h"

#include "animation/InfiniteRepeatedAnimation.h"
#include "animation/PettingAnimation.h"
#include "animation/RandomRepeatedAnimation.h"
#include "animation/SwipeLoopAnimation.h"
#include "platform/core/Random.h"
#include "support/ManualRunLoop.h"
#include "timeline/AnimRecording.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <functional>

using namespace zolto;
using namespace zolto::test;

namespace {

class LoopingAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Releasing first gives each test a fresh shared recording, so frames recorded by an
        // earlier test cannot show up in recordedPaths.
        AnimRecording::releaseSharedRecording();
        AnimRecording::sharedRecording().startRecording();
        for (const char* name : { "start", "rep", "end", "s1", "s2", "s3", "s4", "s5", "s6" })
            bundle.addSound(name);
    }
    void TearDown() override { AnimRecording::releaseSharedRecording(); }

    // Plays the animation tick by tick (one frame per tick) until it ends or maxTicks pass. before
    // runs ahead of every tick with the frame about to be played; answers the frames played.
    std::vector<int> run(SoundAnimation& animation, const QStringList& frames, int maxTicks,
        const std::function<void(int tick)>& before = {})
    {
        animation.setDelegate(&delegate);
        double start = time.clock.now();
        animation.play(nullptr);
        for (int tick = 1; tick <= maxTicks && !animation.animationPaused(); ++tick) {
            if (before)
                before(tick);
            // Moving the clock exactly one 0.1 s interval per tick means each playNextFrame finds
            // just the next frame due.
            time.clock.set(start + tick * 0.1);
            animation.playNextFrame();
        }
        return indicesOf(recordedPaths(), frames);
    }

    // Inclusive on both ends: range(2, 4) is 2, 3, 4.
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> r;
        for (int i = from; i <= to; ++i)
            r.push_back(i);
        return r;
    }
    static std::vector<int> concat(std::initializer_list<std::vector<int>> parts)
    {
        std::vector<int> r;
        for (const auto& p : parts)
            r.insert(r.end(), p.begin(), p.end());
        return r;
    }

    ManualTime time;
    FrameBundle bundle;
    DelegateSpy delegate;
};

TEST_F(LoopingAnimationTest, PettingDropsEarlyLoopRequestsAndJumpsBackOnceForALateOne)
{
    QStringList frames = bundle.addFolder("pet", 30);
    PettingAnimation petting("pet", SoundList { std::nullopt }, SoundList { "rep" }, SoundList { std::nullopt });
    petting.setLoopStartFrame(2);
    petting.setLoopEndFrame(21);
    petting.setRepeateSoundFrameStart(2);
    petting.setEndedSoundFrameStart(22);

    // A request while frame 5 is next is dropped: the run goes straight through.
    std::vector<int> dropped = run(petting, frames, 40, [&](int) {
        // The loop is asked for at frame 5 and is not taken, so each of the 30 frames plays once.
        if (petting.currentFrame() == 5)
            petting.setShouldLoop(true);
    });
    EXPECT_EQ(dropped, range(0, 29));
    EXPECT_EQ(delegate.sounds.size(), 1); // the repeat sound at frame 2; start and end sets are silent

    // Restarting the recording and clearing the sounds lets the second run be compared on its own.
    AnimRecording::sharedRecording().startRecording();
    delegate.sounds.clear();
    // A request at frame 15 sends the run back once: frames 0 to 20, then from the loop start 2 on
    // to 29. The swipeCount guard stops the callback from asking again on the second pass.
    std::vector<int> looped = run(petting, frames, 60, [&](int) {
        if (petting.currentFrame() == 15 && petting.swipeCount() == 0)
            petting.setShouldLoop(true);
    });
    EXPECT_EQ(looped, concat({ range(0, 20), range(2, 29) }));
    EXPECT_EQ(petting.swipeCount(), 1);
    EXPECT_TRUE(petting.smileMode());
    // The repeat sound at frame 2 plays on both passes through it.
    EXPECT_EQ(delegate.sounds.size(), 2);
}

TEST_F(LoopingAnimationTest, PettingShowsSmileFramesInSmileMode)
{
    QStringList frames = bundle.addFolder("pet", 30);
    PettingAnimation petting("pet", SoundList {}, SoundList {}, SoundList {});
    petting.setLoopStartFrame(2);
    petting.setLoopEndFrame(27);
    petting.setImagesSimileRepeat({ "smile0", "smile1" });
    run(petting, frames, 60, [&](int) {
        if (petting.currentFrame() == 20 && petting.swipeCount() == 0)
            petting.setShouldLoop(true);
    });
    QStringList recorded = recordedPaths();
    EXPECT_EQ(recorded.count("smile0"), 1);
    EXPECT_EQ(recorded.count("smile1"), 1);
    // The first pass showed the own frames 0..26; the second pass, in smile mode, frames 2..24 and
    // then the smile frames in place of 25 and 26.
    EXPECT_EQ(recorded.indexOf("smile0"), 27 + 23);
    EXPECT_EQ(recorded.indexOf(frames[25]), 25);
}

TEST_F(LoopingAnimationTest, SwipeSoundsComeFromTheFirstHalfThenTheSecondOnEvenLoops)
{
    QStringList frames = bundle.addFolder("swipe", 10);
    SwipeLoopAnimation swipe("swipe", SoundList { "s1", "s2", "s3", "s4", "s5", "s6" });
    swipe.setLoopStartFrame(2);
    swipe.setLoopEndFrame(6);
    swipe.setRepeatSoundStartFrame(3);
    // The callback keeps asking for a loop until eight swipes are counted; after that the run
    // plays to its end.
    run(swipe, frames, 200, [&](int) {
        if (swipe.swipeCount() < 8)
            swipe.setShouldLoop(true);
    });
    EXPECT_EQ(swipe.swipeCount(), 8);
    ASSERT_EQ(delegate.sounds.size(), 5); // loops 0, 2, 4, 6 and 8
    // The first two of those sounds, for loops 0 and 2, must come from s1 to s3, and the last
    // three from the other half.
    for (int i = 0; i < 5; ++i) {
        QString name = QFileInfo(delegate.sounds[i]).baseName();
        bool firstHalf = name == "s1" || name == "s2" || name == "s3";
        EXPECT_EQ(firstHalf, i < 2) << "sound " << i << " " << name.toStdString();
    }
}

TEST_F(LoopingAnimationTest, RandomRepeatedPlaysItsSectionMinimumPlusRandomTimes)
{
    QStringList frames = bundle.addFolder("rand", 8);
    struct Case {
        int minimum;
        int range;
        std::vector<int> expected;
    };
    // With a range of 1, section 2 to 4 plays exactly minimum times in these cases: minimum 1 is a
    // straight run, and minimum 3 repeats the section twice more.
    const Case cases[] = {
        { 1, 1, range(0, 7) },
        { 3, 1, concat({ range(0, 4), range(2, 4), range(2, 7) }) },
        { 2, 0, concat({ range(0, 4), range(2, 7) }) }, // a range of 0 counts as 1
    };
    for (const Case& c : cases) {
        // A fresh recording for each case keeps every expected vector to that case's frames.
        AnimRecording::sharedRecording().startRecording();
        RandomRepeatedAnimation animation("rand", SoundList { "start" }, SoundList { "rep" }, SoundList { "end" });
        animation.setRepeatStartFrame(2);
        animation.setRepeatEndFrame(4);
        animation.setMinRepeatCount(c.minimum);
        animation.setVariableRepeatCount(c.range);
        EXPECT_EQ(run(animation, frames, 40), c.expected) << "minimum " << c.minimum;
        // Each case ends on its own within 40 ticks, leaving the animation paused.
        EXPECT_TRUE(animation.animationPaused());
    }
}

TEST_F(LoopingAnimationTest, RandomRepeatedSoundSetsFollowTheirFrames)
{
    QStringList frames = bundle.addFolder("rand", 8);
    RandomRepeatedAnimation animation("rand", SoundList { "start" }, SoundList { "rep" }, SoundList { "end" });
    animation.setRepeatStartFrame(2);
    animation.setRepeatEndFrame(4);
    animation.setRepeateSoundFrameStart(3);
    animation.setEndedSoundFrameStart(6);
    animation.setMinRepeatCount(2);
    animation.setVariableRepeatCount(1);
    // The two passes through the section each cross frame 3, giving two repeat sounds; frame 6
    // then gives the end sound.
    run(animation, frames, 40);
    QStringList names;
    for (const QString& s : delegate.sounds)
        names << QFileInfo(s).baseName();
    EXPECT_EQ(names, (QStringList { "rep", "rep", "end" }));
}

TEST_F(LoopingAnimationTest, InfiniteRepeatedLoopsUntilToldToStop)
{
    QStringList frames = bundle.addFolder("inf", 10);
    InfiniteRepeatedAnimation animation("inf", SoundList { "start" });
    animation.setRepeatStartFrame(5);
    animation.setRepeatEndFrame(6);
    animation.setMinRepeatCount(10000);
    animation.setVariableRepeatCount(10000);
    // Frames 0 to 6 take ticks 0 to 6, and ticks 7 to 12 replay 5 and 6 three times. The stop
    // flag, set before tick 13, lets that tick go on to frame 7.
    std::vector<int> played = run(animation, frames, 40, [&](int tick) {
        if (tick == 13)
            animation.setStopLooping(true);
    });
    EXPECT_EQ(played, concat({ range(0, 6), { 5, 6, 5, 6, 5, 6 }, range(7, 9) }));
    EXPECT_TRUE(animation.animationPaused());
    // Reaching the last frame reports one finish to the delegate.
    EXPECT_EQ(delegate.finishes, 1);
}

TEST_F(LoopingAnimationTest, InfiniteRepeatedSkipLoopJumpsToTheSectionEndOnce)
{
    QStringList frames = bundle.addFolder("inf", 10);
    InfiniteRepeatedAnimation animation("inf", SoundList {});
    animation.setRepeatStartFrame(2);
    animation.setRepeatEndFrame(6);
    animation.setMinRepeatCount(10000);
    animation.setVariableRepeatCount(10000);
    std::vector<int> played = run(animation, frames, 12, [&](int tick) {
        if (tick == 2)
            animation.setSkipLoop(true);
    });
    // Skipping at tick 2 plays frame 1 and then jumps to the section end, 6. The flag acts once,
    // so the later passes run through 2 to 6 again.
    EXPECT_EQ(played, concat({ { 0, 1, 6 }, range(2, 6), range(2, 6) }));
}

TEST_F(LoopingAnimationTest, PlainInfiniteStartsItsOwnSoundOnceAndSkipsEmptySets)
{
    QStringList frames = bundle.addFolder("inf", 8);
    // Own sound at frame 0, repeat and end frames 0 too: one sound, not two.
    InfiniteRepeatedAnimation sprays("inf", SoundList { "start" });
    sprays.setRepeatStartFrame(3);
    sprays.setRepeatEndFrame(4);
    sprays.setMinRepeatCount(10000);
    sprays.setVariableRepeatCount(10000);
    run(sprays, frames, 6);
    EXPECT_EQ(delegate.sounds.size(), 1);
    // This marks the first animation done before the second one runs with the same delegate.
    sprays.setAnimationPaused(true);

    // Own sound at frame 3, before the section; the empty repeat set at frame 0 plays nothing.
    AnimRecording::sharedRecording().startRecording();
    delegate.sounds.clear();
    InfiniteRepeatedAnimation poke("inf", SoundList { "start" });
    poke.setSoundFrameStart(3);
    poke.setRepeatStartFrame(5);
    poke.setRepeatEndFrame(6);
    poke.setMinRepeatCount(10000);
    poke.setVariableRepeatCount(10000);
    std::vector<int> played = run(poke, frames, 10);
    // Frame 0 plus ten ticks: frames 1 to 6, then the section 5 and 6 twice more.
    EXPECT_EQ(played, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 5, 6, 5, 6 }));
    // Only the animation's own sound, at frame 3, is requested.
    EXPECT_EQ(delegate.sounds.size(), 1);
}

}
