// The scene under a manual clock: touch tracking through real mouse events on the offscreen
// platform, the idle loop, pause and resume, with the file audio backend playing silence.
#include "SceneFixture.h"

#include "animation/TalkAnimation.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/core/Clock.h"
#include "platform/ui/AlertView.h"
#include "support/media/MediaProbe.h"
#include "platform/core/Random.h"
#include "platform/core/UserDefaults.h"
#include "scene/SceneListenLoop.h"
#include "scene/zolto/ChirraZoltoViewController.h"
#include "support/ManualRunLoop.h"
#include "voice/AQRecorder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include "platform/ui/ScaledWindow.h"
#include <gtest/gtest.h>
#include <thread>
#include "platform/core/NotificationCenter.h"
#include "voice/AQPlayer.h"
#include "voice/SoundProcessing.h"

using namespace zolto;
using zolto::test::FixtureBundle;
using zolto::test::ManualTime;
using zolto::test::TempHome;
using zolto::test::TestCharacter;

namespace {

// Fixture for every scene test. Each test starts from the file audio backend paced in real time
// and a freshly reset shared audio session. Tests that need another backend call configure and
// then resetShared, in the same order as SetUp: configuration first.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::AudioBackend::configure("file:pace=realtime");
        platform::AudioSession::resetShared();
    }
    void TearDown() override
    {
        // Reset again at the end, so the session a test reconfigured is not left shared after it.
        platform::AudioSession::resetShared();
    }

    // Builds a scene from the named layout, runs viewDidLoad and shows its view. Callers get a
    // scene whose views, animations and audio controller already exist. keepTouches is applied
    // only to TestCharacter, and only there.
    template<typename T = TestCharacter>
    std::unique_ptr<T> makeScene(bool keepTouches = false, const QString& nib = "TestScene")
    {
        auto scene = std::make_unique<T>(nib);
        // if constexpr drops the member access at compile time for other types such as
        // ChirraZoltoViewController, which have no such field.
        if constexpr (std::is_same_v<T, TestCharacter>)
            scene->m_checkIfHitTouchDoesNotRemovesTouches = keepTouches;
        scene->viewDidLoad();
        scene->view()->show();
        return scene;
    }

    // Builds a mouse event in the target's own coordinates and sends it straight to that widget,
    // without going through the window system. The changed button is always the left one. The
    // held-buttons state is empty on a release, as it is after a real lift.
    static void mouse(QWidget* target, QEvent::Type type, QPointF at)
    {
        QPointF global = target->mapToGlobal(at);
        Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // These members are built with the fixture before SetUp runs and destroyed after TearDown, in
    // reverse order of these declarations.
    TempHome home;
    ManualTime t;
    FixtureBundle bundle;
};

}

TEST_F(SceneTest, StartsListeningWithTheCharactersAnimationsAndTheIdlePicture)
{
    auto scene = makeScene();
    ASSERT_NE(scene->audioController(), nullptr);
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_TRUE(scene->audioController()->recorder().IsRunning());
    ASSERT_NE(scene->talkAnimation(), nullptr);
    // The talk animation holds every talk frame of the fixture bundle, and its first frame is the
    // picture the scene starts from.
    EXPECT_EQ(scene->talkAnimation()->images().size(), FixtureBundle::kTalkFrames);
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), scene->talkAnimation()->images().first());
    ASSERT_NE(scene->myAnimatedView(), nullptr);
    EXPECT_EQ(scene->myAnimatedView()->geometry(), QRect(0, 0, 320, 480));
    EXPECT_FALSE(scene->myAnimatedView()->image().isNull());
    EXPECT_EQ(scene->outlet("backgroundImage"), nullptr) << "the layout's background goes once the scene's views exist";
    EXPECT_TRUE(scene->lastAlertMessage().isEmpty()) << "the file backend has a microphone";
    // Each animation the scene built reports back to the scene itself.
    for (const auto& animation : scene->animations())
        EXPECT_EQ(animation->delegate(), scene.get());

    // Listening resumes 0.3 s after it was asked for.
    t.loop.advance(0.35);
    // At 0.35 s the 0.3 s delay has passed with 0.05 s to spare, so listening is on and the status
    // text says so.
    EXPECT_FALSE(scene->audioController()->recorder().listeningPaused());
    EXPECT_EQ(scene->statusText(), ChirrixViewController::kStatusListening);
}

