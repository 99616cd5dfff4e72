/*
 * Drives SimpleAnimationViewController through DemoScreen, a subclass whose hooks record each call
 * in public counters and lists and play its three bundle animations. The fixture sends audio
 * output to a WAV file in a temporary folder, untimed, and releases the shared recording before
 * and after each test; teardown puts the device profile back to tablet. Tests act on a screen
 * through button clicks, real mouse and touch events, direct touch calls, notifications on the
 * default centre and a manually advanced loop. They then read the counters to see which hooks ran
 * and with what.
 */
#include "scene/SimpleAnimationViewController.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "scene/ChirrixViewController.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQSoundPlayer.h"

#include <memory>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPointingDevice>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// A small character on the standalone screen: the parrot's blink as its idle animation, a poke on a
// tap, a stroke while a finger drags, and two buttons that play the first two.
class DemoScreen final : public SimpleAnimationViewController {
public:
    // The three animations, built in loadCharacterAnimations and played by the buttons and touch
    // hooks.
    std::shared_ptr<SoundAnimation> blink;
    std::shared_ptr<SoundAnimation> poke;
    std::shared_ptr<SoundAnimation> swipe;
    // QPointer fields turn null if Qt deletes the buttons along with the view.
    QPointer<QPushButton> blinkButton;
    QPointer<QPushButton> pokeButton;
    // Points handed to the tap hook, in order.
    std::vector<QPointF> taps;
    int moves = 0;
    int movedEnds = 0;
    int finishes = 0;
    // One entry per idle step, true when the idle interval had run out.
    std::vector<bool> randomCalls;
    int pauses = 0;
    int resumes = 0;
    int terminations = 0;

protected:
    void loadCharacterAnimations() override
    {
        // The first .wav in the sounds folder gives the poke its sound; with none, the poke gets
        // an empty entry. baseName drops the folder and extension, so sounds/hi.wav gives hi.
        const QStringList sounds = platform::Bundle::filesInFolder(SoundAnimation::kSoundsFolder, ".wav");
        const SoundEntry sound = sounds.isEmpty() ? SoundEntry {} : SoundEntry { QFileInfo(sounds.first()).baseName() };
        blink = SoundAnimation::animationWithFolder("zolto_blink", SoundEntry {});
        poke = SoundAnimation::animationWithFolder("zolto_poke_head", sound);
        swipe = SoundAnimation::animationWithFolder("zolto_swipe", SoundEntry {});
        // Replaces the screen's animation list with these three.
        animations() = { blink, poke, swipe };
    }
    void setStartImage() override
    {
        // The first talk frame becomes the start picture; with no frames, the path is left as it
        // was.
        const QStringList talk = SoundAnimation::getImagesFromFolder("zolto_talk", "jpg");
        if (!talk.isEmpty())
            SoundAnimation::setAnimationStartImagePath(talk.first());
    }
    void initCharacterViews() override
    {
        // Controls of this character, above its view.
        blinkButton = new QPushButton("Blink", view());
        pokeButton = new QPushButton("Poke", view());
        // A centred pair 70 px above the bottom. On a 320×480 view the blink button sits at x 30
        // and the poke at x 170, both at y 410.
        const int w = view()->width();
        blinkButton->setGeometry(w / 2 - 130, view()->height() - 70, 120, 44);
        pokeButton->setGeometry(w / 2 + 10, view()->height() - 70, 120, 44);
        QObject::connect(blinkButton, &QPushButton::clicked, [this] { playAnimation(blink); });
        QObject::connect(pokeButton, &QPushButton::clicked, [this] { playAnimation(poke); });
    }
    // For example, the blink is refused while the poke plays and allowed once the poke has paused
    // or nothing plays. Every other animation is always allowed.
    bool canPlayCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) override
    {
        // The idle blink never cuts into another animation.
        return animation != blink || !currAnimation() || currAnimation()->animationPaused();
    }
    std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) override
    {
        // Plays the requested animation unchanged.
        return animation;
    }
    // Counts each finish and always returns true.
    bool characterAnimationDidFinish(SoundAnimation*) override
    {
        ++finishes;
        return true;
    }
    void playCharacterRandomAnimation(bool idleIntervalPassed) override
    {
        // Every idle step is recorded, but only one whose interval ran out plays the blink.
        randomCalls.push_back(idleIntervalPassed);
        if (idleIntervalPassed)
            playAnimation(blink);
    }
    bool shouldResetIdleAnimationTimer(const std::shared_ptr<SoundAnimation>& animation) override
    {
        // Every animation except the blink restarts the idle timer; the first test checks that
        // clicking blink leaves idleAnimTime as it was.
        return animation != blink;
    }
    void pauseCharacterAnimations() override { ++pauses; }
    void resumeCharacterAnimations() override { ++resumes; }
    void processCharacterTouchWithPoint(QPointF point) override
    {
        // Each tap plays the poke.
        taps.push_back(point);
        playAnimation(poke);
    }
    void touchesInCharacterMoved(const TouchPoint&, const TouchSPtr& touchS, QPointF point) override
    {
        ++moves;
        // Each counted move plays the stroke bound to this touch record.
        playAnimtionWithTouchS(swipe, touchS, point);
    }
    void touchesInCharacterEndedAfterMoved(const TouchPoint&, const TouchSPtr&, QPointF) override { ++movedEnds; }
    void applicationWillTerminate() override { ++terminations; }
};

class SimpleAnimationScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The output file lives in the temporary folder, which QTemporaryDir removes with the
        // fixture.
        m_out = QDir(m_dir.path()).filePath("out.wav");
        platform::AudioSession::resetShared();
        // ASSERT in SetUp stops the test if the backend rejects the string.
        ASSERT_TRUE(platform::AudioBackend::configure("file:pace=untimed,out=" + m_out));
        // Dropped so that no recording from an earlier test carries over.
        AnimRecording::releaseSharedRecording();
    }
    void TearDown() override
    {
        // Tests set the phone profile themselves; tablet is put back afterwards.
        platform::Device::setProfile(platform::DeviceProfile::Tablet);
        platform::AudioSession::resetShared();
        // The backend string no longer names this test's output file.
        platform::AudioBackend::configure("file:pace=untimed");
        AnimRecording::releaseSharedRecording();
    }
    // Moves time on in 0.1 s steps until done holds or seconds pass.
    bool advanceUntil(const std::function<bool()>& done, double seconds)
    {
        // The condition is checked before each 0.1 s step and once after the last, so 10 s gives
        // about 100 steps.
        for (double t = 0; t < seconds; t += 0.1) {
            if (done())
                return true;
            m_time.loop.advance(0.1);
        }
        return done();
    }
    static bool playing(const std::shared_ptr<SoundAnimation>& animation)
    {
        // Playing means present and not paused.
        return animation && !animation->animationPaused();
    }
    TouchPoint finger(DemoScreen& screen, int id, QPointF at)
    {
        // A touch on the character view, with the given id and point.
        return TouchPoint { id, at, screen.myAnimatedView() };
    }
    void saveShots(QWidget* view, const QString& name)
    {
        // Shots go to a test-output folder beside the bundle folder.
        const QString outDir = QStringLiteral(ZOLTO_BUNDLE_DIR "/../test-output");
        QDir().mkpath(outDir);
        for (double scale : { 1.0, 0.5, 2.0 }) {
            // Rendered at 1, 0.5 and 2 times onto black. The scale enters the name in its shortest
            // form: 0.5 gives simple-animation-screen-phone-x0.5.png, and 1.0 gives -x1.
            QImage shot(view->size() * scale, QImage::Format_ARGB32_Premultiplied);
            shot.fill(Qt::black);
            QPainter painter(&shot);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(scale, scale);
            view->render(&painter);
            painter.end();
            EXPECT_TRUE(shot.save(QStringLiteral("%1/%2-x%3.png").arg(outDir, name).arg(scale)));
        }
    }

    TempHome m_home;
    ManualTime m_time;
    QTemporaryDir m_dir;
    QString m_out;
};

}

