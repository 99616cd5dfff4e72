/*
 * Tests the frame clock of the frame animation that plays sounds at set frames. It checks which
 * frames are shown, which are written to the shared recording and at what times, when sounds are
 * requested, and when the delegate hears of the end. Time comes from a manual clock and run loop,
 * so each tick lands exactly where it is placed. A table of cases covers late and early ticks,
 * repeats, stop frames and endless play. Further tests cover pausing, freezing, the will-play
 * announcement, waiting for a sound to start, listen and overlay folders, and how frame folders,
 * sound names and the start image are resolved.
 */
#include "AnimationSpies.h"
#include "support/TempBundle.h"

#include "animation/SoundAnimation.h"
#include "platform/core/Device.h"
#include "platform/ui/ImageView.h"
#include "support/ManualRunLoop.h"
#include "timeline/AnimRecording.h"

#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh shared recording per test keeps recordedPaths and recordedEvents to this test's
        // frames.
        AnimRecording::releaseSharedRecording();
        AnimRecording::sharedRecording().startRecording();
        bundle.addSound("beep");
    }
    void TearDown() override { AnimRecording::releaseSharedRecording(); }

    // One timer tick at time t, as the frame timer would deliver it late or early.
    void tickAt(SoundAnimation& animation, double t)
    {
        time.clock.set(t);
        animation.playNextFrame();
    }

    ManualTime time;
    FrameBundle bundle;
};

// One row of the clock table holds the setup (frame count, repeats, stop frame, listen flag,
// sound), the tick times, and what must follow. That is the indices shown and recorded, the
// recording times, the sound requests and the finishes.
struct ClockCase {
    const char* name;
    int frames;
    int repeatCount;
    int stopAtFrame;
    bool listeningMultiframe;
    bool withSound;
    std::vector<double> ticks;
    std::vector<int> shown;
    std::vector<int> recorded;
    std::vector<double> recordedTimes;
    int sounds;
    int finishes;
};

// In the first row, 0.47 s is 4.7 intervals, so the nearest frame is 5. Frame 5 is shown, while
// frames 2 to 4 are only recorded, each at its grid time. In the second row, 0.04 rounds to frame
// 0, which is already shown, and 0.06 rounds to frame 1. A repeat count of 0 plays without end,
// and a stop frame of 0 sets no stop.
const ClockCase kClockCases[] = {
    { "late tick records the skipped frames and shows the due one", 8, 1, 0, false, true, { 0.1, 0.47 },
        { 0, 1, 5 }, { 0, 1, 2, 3, 4, 5 }, { 0, 0.1, 0.2, 0.3, 0.4, 0.5 }, 1, 0 },
    { "the frame due rounds to the nearest frame", 8, 1, 0, false, true, { 0.04, 0.06 }, { 0, 1 }, { 0, 1 },
        { 0, 0.1 }, 1, 0 },
    { "repeat 2 of 5 frames, one sound per run, ends at the tick after the tenth", 5, 2, 0, false, true,
        { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1 }, { 0, 1, 2, 3, 4, 0, 1, 2, 3, 4 },
        { 0, 1, 2, 3, 4, 0, 1, 2, 3, 4 }, { 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 }, 2, 1 },
    { "stop frame 2 plays frames 0 and 1", 5, 1, 2, false, true, { 0.1, 0.2, 0.3 }, { 0, 1 }, { 0, 1 }, { 0, 0.1 },
        1, 1 },
    { "endless listen holds its last frame", 3, 0, 0, true, true, { 0.1, 0.2, 0.3, 0.4, 0.5 },
        { 0, 1, 2, 2, 2, 2 }, { 0, 1, 2, 2, 2, 2 }, { 0, 0.1, 0.2, 0.3, 0.4, 0.5 }, 1, 0 },
    { "endless without the listen flag starts over", 3, 0, 0, false, true, { 0.1, 0.2, 0.3, 0.4, 0.5 },
        { 0, 1, 2, 0, 1, 2 }, { 0, 1, 2, 0, 1, 2 }, { 0, 0.1, 0.2, 0.3, 0.4, 0.5 }, 2, 0 },
    { "one frame is drawn once; frames passed over while catching up are still recorded", 1, 0, 0, false, false,
        { 0.1, 0.2, 0.47 }, { 0 }, { 0, 0, 0 }, { 0, 0.3, 0.4 }, 0, 0 },
};