TEST_F(SceneTest, TheCharactersSetUpHookRunsOnceBeforeItsAnimationsAreBuilt)
{
    // Built directly rather than through makeScene, so viewDidLoad has not yet run when the
    // counter is first read.
    TestCharacter scene;
    EXPECT_EQ(scene.characterControllerInits, 0) << "not from the scene's constructor, where it would miss the character";
    scene.viewDidLoad();
    EXPECT_EQ(scene.characterControllerInits, 1);
    // The hook saw no animations yet, so it runs before they are built.
    EXPECT_FALSE(scene.animationsBuiltAtInit);
    // A second viewDidLoad leaves the count at one.
    scene.viewDidLoad();
    EXPECT_EQ(scene.characterControllerInits, 1);
}

TEST_F(SceneTest, NoMicrophoneShowsTheAlertAndTheSceneRunsWithoutListening)
{
    // The backend now reports no input device, and the session is rebuilt after it.
    platform::AudioBackend::configure("file:pace=realtime,noinput");
    platform::AudioSession::resetShared();
    auto scene = makeScene();
    EXPECT_EQ(scene->lastAlertMessage(), ChirrixViewController::kNoMicrophoneMessage);
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());
    // A full second on the loop does not start the recorder later.
    t.loop.advance(1);
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());
}

TEST_F(SceneTest, AMicrophoneThatWillNotStartIsToldOnceAndTheSceneRunsOn)
{
    // Here the input exists but fails to start, which brings a different message from a missing
    // microphone.
    platform::AudioBackend::configure("file:pace=realtime,failstart=input");
    platform::AudioSession::resetShared();
    auto scene = makeScene();
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());
    EXPECT_EQ(scene->lastAlertMessage(), ChirrixViewController::kMicrophoneFailedMessage);
    auto alerts = platform::AlertView::visibleAlerts();
    // Exactly one alert is up, and dismissing it leaves the scene running.
    ASSERT_EQ(alerts.size(), 1);
    alerts[0]->dismissWithClickedButtonIndex(0);
    EXPECT_FALSE(scene->animationsPaused());
    // Every return to the scene tries again; the person is not told again and again.
    scene->pauseAnimations();
    scene->resumeAnimations();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    EXPECT_FALSE(scene->animationsPaused());
    // Delivers pending deferred deletions, so objects queued for deletion during the test are gone
    // before the fixture tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Without a microphone the parrot never answers, so the speakers would never be tried: when neither
// starts, one message says both, once.
TEST_F(SceneTest, NeitherMicrophoneNorSpeakersStartingIsToldInOneMessageOnce)
{
    platform::AudioBackend::configure("file:pace=realtime,failstart=both");
    platform::AudioSession::resetShared();
    // The speakers' state can be asked for before any scene exists, and here it is false.
    EXPECT_FALSE(SceneListenLoop::outputCanStart());
    auto scene = makeScene();
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    // One alert, whose message names both devices instead of the microphone alone.
    EXPECT_EQ(alerts[0]->message(), ChirrixViewController::kNoSoundDevicesMessage);
    alerts[0]->dismissWithClickedButtonIndex(0);
    scene->pauseAnimations();
    scene->resumeAnimations();
    // A second later, after a pause and a resume, no further alert has appeared.
    t.loop.advance(1);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    EXPECT_FALSE(scene->animationsPaused());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With the speakers working the message is the microphone's alone.
    platform::AudioBackend::configure("file:pace=realtime,failstart=input");
    // Only the backend string changed here, with no session reset, and the answer follows it.
    EXPECT_TRUE(SceneListenLoop::outputCanStart());
}