TEST_F(SimpleAnimationScreenTest, PlaysBundleAnimationsWithItsControlsOnPhoneAndTablet)
{
    struct Profile {
        platform::DeviceProfile profile;
        const char* name;
        QSize size;
    };
    // Each profile builds its own screen: the phone view is 320×480 and the tablet view is
    // 768×1024.
    for (Profile p : { Profile { platform::DeviceProfile::Phone, "phone", QSize(320, 480) },
             Profile { platform::DeviceProfile::Tablet, "tablet", QSize(768, 1024) } }) {
        SCOPED_TRACE(p.name);
        platform::Device::setProfile(p.profile);
        DemoScreen screen;
        QWidget* view = screen.view();
        ASSERT_NE(screen.myAnimatedView(), nullptr);
        EXPECT_EQ(view->size(), p.size);
        EXPECT_EQ(screen.myAnimatedView()->geometry(), QRect(QPoint(0, 0), p.size));
        EXPECT_EQ(screen.myAnimatedView()->contentMode(), platform::ImageView::ContentMode::ScaleAspectFit);
        EXPECT_FALSE(screen.didViewUnload());
        EXPECT_EQ(screen.backgroundImage(), nullptr) << "the start picture goes once the views are built";
        ASSERT_FALSE(screen.poke->images().isEmpty()) << "the bundle has the parrot's frames";
        EXPECT_FALSE(screen.myAnimatedView()->image().isNull()) << "the idle picture";
        ASSERT_NE(screen.audioController(), nullptr);
        for (const auto& animation : screen.animations())
            EXPECT_EQ(animation->delegate(), &screen);
        view->show();
        // Waits until the window system has shown the view.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        // Building the views resumed the screen twice; too soon for an idle animation either time.
        EXPECT_EQ(screen.randomCalls, (std::vector<bool> { false, false }));
        screen.randomCalls.clear();

        // The poke button plays the poke with its sound.
        QTest::mouseClick(screen.pokeButton, Qt::LeftButton);
        ASSERT_TRUE(playing(screen.poke));
        EXPECT_EQ(screen.currAnimation(), screen.poke);
        m_time.loop.advance(0.35);
        // 0.35 s in, the shown frame has the size of poke frame 3. Dividing by the device pixel
        // ratio compares the sizes in logical pixels.
        EXPECT_EQ(screen.myAnimatedView()->image().size() / screen.myAnimatedView()->image().devicePixelRatio(),
            QImage(screen.poke->images()[3]).size());
        saveShots(view, QStringLiteral("simple-animation-screen-%1").arg(p.name));

        // At its end the idle picture comes back, the sound stops and the idle loop is due 2 s later.
        ASSERT_TRUE(advanceUntil([&] { return screen.poke->animationPaused(); }, 10));
        // One more step so that the finish is handled.
        m_time.loop.advance(0.1);
        EXPECT_EQ(screen.finishes, 1);
        EXPECT_FALSE(screen.audioController()->isPlaying());
        EXPECT_TRUE(screen.isAppLoopScheduled());
        // After the random animation delay the loop ran once, with the interval not yet passed.
        m_time.loop.advance(SimpleAnimationViewController::kRandomAnimationDelay);
        EXPECT_EQ(screen.randomCalls, std::vector<bool> { false }) << "too soon for an idle animation";

        // The blink button plays the idle animation, which leaves the idle timer alone.
        const double idleSince = screen.idleAnimTime();
        QTest::mouseClick(screen.blinkButton, Qt::LeftButton);
        EXPECT_TRUE(playing(screen.blink));
        EXPECT_EQ(screen.idleAnimTime(), idleSince);
        ASSERT_TRUE(advanceUntil([&] { return screen.blink->animationPaused(); }, 10));

        // Long enough without anything: the next loop plays an idle animation.
        m_time.loop.advance(30);
        // After 30 s idle, calling appLoop directly reports the interval as passed and plays the
        // blink.
        screen.appLoop();
        EXPECT_EQ(screen.randomCalls.back(), true);
        EXPECT_TRUE(playing(screen.blink));
        // Hidden before the next profile's screen is built.
        view->hide();
    }
    // The poke's sound went out through the screen's own player.
    platform::AudioBackend::configure("file:pace=untimed");
    // A PCM WAV header takes 44 bytes, so a larger file holds samples.
    EXPECT_TRUE(QFileInfo(m_out).size() > 44) << "samples were written";
}