// Combines the fixture with gtest's parameter interface, so each ClockCase row runs as its own
// test.
class FrameClockTable : public FrameClockTest, public ::testing::WithParamInterface<ClockCase> { };

TEST_P(FrameClockTable, PlaysRecordsAndEndsOnTheTimeGrid)
{
    const ClockCase& c = GetParam();
    QStringList frames = bundle.addFolder("clip", c.frames);
    ShowSpyAnimation animation("clip", c.withSound ? SoundList { "beep" } : SoundList {});
    DelegateSpy delegate;
    // Sharing the delegate's log puts the subclass hook and the delegate callback into one ordered
    // list.
    animation.log = &delegate.log;
    animation.setDelegate(&delegate);
    animation.setRepeatCount(c.repeatCount);
    animation.setStopAtFrame(c.stopAtFrame);
    animation.setIsListeningAnimationMultiframe(c.listeningMultiframe);

    animation.play(nullptr);
    for (double t : c.ticks)
        tickAt(animation, t);

    EXPECT_EQ(indicesOf(animation.shown, frames), c.shown);
    EXPECT_EQ(indicesOf(recordedPaths(), frames), c.recorded);
    std::vector<AnimRecordingImage> events = recordedEvents();
    // The sizes are asserted equal first, so the per-event loop cannot index past either vector.
    ASSERT_EQ(events.size(), c.recordedTimes.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_NEAR(events[i].time(), c.recordedTimes[i], 1e-9) << "event " << i;
    EXPECT_EQ(delegate.sounds.size(), c.sounds);
    EXPECT_EQ(delegate.finishes, c.finishes);
    if (c.finishes) {
        EXPECT_TRUE(animation.animationPaused());
        EXPECT_FALSE(animation.isTimerRunning());
        // The subclass hook runs before the owner hears of the end.
        EXPECT_EQ(delegate.log.filter("inish"), (QStringList { "finishedHook", "didFinish" }));
    }
}

// gtest parameter names allow only letters, digits and underscores, so rows are named by index and
// not by their descriptive text.
INSTANTIATE_TEST_SUITE_P(Cases, FrameClockTable, ::testing::ValuesIn(kClockCases),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(FrameClockTest, LateTickLeavesTheFrameCountOnTheTarget)
{
    bundle.addFolder("clip", 8);
    SoundAnimation animation("clip", SoundList {});
    animation.play(nullptr);
    tickAt(animation, 0.1);
    tickAt(animation, 0.47);
    // Frame 5 was shown at 0.47, and both counters already point at frame 6, the next one due.
    EXPECT_EQ(animation.animationFrameCount(), 6);
    EXPECT_EQ(animation.currentFrame(), 6);
}

TEST_F(FrameClockTest, ALongStallIsCaughtUpWithoutDeepCalls)
{
    QStringList frames = bundle.addFolder("clip", 4);
    SoundAnimation animation("clip", SoundList { "beep" });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.setRepeatCount(0);
    animation.play(nullptr);
    // An hour behind: every frame still lands in the recording, one sound per pass through frame 0.
    tickAt(animation, 3600.0);
    // 3600 s is 36000 intervals after frame 0, so 36001 frames. Frame 0 comes every 4 frames (0,
    // 4, ..., 36000), giving 9001 sounds.
    EXPECT_EQ(animation.animationFrameCount(), 36001);
    EXPECT_EQ(recordedEvents().size(), 36001u);
    EXPECT_EQ(delegate.sounds.size(), 9001);
}

TEST_F(FrameClockTest, RunsOnTheFrameTimer)
{
    QStringList frames = bundle.addFolder("clip", 5);
    platform::ImageView view;
    SoundAnimation animation("clip", SoundList { "beep" });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.setRepeatCount(2);
    // Play shows frame 0 at once, which is the view's first image change.
    animation.play(&view);
    EXPECT_TRUE(animation.isTimerRunning());
    EXPECT_EQ(view.imageChangeCount(), 1);
    EXPECT_FALSE(view.image().isNull());

    // Ticks at 0.1 to 0.9 show the other nine of the ten frames. The end comes only with the tick
    // at 1.0, in the next advance.
    time.loop.advance(0.95);
    EXPECT_EQ(delegate.finishes, 0);
    EXPECT_EQ(view.imageChangeCount(), 10);
    time.loop.advance(0.1);
    EXPECT_EQ(delegate.finishes, 1);
    EXPECT_EQ(delegate.sounds.size(), 2);
    EXPECT_FALSE(animation.isTimerRunning());
    // No callback is left on the run loop once the timer stops.
    EXPECT_EQ(time.loop.pendingCount(), 0u);
}

TEST_F(FrameClockTest, PausingStopsAtTheNextTickWithoutEndCallbacks)
{
    bundle.addFolder("clip", 5);
    SoundAnimation animation("clip", SoundList {});
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.play(nullptr);
    // Paused before the first tick: the tick at 0.1 stops the timer without showing frame 1 or
    // reporting an end.
    animation.setAnimationPaused(true);
    time.loop.advance(0.15);
    EXPECT_FALSE(animation.isTimerRunning());
    EXPECT_EQ(delegate.finishes, 0);
    EXPECT_EQ(animation.animationFrameCount(), 1);
}

TEST_F(FrameClockTest, FrozenIgnoresTicksUntilReleased)
{
    QStringList frames = bundle.addFolder("clip", 5);
    ShowSpyAnimation animation("clip", SoundList {});
    animation.play(nullptr);
    animation.setAnimationFrozen(true);
    tickAt(animation, 0.1);
    tickAt(animation, 0.2);
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0 }));
    animation.setAnimationFrozen(false);
    tickAt(animation, 0.3);
    // The clock did not stand still while frozen: frames 1 and 2 were passed over.
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0, 3 }));
    EXPECT_EQ(indicesOf(recordedPaths(), frames), (std::vector<int> { 0, 1, 2, 3 }));
}