TEST_F(SceneTest, SpeakersThatWillNotStartAreToldWhenTheCharacterWouldAnswer)
{
    // A loud tone after a short silence, then silence: one utterance, heard through a microphone
    // paced by the test's clock.
    QTemporaryDir dir;
    // 0.3 s of silence at 22050 samples per second, about 6615 zero samples.
    std::vector<std::int16_t> input(std::size_t(22050 * 0.3), 0);
    auto voice = zolto::test::sineTone(22050, 300, 22050, 12000);
    input.insert(input.end(), voice.begin(), voice.end());
    // 3 s of trailing silence: 66150 more zero samples.
    input.resize(input.size() + 22050 * 3, 0);
    const QString inputPath = dir.filePath("speech.wav");
    ASSERT_TRUE(platform::AudioFile::write16Bit(inputPath, input.data(), input.size(), 22050));
    // Only the output fails to start. Input comes from the file, delivered as the test's clock
    // advances.
    platform::AudioBackend::configure(QStringLiteral("file:in=%1,pace=clock,failstart=output").arg(inputPath));
    platform::AudioSession::resetShared();
    auto scene = makeScene();
    ASSERT_TRUE(scene->audioController()->recorder().IsRunning());
    // No alert at build time; the speaker failure shows only once the character answers below.
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());

    bool talked = false;
    // Up to 6 s in 0.02 s steps, 300 steps at most, stopping once the talk animation has played
    // and the recorder runs again.
    for (double elapsed = 0; elapsed < 6 && !(talked && scene->audioController()->recorder().IsRunning()); elapsed += 0.02) {
        t.loop.advance(0.02);
        const double now = platform::Clock::shared().now();
        // After each step, posted events run until the file device has delivered input up to the
        // current clock, so each check sees all audio up to that time. The assertion fails if the
        // device never catches up.
        ASSERT_TRUE(t.loop.runPostedUntil([&] { return platform::FileAudioDevice::shared().inputCaughtUp(now); }));
        // Latches: once the talk animation has been seen playing, talked stays true.
        talked = talked || (scene->currAnimation() == scene->talkAnimation() && !scene->talkAnimation()->animationPaused());
    }
    ASSERT_TRUE(talked) << "the tone was not taken for speech";
    EXPECT_EQ(scene->lastAlertMessage(), ChirrixViewController::kSpeakerFailedMessage);
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1);
    // After the failed answer the scene goes back to listening.
    EXPECT_TRUE(scene->audioController()->recorder().IsRunning()) << "listening again";
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SceneTest, AbsentSwitchesReadAsOnAndStoredOnesAreHonoured)
{
    {
        // The first scene lives only in the inner scope, so it is destroyed before the stored
        // values change.
        auto scene = makeScene();
        EXPECT_TRUE(scene->violenceEnabled());
        EXPECT_TRUE(scene->mediaPreviewEnabled());
    }
    // Stored false values must win over the default of on.
    platform::UserDefaults::standard().setBool(ChirrixViewController::kViolenceEnabledKey, false);
    platform::UserDefaults::standard().setBool(ChirrixViewController::kUserRecordedVideosKey, false);
    auto scene = makeScene();
    EXPECT_FALSE(scene->violenceEnabled());
    EXPECT_FALSE(scene->mediaPreviewEnabled());
}