TEST_F(SimpleAnimationScreenTest, TapsAndDragsOnTheCharacterBecomeTheCharactersTouches)
{
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    DemoScreen screen;
    QWidget* view = screen.view();

    // A real click on the character view: a tap where it lifted.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(150, 200));
    ASSERT_EQ(screen.taps.size(), 1u);
    // The tap point is the lift point, in the view's coordinates.
    EXPECT_EQ(screen.taps[0], QPointF(150, 200));
    EXPECT_TRUE(playing(screen.poke));
    EXPECT_TRUE(screen.touchesArray().empty());

    // A move counts only from 0.1 s after the touch-down and past a squared distance of 25.
    struct Step {
        double wait;
        QPointF to;
        bool moved;
    };
    const QPointF start(100, 100);
    screen.touchesBegan({ finger(screen, 1, start) });
    // Worked steps: at 0.05 s, (120,100) is 400 squared but too early. At 0.11 s, (103,104) is
    // 9+16 = 25, not past the threshold. Straight after, (105,101) is 25+1 = 26, a move.
    for (Step s : { Step { 0.05, { 120, 100 }, false }, Step { 0.06, { 103, 104 }, false },
             Step { 0.0, { 105, 101 }, true } }) {
        m_time.loop.advance(s.wait);
        screen.touchesMoved({ finger(screen, 1, s.to) });
        EXPECT_EQ(screen.getTouchByUITouch(1)->didMove(), s.moved) << s.to.x() << "," << s.to.y();
    }
    EXPECT_EQ(screen.moves, 1);
    // The first counted move plays the stroke; the next one only moves the record's start.
    EXPECT_TRUE(playing(screen.swipe));
    EXPECT_TRUE(screen.getTouchByUITouch(1)->resetStartPositionOnMove());
    screen.touchesMoved({ finger(screen, 1, { 140, 140 }) });
    // The first move set the flag; the next move makes this point the new start and clears the
    // flag.
    EXPECT_EQ(screen.getTouchByUITouch(1)->startPoint(), QPointF(140, 140));
    EXPECT_FALSE(screen.getTouchByUITouch(1)->resetStartPositionOnMove());
    screen.touchesEnded({ finger(screen, 1, { 140, 140 }) });
    EXPECT_EQ(screen.movedEnds, 1);
    EXPECT_EQ(screen.taps.size(), 1u) << "a stroke is no tap";
    EXPECT_TRUE(screen.touchesArray().empty());

    // Fingers on a touch screen: a second finger taps while the first strokes.
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // The touch device is owned here and outlives every event sent through it.
    std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* touchScreen = device.get();
    QTest::touchEvent(view, touchScreen).press(0, QPoint(60, 300));
    m_time.loop.advance(0.2);
    // After 0.2 s, finger 0 moves 30 px, 900 squared, and finger 1 comes down in the same event.
    QTest::touchEvent(view, touchScreen).move(0, QPoint(90, 300)).press(1, QPoint(200, 250));
    EXPECT_EQ(screen.moves, 3);
    EXPECT_EQ(screen.touchesArray().size(), 2u);
    // Lifting finger 1 alone makes a tap at its own point while finger 0 stays down.
    QTest::touchEvent(view, touchScreen).stationary(0).release(1, QPoint(200, 250));
    ASSERT_EQ(screen.taps.size(), 2u);
    EXPECT_EQ(screen.taps[1], QPointF(200, 250));
    // Lifting the moved finger ends its stroke.
    QTest::touchEvent(view, touchScreen).release(0, QPoint(90, 300));
    EXPECT_EQ(screen.movedEnds, 2);
    EXPECT_TRUE(screen.touchesArray().empty());

    // Touches off the character view are followed but never reach the character; a cancel drops them.
    screen.touchesBegan({ TouchPoint { 2, { 10, 10 }, view } });
    screen.touchesEnded({ TouchPoint { 2, { 10, 10 }, view } });
    screen.touchesBegan({ finger(screen, 3, { 50, 50 }) });
    screen.touchesCancelled({ finger(screen, 3, { 50, 50 }) });
    EXPECT_EQ(screen.taps.size(), 2u);
    EXPECT_TRUE(screen.touchesArray().empty());
}