TEST_F(FrameClockTest, WillPlayFrameIsAnnouncedJustBeforeItsFrame)
{
    bundle.addFolder("clip", 5);
    SoundAnimation animation("clip", SoundList {});
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    // Over ticks up to 0.4 the announcement comes once, for frame 3 only.
    animation.setAnimationWillPlayFrameNumber(3);
    animation.play(nullptr);
    for (double t : { 0.1, 0.2, 0.3, 0.4 })
        tickAt(animation, t);
    EXPECT_EQ(delegate.willPlayFrames, (std::vector<int> { 3 }));
}

TEST_F(FrameClockTest, SoundSyncHoldsTheClockUntilPlaybackStarts)
{
    QStringList frames = bundle.addFolder("clip", 5);
    ShowSpyAnimation animation("clip", SoundList { "beep" });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.setWaitForSoundSync(true);
    animation.play(nullptr);
    EXPECT_TRUE(animation.waitingForSoundSync());
    // Play takes over the wait flag: it reads false once the wait has begun.
    EXPECT_FALSE(animation.waitForSoundSync());
    EXPECT_EQ(delegate.sounds.size(), 1);

    for (double t : { 0.1, 0.2, 0.3, 0.4, 0.5 })
        tickAt(animation, t);
    // While waiting, ticks at 0.1 to 0.5 show nothing beyond frame 0.
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0 }));

    // The sound reported as starting at 0.5 becomes frame 0's time, so frame 1 is due at 0.6 and
    // frame 2 at 0.7.
    animation.doSoundSyncWithTimeInterval(0.5);
    tickAt(animation, 0.6);
    tickAt(animation, 0.7);
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0, 1, 2 }));
    // The frames after the sound start are recorded 0.1 s apart from the sound's real start.
    std::vector<AnimRecordingImage> events = recordedEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NEAR(events[1].time(), 0.6, 1e-9);
    EXPECT_NEAR(events[2].time(), 0.7, 1e-9);
}

TEST_F(FrameClockTest, SoundSyncAtALaterFrameGoesOnRightAfterTheSoundStarts)
{
    QStringList frames = bundle.addFolder("clip", 6);
    ShowSpyAnimation animation("clip", SoundList { "beep" });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.setSoundFrameStart(2);
    animation.setWaitForSoundSync(true);
    animation.play(nullptr);
    tickAt(animation, 0.1);
    tickAt(animation, 0.2); // frame 2 starts the sound and waits
    tickAt(animation, 0.3);
    EXPECT_TRUE(animation.waitingForSoundSync());
    animation.doSoundSyncWithTimeInterval(0.45);
    // 0.07 s after the sound started, the frame after the sound frame is due.
    tickAt(animation, 0.52);
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0, 1, 2, 3 }));
}