TEST_F(SceneTest, TapsAndHoldsAreDecidedAfterTwoTenthsOfASecond)
{
    struct Case {
        const char* name;
        bool keepTouches;
        double liftAfter;
        // deliveries: (autoTouchUp, touchUp)
        std::vector<std::pair<bool, bool>> deliveries;
    } cases[] = {
        { "held still, removed at the check", false, 0.5, { { true, false } } },
        { "held still, kept: again at the lift", true, 0.5, { { true, false }, { true, true } } },
        { "quick tap: delivered at the lift only", false, 0.1, { { false, true } } },
        { "quick tap, kept", true, 0.1, { { false, true } } },
    };
    // Held 0.5 s: the check at 0.2 s delivers with autoTouchUp set. Without keepTouches the lift
    // then adds nothing; with it, the lift delivers again with touchUp set. Lifted at 0.1 s: only
    // the lift delivers, with touchUp set.
    for (const Case& c : cases) {
        auto scene = makeScene(c.keepTouches);
        QWidget* view = scene->myAnimatedView();
        QPointF at(150, 200);
        mouse(view, QEvent::MouseButtonPress, at);
        // The press alone makes one touch record.
        ASSERT_EQ(scene->touchesArray().size(), 1u) << c.name;
        t.loop.advance(c.liftAfter);
        mouse(view, QEvent::MouseButtonRelease, at);
        // A further second lets any pending check run before counting.
        t.loop.advance(1);
        ASSERT_EQ(scene->taps.size(), c.deliveries.size()) << c.name;
        for (std::size_t i = 0; i < c.deliveries.size(); ++i) {
            EXPECT_EQ(scene->taps[i].autoTouchUp, c.deliveries[i].first) << c.name << " #" << i;
            EXPECT_EQ(scene->taps[i].touchUp, c.deliveries[i].second) << c.name << " #" << i;
            EXPECT_TRUE(scene->taps[i].inZone) << c.name;
            EXPECT_EQ(scene->taps[i].point, at) << c.name;
        }
        EXPECT_EQ(scene->pointOnlyTaps, int(c.deliveries.size())) << "the point-only hook follows each delivery";
        // Every record is gone at the end, whether kept at the check or not.
        EXPECT_TRUE(scene->touchesArray().empty()) << c.name;
    }
}

TEST_F(SceneTest, MovesCountFromATenthOfASecondAndASquaredDistanceOf26)
{
    struct Case {
        const char* name;
        double moveAt;
        QPointF offset;
        bool moved;
    } cases[] = {
        { "early big move is ignored", 0.05, { 40, 40 }, false },
        { "25 is still a tap", 0.15, { 3, 4 }, false },
        { "26 is a move", 0.15, { 5, 1 }, true },
        { "diagonal move", 0.15, { 4, 4 }, true },
    };
    // Worked cases: (40,40) is 3200 squared but comes at 0.05 s, before moves count. (3,4) is 9+16
    // = 25, not past the threshold. (5,1) is 25+1 = 26 and (4,4) is 32, so both are moves.
    for (const Case& c : cases) {
        auto scene = makeScene();
        QWidget* view = scene->myAnimatedView();
        QPointF start(160, 240);
        mouse(view, QEvent::MouseButtonPress, start);
        t.loop.advance(c.moveAt);
        mouse(view, QEvent::MouseMove, start + c.offset);
        // Lift before the 0.2 s check so the lift decides.
        t.loop.advance(0.19 - c.moveAt);
        mouse(view, QEvent::MouseButtonRelease, start + c.offset);
        t.loop.advance(1);
        // A counted move is reported once while moving and once at its end, and the lift is then
        // no tap.
        EXPECT_EQ(scene->moves, c.moved ? 1 : 0) << c.name;
        EXPECT_EQ(scene->movedEnds, c.moved ? 1 : 0) << c.name;
        EXPECT_EQ(scene->taps.size(), c.moved ? 0u : 1u) << c.name;
    }
}