TEST_F(SimpleAnimationScreenTest, PausesWithTheApplicationAndFollowsTheSoundStart)
{
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    DemoScreen screen;
    screen.view();
    auto& center = platform::NotificationCenter::defaultCenter();

    // The sound's start report moves a waiting animation's clock to it.
    screen.poke->setWaitForSoundSync(true);
    screen.playAnimation(screen.poke);
    ASSERT_TRUE(screen.poke->waitingForSoundSync());
    // Start date 123.0, posted on this thread.
    center.post(QString::fromLatin1(AQPlayer::kPlaybackQueueStartedNotification), nullptr,
        { { QString::fromLatin1(AQPlayer::kDateKey), 123.0 } });
    EXPECT_FALSE(screen.poke->waitingForSoundSync());
    // The waiting animation's start time becomes the reported date.
    EXPECT_DOUBLE_EQ(screen.poke->animationStartTime(), 123.0);

    struct Case {
        const char* name;
        bool pausedBefore;
        bool resumeWhileInactive;
        bool pausedAfter;
    };
    // A screen paused before the application went inactive stays paused when it comes back, unless
    // it was asked to resume meanwhile.
    for (Case c : { Case { "playing", false, false, false }, Case { "already paused", true, false, true },
             Case { "resumed while inactive", true, true, false } }) {
        // The cases run one after another on the same screen, each first setting its own paused
        // state.
        SCOPED_TRACE(c.name);
        if (c.pausedBefore)
            screen.pauseAnimations();
        else
            screen.resumeAnimations();
        const int pauses = screen.pauses;
        // Going inactive always pauses, calls the pause hook once and notes the state from before.
        center.post(ChirrixViewController::kApplicationWillResignActiveNotification);
        EXPECT_TRUE(screen.didAppResignActive());
        EXPECT_TRUE(screen.animationsPaused());
        EXPECT_EQ(screen.currAnimation(), nullptr);
        EXPECT_EQ(screen.pauses, pauses + 1);
        EXPECT_EQ(screen.animationsPausedBeforeSleep(), c.pausedBefore);
        if (c.resumeWhileInactive) {
            screen.resumeAnimations();
            EXPECT_TRUE(screen.animationsPaused()) << "nothing wakes while inactive";
        }
        // Becoming active restores the noted state, unless a resume came in between.
        center.post(ChirrixViewController::kApplicationDidBecomeActiveNotification);
        EXPECT_FALSE(screen.didAppResignActive());
        EXPECT_EQ(screen.animationsPaused(), c.pausedAfter);
    }
    screen.resumeAnimations();
    // Termination pauses, calls the hook once and leaves no app loop scheduled.
    center.post(ChirrixViewController::kApplicationWillTerminateNotification);
    EXPECT_TRUE(screen.animationsPaused());
    EXPECT_EQ(screen.terminations, 1);
    EXPECT_FALSE(screen.isAppLoopScheduled());
    EXPECT_TRUE(screen.isViewVisibleForRewards() == false);
    // Appearing makes the view visible for rewards; the disappearing flag holds only between the
    // will and did calls.
    screen.viewDidAppear();
    EXPECT_TRUE(screen.isViewVisibleForRewards());
    screen.viewWillDisappear();
    EXPECT_TRUE(screen.isDisappearing());
    screen.viewDidDisappear();
    EXPECT_FALSE(screen.isViewControllerVisible());
    EXPECT_FALSE(screen.isDisappearing());
}

TEST_F(SimpleAnimationScreenTest, IdleIntervalsAndRebuildingTheViews)
{
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    DemoScreen screen;
    screen.view();
    for (int round = 0; round < 20; ++round) {
        // Each round starts a second later than the last, so each round's start time differs.
        m_time.clock.advance(1.0);
        screen.resetIdleAnimationTimer(false);
        const int interval = screen.idleNextInterval();
        ASSERT_GE(interval, 10);
        ASSERT_LE(interval, 24);
        // 0.01 s short of the interval it is not due; 0.02 s more puts it 0.01 s past, and it is
        // due.
        m_time.clock.advance(interval - 0.01);
        EXPECT_FALSE(screen.resetIdleAnimationTimer(true));
        m_time.clock.advance(0.02);
        EXPECT_TRUE(screen.resetIdleAnimationTimer(true));
    }

    // Unloaded views are built again, paused first since they were built once already.
    screen.viewDidUnload();
    EXPECT_TRUE(screen.didViewUnload());
    EXPECT_EQ(screen.myAnimatedView(), nullptr);
    const int pauses = screen.pauses;
    // The pause hook runs exactly once more, and the screen is running afterwards.
    screen.viewDidLoad();
    EXPECT_NE(screen.myAnimatedView(), nullptr);
    EXPECT_FALSE(screen.didViewUnload());
    EXPECT_EQ(screen.pauses, pauses + 1);
    EXPECT_FALSE(screen.animationsPaused());
}