TEST_F(FrameClockTest, ASlowPlaybackStartIsWaitedForAndItsLateReportStillLeads)
{
    // A sound server that takes 1.5 s to start the sound: the frames wait for it, and then follow
    // the sound from its real start.
    QStringList frames = bundle.addFolder("clip", 5);
    ShowSpyAnimation animation("clip", SoundList { "beep" });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.setWaitForSoundSync(true);
    animation.play(nullptr);
    // The ticks up to 1.4 pass while the wait holds frame 0.
    time.loop.advance(1.45);
    EXPECT_TRUE(animation.waitingForSoundSync());
    EXPECT_EQ(animation.shown.size(), 1);
    // As the scene hands over the start report: only to an animation that still waits.
    time.clock.set(1.5);
    if (animation.waitingForSoundSync())
        animation.doSoundSyncWithTimeInterval(1.5);
    EXPECT_FALSE(animation.waitingForSoundSync());
    // Counting from the start at 1.5, frames 1 and 2 fall at 1.6 and 1.7, both within the 0.22 s
    // advance.
    time.loop.advance(0.22);
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0, 1, 2 }));
    std::vector<AnimRecordingImage> events = recordedEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NEAR(events[1].time(), 1.6, 1e-9);
}

TEST_F(FrameClockTest, AFailedPlaybackStartEndsTheWaitAtOnce)
{
    QStringList frames = bundle.addFolder("clip", 5);
    ShowSpyAnimation animation("clip", SoundList { "beep" });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    // A failure before the wait began is not this animation's.
    SoundAnimation::soundStartFailed();
    animation.setWaitForSoundSync(true);
    animation.play(nullptr);
    time.loop.advance(0.3);
    EXPECT_TRUE(animation.waitingForSoundSync());
    time.clock.set(0.35);
    SoundAnimation::soundStartFailed();
    time.loop.advance(0.1); // the tick at 0.4 goes on from the failure's moment
    EXPECT_FALSE(animation.waitingForSoundSync());
    time.loop.advance(0.1);
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0, 1, 2 }));
    // Frame 1 is timed 0.1 s after the failure at 0.35.
    EXPECT_NEAR(recordedEvents()[1].time(), 0.45, 1e-9);
}

TEST_F(FrameClockTest, SoundSyncWaitEndsWhenPlaybackNeverReports)
{
    // The guard against a start that neither reports nor fails (the queue promises one or the
    // other): the frames go on after the limit.
    QStringList frames = bundle.addFolder("clip", 5);
    ShowSpyAnimation animation("clip", SoundList { "beep" });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.setWaitForSoundSync(true);
    animation.play(nullptr);
    // Just short of the limit only frame 0 has been shown; 0.3 s more passes the limit, and frame
    // 1 follows.
    time.loop.advance(SoundAnimation::kSoundSyncWaitLimit - 0.05);
    EXPECT_EQ(animation.shown.size(), 1);
    time.loop.advance(0.3);
    EXPECT_FALSE(animation.waitingForSoundSync());
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0, 1 }));
}

TEST_F(FrameClockTest, OwnerCanEndTheSoundSyncWaitAtOnce)
{
    QStringList frames = bundle.addFolder("clip", 5);
    ShowSpyAnimation animation("clip", SoundList { "beep" });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.setWaitForSoundSync(true);
    animation.play(nullptr);
    time.clock.set(0.3);
    // Cancelling at 0.3 makes the tick at 0.4 show frame 1.
    animation.cancelSoundSyncWait();
    tickAt(animation, 0.4);
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0, 1 }));
}

TEST_F(FrameClockTest, NullSoundEntryPlaysNothingAndFramesGoOn)
{
    QStringList frames = bundle.addFolder("clip", 3);
    ShowSpyAnimation animation("clip", SoundList { std::nullopt });
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.setWaitForSoundSync(true);
    animation.play(nullptr);
    tickAt(animation, 0.1);
    EXPECT_TRUE(delegate.sounds.isEmpty());
    // An empty entry starts no sound, so there is nothing to wait for even with the wait flag set.
    EXPECT_FALSE(animation.waitingForSoundSync());
    EXPECT_EQ(indicesOf(animation.shown, frames), (std::vector<int> { 0, 1 }));
}

TEST_F(FrameClockTest, ListenAnimationShowsItsFirstFrameButNeverEntersTheRecording)
{
    QStringList frames = bundle.addFolder(SoundAnimation::kListenFolderName, 4);
    ShowSpyAnimation animation(SoundAnimation::kListenFolderName, SoundList {});
    // The listen folder holds four frames, but the animation keeps only the first.
    EXPECT_EQ(animation.images(), QStringList { frames[0] });
    animation.play(nullptr);
    EXPECT_EQ(animation.shown.size(), 1);
    EXPECT_TRUE(recordedEvents().empty());
}