TEST_F(SceneTest, TheSquaredDistanceIsTruncatedBeforeTheThreshold)
{
    // Mouse positions arrive in whole points; fingers can land between them.
    for (auto [distance, moved] : { std::pair { 25.9, false }, std::pair { 26.0, true } }) {
        auto scene = makeScene();
        // Touches are driven directly rather than through mouse events, so the location can fall
        // between whole points.
        TouchPoint touch { 3, { 100, 100 }, scene->myAnimatedView() };
        scene->touchesBegan({ touch });
        // 0.15 s is past the 0.1 s before moves count and still before the 0.2 s check.
        t.loop.advance(0.15);
        // sqrt(26) is about 5.099. The 1e-9 nudge keeps the squared distance from landing just
        // under 26 through rounding, which truncation would turn into 25. For 25.9 the square is
        // about 25.9 and truncates to 25: a tap.
        touch.location = QPointF(100 + std::sqrt(distance) + 1e-9, 100);
        scene->touchesMoved({ touch });
        EXPECT_EQ(scene->moves, moved ? 1 : 0) << distance;
        // Lifted at 0.15 s, before the 0.2 s check, so the lift decides whether it is a tap.
        scene->touchesEnded({ touch });
        EXPECT_EQ(scene->taps.size(), moved ? 0u : 1u) << distance;
    }
}

TEST_F(SceneTest, TouchesOnAButtonOrOutsideTheCharacterViewNeverReachTheCharacter)
{
    auto scene = makeScene();
    // The cast yields null unless the outlet is a QPushButton.
    auto* button = qobject_cast<QPushButton*>(scene->outlet("btnZoltoWater"));
    ASSERT_NE(button, nullptr);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Press and release in the button's own coordinates, so the events go to the button, not the
    // character view.
    mouse(button, QEvent::MouseButtonPress, { 5, 5 });
    mouse(button, QEvent::MouseButtonRelease, { 5, 5 });
    t.loop.advance(1);
    EXPECT_EQ(clicks, 1) << "the button keeps working";
    EXPECT_TRUE(scene->taps.empty());

    // A touch whose view is not the character view is tracked but only a tap check delivers it.
    TouchPoint other { 7, { 300, 10 }, scene->view() };
    // Begun and ended at once on the root view, not on the character view.
    scene->touchesBegan({ other });
    scene->touchesEnded({ other });
    EXPECT_TRUE(scene->taps.empty()) << "a lift elsewhere is not a tap on the character";
}

TEST_F(SceneTest, ARecordListPastFiftyIsEmptiedAtTheNextTouchDown)
{
    auto scene = makeScene();
    std::vector<TouchPoint> stale;
    // 51 records, one past fifty, with ids 100 to 150, all on the root view.
    for (int i = 0; i < 51; ++i)
        stale.push_back({ 100 + i, { 10, 10 }, scene->view() });
    for (auto& touch : stale) {
        scene->touchesBegan({ touch });
        scene->touchesMoved({ touch });
    }
    // Moved records are never taps, so they stay until a lift or a clean-up.
    for (const auto& record : scene->touchesArray())
        record->setDidMove(true);
    EXPECT_EQ(scene->touchesArray().size(), 51u);
    // The 52nd touch-down clears the 51 stale records and keeps only its own.
    scene->touchesBegan({ { 1000, { 20, 20 }, scene->view() } });
    EXPECT_EQ(scene->touchesArray().size(), 1u);
}

TEST_F(SceneTest, PauseCancelsEveryDelayedCallAndTouchResumeStartsListeningAgain)
{
    auto scene = makeScene();
    // The press leaves at least one delayed call on the loop.
    mouse(scene->myAnimatedView(), QEvent::MouseButtonPress, { 150, 150 });
    ASSERT_GT(t.loop.pendingCount(), 0u);
    // Pausing clears the current animation and every touch record and stops the recorder, all at
    // once.
    scene->pauseAnimations();
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_EQ(scene->currAnimation(), nullptr);
    EXPECT_TRUE(scene->touchesArray().empty());
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());
    // Five seconds on the loop run nothing that was scheduled before the pause.
    t.loop.advance(5);
    EXPECT_TRUE(scene->taps.empty()) << "the pending tap check went with the pause";
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());

    scene->resumeAnimations();
    EXPECT_FALSE(scene->animationsPaused());
    // Resuming starts the recorder again at once, with no time advanced.
    EXPECT_TRUE(scene->audioController()->recorder().IsRunning());
}

TEST_F(SceneTest, InactiveAppKeepsAPauseThatWasThereBefore)
{
    auto scene = makeScene();
    // Going inactive pauses a running scene; becoming active undoes only that pause.
    scene->processNotificationResignActive();
    EXPECT_TRUE(scene->animationsPaused());
    scene->processNotificationBecameActive();
    EXPECT_FALSE(scene->animationsPaused()) << "was running before: runs again";

    scene->pauseAnimations();
    // The pause from before going inactive is remembered and kept through the return.
    scene->processNotificationResignActive();
    scene->processNotificationBecameActive();
    EXPECT_TRUE(scene->animationsPaused()) << "was paused before: stays paused";
}

TEST_F(SceneTest, IdleIntervalWithTheBaseValuesIsTenToTwentyFourSeconds)
{
    auto scene = makeScene();
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        // Each seed draws its own interval, 40 draws in all.
        platform::Random::seed(seed);
        // With false, a new interval is drawn and the idle start time is restarted.
        scene->resetIdleAnimationTimer(false);
        EXPECT_GE(scene->idleNextInterval(), 10);
        EXPECT_LE(scene->idleNextInterval(), 24);
        double start = scene->idleAnimTime();
        t.clock.set(start + 10);
        // Due means past the interval: with the smallest interval of 10, 10 s is not yet due.
        EXPECT_FALSE(scene->resetIdleAnimationTimer(true)) << "never due at 10 s";
        t.clock.set(start + 24.01);
        // 24.01 s exceeds the largest interval of 24.
        EXPECT_TRUE(scene->resetIdleAnimationTimer(true)) << "always due after 24 s";
        // With true the call only reports whether the interval ran out, even when it has.
        EXPECT_DOUBLE_EQ(scene->idleAnimTime(), start) << "keep leaves the interval alone";
    }
}

TEST_F(SceneTest, TheParrotBlinksAtEveryIdleStepAndFilesItsNailsOnlyOnceTheIntervalRanOut)
{
    // A phone layout with a single outlet, a record video button.
    bundle.writeLayout(ChirraZoltoViewController::kLayoutPhone, R"({ "outlets": [ { "name": "recordVideoButton", "class": "button", "frame": [0, 0, 60, 60] } ] })");
    // The fixture has no nails frames yet: give it some.
    {
        QDir(bundle.root()).mkpath("AnimationsZoltoLow/zolto_nails");
        // Four 32×48 yellow frames named with four zero-padded digits; for example, i = 2 gives
        // 0002.jpg.
        for (int i = 0; i < 4; ++i) {
            QImage image(32, 48, QImage::Format_RGB32);
            image.fill(Qt::yellow);
            image.save(bundle.root() + QStringLiteral("/AnimationsZoltoLow/zolto_nails/%1.jpg").arg(i, 4, 10, QChar('0')));
        }
    }
    // A fixed seed makes the drawn interval the same on every run.
    platform::Random::seed(7);
    auto scene = makeScene<ChirraZoltoViewController>(false, ChirraZoltoViewController::kLayoutPhone);
    ASSERT_NE(scene->animZoltoNails(), nullptr);
    ASSERT_EQ(scene->animZoltoNails()->images().size(), 4);
    EXPECT_EQ(scene->currAnimation(), scene->animBlink()) << "resuming blinks";
    // The parrot's interval lies between 5 and 10 s, shorter than the base 10 to 24.
    int interval = scene->idleNextInterval();
    EXPECT_GE(interval, 5);
    EXPECT_LE(interval, 10);
    double start = scene->idleAnimTime();

    double firstNails = -1;
    int blinks = 0;
    double lastBlinkStart = scene->animBlink()->animationStartTime();
    // At most 400 steps of 0.1 s, 40 s in all, stopping at the first nails frame.
    for (int step = 0; step < 400 && firstNails < 0; ++step) {
        t.loop.advance(0.1);
        // A changed blink start time counts as one more blink.
        if (scene->animBlink()->animationStartTime() != lastBlinkStart) {
            lastBlinkStart = scene->animBlink()->animationStartTime();
            ++blinks;
        }
        if (scene->currAnimation() == scene->animZoltoNails())
            firstNails = scene->animZoltoNails()->animationStartTime();
    }
    ASSERT_GT(firstNails, 0) << "the nails come within 40 s";
    // The nails start only after the start time plus the interval drawn above.
    EXPECT_GT(firstNails - start, interval) << "not before the idle interval ran out";
    EXPECT_GE(blinks, 1) << "blinking fills the idle steps before that";
}