TEST_F(FrameClockTest, OverlayFramesGoToTheirLayerAtTheViewsOrigin)
{
    QStringList frames = bundle.addFolder("sprite", 3, "png");
    platform::ImageView view;
    view.move(10, 20);
    // With the third constructor argument set, frames go to the given layer index at the view's
    // position (10, 20), and nothing goes to layer 0.
    SoundAnimation animation("sprite", SoundList {}, true);
    animation.setLayerIndex(1500);
    animation.play(&view);
    std::vector<AnimRecordingImage> events = recordedEvents(1500);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].imagePath(), frames[0]);
    EXPECT_EQ(events[0].imagePosition(), QPointF(10, 20));
    EXPECT_EQ(events[0].layerIndex(), 1500);
    EXPECT_TRUE(recordedEvents(0).empty());
}

TEST_F(FrameClockTest, MissingFolderEndsAfterItsRepeats)
{
    SoundAnimation animation("nowhere", SoundList {});
    DelegateSpy delegate;
    animation.setDelegate(&delegate);
    animation.play(nullptr);
    // With no frames, one tick is enough to finish, and nothing is recorded.
    tickAt(animation, 0.1);
    EXPECT_EQ(delegate.finishes, 1);
    EXPECT_TRUE(recordedEvents().empty());
}

TEST_F(FrameClockTest, FromToConstructorKeepsBothEnds)
{
    QStringList frames = bundle.addFolder("clip", 8);
    SoundAnimation animation("clip", 2, 4, SoundList {});
    // Both ends are included: frames 2 to 4 are three frames starting at index 2.
    EXPECT_EQ(animation.images(), frames.mid(2, 3));
}

TEST(SoundAnimationResources, FramesComeFromTheDevicesFolderAtItsScale)
{
    FrameBundle bundle;
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    QStringList tablet = bundle.addFolder("clip", 2);
    // The tablet profile reads from its own folder at scale 1; the retina phone profile reads the
    // other folder and loads at scale 2.
    EXPECT_TRUE(tablet[0].contains("AnimationsZoltoIpad/clip/"));
    SoundAnimation onTablet("clip", SoundList {});
    EXPECT_EQ(onTablet.images(), tablet);
    EXPECT_EQ(SoundAnimation::loadImageFromPathRetina(tablet[0]).devicePixelRatio(), 1.0);

    platform::Device::setProfile(platform::DeviceProfile::PhoneRetina);
    SoundAnimation onRetina("clip", SoundList {});
    ASSERT_EQ(onRetina.images().size(), 2);
    EXPECT_TRUE(onRetina.images()[0].contains("AnimationsZolto/clip/"));
    EXPECT_TRUE(SoundAnimation::isRetinaFlagSet());
    EXPECT_EQ(SoundAnimation::loadImageFromPathRetina(onRetina.images()[0]).devicePixelRatio(), 2.0);
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
}

TEST(SoundAnimationResources, SoundNamesResolveToTheBundleThenDocuments)
{
    FrameBundle bundle;
    QString beep = bundle.addSound("beep");
    // A name found in the bundle maps to the bundle's file, and an empty entry stays empty. A name
    // not found falls back to a .wav path in documents, even though no such file exists.
    SoundList paths = SoundAnimation::getSoundPathsFromNames({ "beep", std::nullopt, "missing" });
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], beep);
    EXPECT_FALSE(paths[1].has_value());
    ASSERT_TRUE(paths[2].has_value());
    EXPECT_TRUE(paths[2]->endsWith("/missing.wav"));
    EXPECT_EQ(*paths[2], SoundAnimation::getSoundPathInDocuments("missing"));
}

TEST(SoundAnimationResources, StartImagePathIsKeptEvenWhenTheFileIsMissing)
{
    // The path is kept, and mirrored to the recording's idle image path, even though no image can
    // be loaded from it.
    SoundAnimation::setAnimationStartImagePath("/no/such/idle.jpg");
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), "/no/such/idle.jpg");
    EXPECT_TRUE(SoundAnimation::animationStartImage().isNull());
    EXPECT_EQ(AnimRecording::idleImagePath(), "/no/such/idle.jpg");
}

}