TEST_F(SceneTest, ACancelledHoldEndsForTheCharacterToo)
{
    // keepTouches is on, so the record stays after the hold check.
    auto scene = makeScene(true);
    TouchPoint finger { 4, { 150, 150 }, scene->myAnimatedView() };
    scene->touchesBegan({ finger });
    // 0.25 s passes the 0.2 s check, which delivers the hold once.
    t.loop.advance(0.25);
    ASSERT_EQ(scene->taps.size(), 1u);
    // The cancel delivers a second time, as an end, and removes the record.
    scene->touchesCancelled({ finger });
    ASSERT_EQ(scene->taps.size(), 2u) << "the held touch gets its end";
    EXPECT_TRUE(scene->taps[1].autoTouchUp);
    EXPECT_TRUE(scene->taps[1].touchUp);
    EXPECT_TRUE(scene->touchesArray().empty());

    // A touch cancelled before the hold was decided was never the character's.
    TouchPoint quick { 5, { 150, 150 }, scene->myAnimatedView() };
    scene->touchesBegan({ quick });
    scene->touchesCancelled({ quick });
    // Half a second later the cancelled touch has still delivered nothing.
    t.loop.advance(0.5);
    EXPECT_EQ(scene->taps.size(), 2u);
}

TEST_F(SceneTest, PlaybackStartReportedFromAnotherThreadIsHandledOnTheMainThread)
{
    auto scene = makeScene();
    SoundAnimation* idle = scene->idle;
    scene->playAnimation(idle);
    ASSERT_EQ(scene->currAnimation(), idle);
    idle->setWaitingForSoundSync(true);
    // Posted from a separate thread with a start date of 12.5.
    std::thread audio([] {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(AQPlayer::kPlaybackQueueStartedNotification), nullptr,
            { { QString::fromLatin1(AQPlayer::kDateKey), 12.5 } });
    });
    // Joined first, so the post has returned before anything is checked.
    audio.join();
    EXPECT_TRUE(idle->waitingForSoundSync()) << "nothing touched the animation on the audio thread";
    // Running the loop's posted calls delivers the handling on the main thread.
    t.loop.runPosted();
    EXPECT_FALSE(idle->waitingForSoundSync()) << "the sound sync arrived on the main thread";
}

TEST_F(SceneTest, SoundAnimationsKeepListeningAndTalkingOut)
{
    auto scene = makeScene();
    t.loop.advance(0.5);
    // An animation with a sound entry that plays nothing still counts as one with sounds.
    auto noisy = SoundAnimation::animationWithFolder("zolto_blink", SoundList { SoundEntry {} });
    noisy->setRepeatCount(0);
    // The animation is made here rather than by the scene, so its delegate is set by hand.
    noisy->setDelegate(scene.get());
    scene->playAnimation(noisy.get());
    ASSERT_EQ(scene->currAnimation(), noisy.get());
    EXPECT_FALSE(scene->shouldListenFlag()) << "listening pauses during a sound animation";
    EXPECT_TRUE(scene->audioController()->recorder().listeningPaused());

    auto* voice = &scene->audioController()->recorder().soundProcessing();
    voice->ClearBuffer(); // nothing pending before the requests
    // While it plays, listening and talking are both refused.
    EXPECT_FALSE(scene->canPlayAnimation(scene->listeningAnim()));
    EXPECT_FALSE(scene->canPlayAnimation(scene->talkAnimation()));
    // Refusing them also asks the voice buffer to clear.
    EXPECT_TRUE(voice->clearRequested()) << "the pending utterance is dropped";
    EXPECT_TRUE(scene->canPlayAnimation(scene->idle)) << "other animations may still interrupt";

    noisy->setCanListen(true);
    EXPECT_TRUE(scene->canPlayAnimation(scene->listeningAnim())) << "unless it may be listened to";
    // Locals are destroyed in reverse order, so noisy goes before scene. Pausing first leaves the
    // scene with no current animation, as the pause test checks.
    scene->pauseAnimations();
}

TEST_F(SceneTest, AnEndedAnimationGetsOneIdleStepAndAReplacedOneNone)
{
    auto scene = makeScene();
    t.loop.advance(0.5);
    scene->playAnimation(scene->idle);
    int before = scene->randomCalls;
    // The run of idle's frames at 0.1 s each, plus 0.05 s of margin.
    t.loop.advance(FixtureBundle::kBlinkFrames * 0.1 + 0.05);
    EXPECT_TRUE(scene->idle->animationPaused()) << "finished";
    t.loop.advance(1.0);
    EXPECT_EQ(scene->randomCalls, before + 1) << "one idle step 1 s after the end";

    // An animation replaced before it ends causes no idle step of its own.
    scene->playAnimation(scene->idle);
    // Idle is replaced at once, before it can end.
    scene->playAnimation(scene->listeningAnim());
    before = scene->randomCalls;
    // Two seconds bring no idle step.
    t.loop.advance(2.0);
    EXPECT_EQ(scene->randomCalls, before);
}

TEST_F(SceneTest, AMicrophoneThatAppearsLaterStartsListeningAndOneThatGoesStopsIt)
{
    // The override is set before the scene is built, so the scene starts without a microphone.
    platform::AudioSession::shared().setInputAvailableOverride(false);
    auto scene = makeScene();
    EXPECT_EQ(scene->lastAlertMessage(), ChirrixViewController::kNoMicrophoneMessage);
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());

    // Turning input on or off starts or stops the recorder at once, with no time advanced.
    platform::AudioSession::shared().setInputAvailableOverride(true);
    EXPECT_TRUE(scene->audioController()->recorder().IsRunning());
    platform::AudioSession::shared().setInputAvailableOverride(false);
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());

    // While paused nothing starts.
    scene->pauseAnimations();
    platform::AudioSession::shared().setInputAvailableOverride(true);
    EXPECT_FALSE(scene->audioController()->recorder().IsRunning());
}

TEST_F(SceneTest, ATapThroughTheScaledWindowReachesTheCharacterInScenePoints)
{
    auto scene = makeScene();
    platform::ScaledWindow window(QSize(320, 480));
    window.resize(160, 240); // half size: window pixels are not scene points
    window.setRootView(scene->view());
    window.show();
    // The zone's centre, in scene points.
    QPointF zonePoint = TestCharacter::kZone.center();
    // Mapped to window pixels, which at this size are about half the scene values.
    QPoint inWindow = window.mapFromScene(zonePoint);
    // Real events on the window's viewport, which the window must turn into scene points.
    QTest::mousePress(window.viewport(), Qt::LeftButton, {}, inWindow);
    QTest::mouseRelease(window.viewport(), Qt::LeftButton, {}, inWindow);
    t.loop.advance(0.5);
    ASSERT_EQ(scene->taps.size(), 1u);
    EXPECT_TRUE(scene->taps[0].inZone);
    // At half size one window pixel spans two scene points, so rounding to a whole window pixel
    // can shift the point by about a scene point. The 2.5 tolerance leaves room for that.
    EXPECT_NEAR(scene->taps[0].point.x(), zonePoint.x(), 2.5);
    EXPECT_NEAR(scene->taps[0].point.y(), zonePoint.y(), 2.5);
    window.setRootView(new QWidget); // the window deletes the scene's view first; the scene copes
}
