// The parrot's interaction rules with the real layout and frames: what each zone and button plays,
// which running animation refuses which request, holds, drags and the follow-ups.
#include "ParrotFixture.h"

#include "animation/InfiniteRepeatedAnimation.h"
#include "animation/PettingAnimation.h"
#include "platform/audio/AudioFile.h"
#include "platform/core/UserDefaults.h"
#include "scene/zolto/BlenderSwitchAnimation.h"
#include "voice/AQPlayer.h"
#include "voice/AQPlayerFile.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

using namespace zolto;
using zolto::test::ParrotTest;

namespace {

using Z = ChirraZoltoViewController;

// Sends a synthetic mouse event straight to a widget, bypassing the window system, so the press
// and release reach the button in the same call. The position is in widget coordinates, and the
// global position is derived from it with mapToGlobal.
void mouse(QWidget* target, QEvent::Type type, QPointF at)
{
    // A release reports that no buttons are held, while a press or move reports the left button
    // held. The button that changed is always the left one.
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}

// Checks that a tap on each hidden zone starts that zone's animation. Each case pairs a zone
// outlet with a predicate over the scene and a trace label. The body case also requires
// stopLooping, so a short tap plays one poke and does not loop. The foot cases require exactly one
// bullet view, which works because the bullets are cleared before every tap. The throw-sink case
// accepts any entry of the picks array or the cloth, since more than one of these can answer the
// tap.
TEST_F(ParrotTest, EveryZoneTapPlaysItsAnimation)
{
    makeScene();
    struct Case {
        QString zone;
        std::function<bool(Z&)> played;
        const char* what;
    };
    const Case cases[] = {
        { Z::kBtnZoltoHead, [](Z& p) { return p.currAnimation() == p.animZoltoPokeHead(); }, "the head poke" },
        { Z::kBtnZoltoBody, [](Z& p) { return p.currAnimation() == p.animZoltoPokeBody() && p.animZoltoPokeBody()->stopLooping(); },
            "one body poke" },
        { Z::kBtnZoltoLeftFoot,
            [](Z& p) { return p.currAnimation() == p.animZoltoPokeLeftFoot() && p.bulletAnimatedViews().size() == 1; },
            "the left foot poke with a foot effect" },
        { Z::kBtnZoltoRightFoot,
            [](Z& p) { return p.currAnimation() == p.animZoltoPokeRightFoot() && p.bulletAnimatedViews().size() == 1; },
            "the right foot poke with a foot effect" },
        { Z::kBtnZoltoBlenderSwitch,
            [](Z& p) { return p.currAnimation() == p.animZoltoBlenderStart() && !p.animZoltoBlenderStart()->switchOff(); },
            "the blender switch, switching on" },
        { Z::kBtnZoltoThrowSink,
            [](Z& p) {
                // Bound by reference so the iterators used in the find come from one and the same
                // container.
                auto& picks = p.animZoltoPicksArray();
                return std::find(picks.begin(), picks.end(), p.currAnimation()) != picks.end()
                    || p.currAnimation() == p.animZoltoPicksCloth();
            },
            "a pick or the cloth" },
    };
    // Each case starts from a quiet scene, so an animation left running by the previous case
    // cannot refuse the tap.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settle();
        // Clears the effect views so the foot cases' count of exactly one bullet counts only the
        // effect made by this tap.
        parrot().removeBulletes(true);
        tap(centreOf(c.zone));
        EXPECT_TRUE(c.played(parrot()));
        EXPECT_FALSE(parrot().currAnimation()->animationPaused());
        // The root-sound check applies only when the animation has sounds, its first sound starts
        // at frame 0, and the first sound id is nonzero. Without all three, no sound is expected
        // yet right after the tap.
        if (parrot().currAnimation()->soundFilenames().size() > 0 && parrot().currAnimation()->soundFrameStart() == 0
            && parrot().currAnimation()->soundIDs().front()) {
            EXPECT_NE(parrot().rootSoundFile(), nullptr) << "the sound of frame 0 is the root sound in the mix";
        }
        // Lets this case's animation run out so it cannot block the next zone.
        settle();
    }

    // The loudness zone does nothing while the blender is off; outside the zones nothing happens.
    for (QPointF p : { centreOf(Z::kBtnZoltoBlenderLoudness), QPointF(300, 100) }) {
        settle();
        SoundAnimation* before = parrot().currAnimation();
        tap(p);
        EXPECT_EQ(parrot().currAnimation(), before);
        // After settle the current animation is either null or paused, and an ignored tap must not
        // change that.
        EXPECT_TRUE(!before || before->animationPaused());
    }
}

// Checks that zone hit-testing is half-open. The top-left corner is inside, a point half a point
// short of the bottom-right corner is inside, and points on the right or bottom edge are outside.
// Whether the tap landed on the head is read from a change in the head poke's animationStartTime
// rather than from the current animation.
TEST_F(ParrotTest, ZoneEdgesLeftAndTopInRightAndBottomOut)
{
    makeScene();
    QRectF head = QRectF(parrot().button(Z::kBtnZoltoHead)->geometry());
    struct Case {
        QPointF point;
        bool head;
    } cases[] = {
        { head.topLeft(), true },
        { QPointF(head.right() - 0.5, head.bottom() - 0.5), true },
        { QPointF(head.right(), head.center().y()), false },
        { QPointF(head.center().x(), head.bottom()), false },
    };
    for (const Case& c : cases) {
        settle();
        SoundAnimation* headPoke = parrot().animZoltoPokeHead();
        double before = headPoke->animationStartTime();
        tap(c.point);
        // The start time changes only when the tap started the head poke. The tapped point is
        // printed on failure so the failing edge can be identified.
        EXPECT_EQ(headPoke->animationStartTime() != before, c.head) << c.point.x() << "," << c.point.y();
    }
}

// Table-driven check of canPlayAnimation. Each case puts a running animation at a frame, asks
// whether a request may start, and checks whether the refusal is kept as a pending break. The
// frame numbers mark the edges of each animation's window: for example, sprays refuse at frames 11
// and 25 but allow at 10 and 26.
TEST_F(ParrotTest, BlockingWindows)
{
    makeScene();
    settle();
    Z& p = parrot();
    // Uses indices 0 and 3, so the picks array must hold at least four picks.
    SoundAnimation* pick = p.animZoltoPicksArray()[0];
    SoundAnimation* otherPick = p.animZoltoPicksArray()[3];
    SoundAnimation* cloth = p.animZoltoPicksCloth();
    // clothLast is the index size - 2. With 20 cloth images it is 18, so in the two cloth cases
    // frame 17 refuses a pick and keeps it pending, while frame 18 allows it.
    int clothLast = int(cloth->images().size()) - 2;
    struct Case {
        SoundAnimation* current;
        int frame;
        SoundAnimation* request;
        bool allowed;
        bool pending;
        const char* what;
    };
    const Case cases[] = {
        { p.animZoltoSprays(), 10, p.animZoltoPokeHead(), true, false, "sprays before their loop" },
        { p.animZoltoSprays(), 11, p.animZoltoPokeHead(), false, false, "sprays from frame 11" },
        { p.animZoltoSprays(), 25, pick, false, false, "sprays to frame 25" },
        { p.animZoltoSprays(), 26, p.animZoltoPokeHead(), true, false, "sprays after frame 25" },
        { p.animZoltoMissMiddle(), 3, p.animZoltoPokeHead(), false, false, "a miss before frame 4" },
        { p.animZoltoMissLeft(), 3, p.animZoltoMissRight(), false, false, "a miss before frame 4, even for a miss" },
        { p.animZoltoMissTableLeft(), 4, p.animZoltoPokeHead(), true, false, "a miss from frame 4" },
        { p.animZoltoMissSink(), 0, p.animZoltoPokeHead(), true, false, "the sink miss has no window" },
        { p.animZoltoMissWallRight(), 0, p.animZoltoPokeHead(), true, false, "the wall miss has no window" },
        { p.animZoltoTomatoHit(), 23, p.animZoltoPokeHead(), false, false, "a hit to frame 23" },
        { p.animZoltoTomatoHit(), 23, p.animZoltoTomatoHitRepeated(), true, false, "a hit gives way to a hit" },
        { p.animZoltoTomatoHit(), 24, p.animZoltoPokeHead(), true, false, "a hit after frame 23" },
        { p.animZoltoTomatoHitRepeated(), 20, p.animZoltoPokeBody(), false, false, "a repeated hit to frame 20" },
        { p.animZoltoTomatoHitRepeated(), 20, p.animZoltoTomatoHit(), true, false, "a repeated hit gives way to a hit" },
        { p.animZoltoTomatoHitRepeated(), 21, p.animZoltoPokeBody(), true, false, "a repeated hit after frame 20" },
        { pick, 15, otherPick, false, true, "a pick to frame 15 refuses a pick and keeps it" },
        { pick, 15, cloth, false, true, "a pick to frame 15 refuses the cloth and keeps it" },
        { pick, 16, otherPick, true, false, "a pick from frame 16" },
        { cloth, clothLast - 1, pick, false, true, "the cloth before its third-last frame" },
        { cloth, clothLast, pick, true, false, "the cloth from its third-last frame" },
        { pick, 9, p.animZoltoPokeHead(), false, false, "a pick refuses the head before frame 10" },
        { pick, 10, p.animZoltoPokeHead(), true, false, "a pick gives way to the head from frame 10" },
        { pick, 3, p.animZoltoPokeBody(), true, false, "a pick gives way to anything else" },
        { p.animZoltoPokeHead(), 1, pick, true, false, "other animations give way" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // playAt pauses whatever is current, starts the case's animation and then sets its frame,
        // so canPlayAnimation sees exactly that animation at that frame.
        playAt(c.current, c.frame);
        // Every case must start with no pending break, so the flag checked two lines later was set
        // only by this case's own request.
        ASSERT_FALSE(p.pendingBreakAnimation());
        EXPECT_EQ(p.canPlayAnimation(c.request), c.allowed);
        EXPECT_EQ(p.pendingBreakAnimation(), c.pending);
    }
    // Anything may start once the current animation has ended.
    playAt(p.animZoltoSprays(), 12);
    p.animZoltoSprays()->setAnimationPaused(true);
    EXPECT_TRUE(p.canPlayAnimation(p.animZoltoPokeHead()));
}

// Checks three ways a body touch can go: a short tap that plays one poke, a hold that loops the
// poke until the lift, and a hold that the platform cancels.
TEST_F(ParrotTest, HoldingTheBodyLoopsThePokeUntilTheFingerLifts)
{
    makeScene();
    InfiniteRepeatedAnimation* body = parrot().animZoltoPokeBody();
    QPointF at = centreOf(Z::kBtnZoltoBody);

    // A quick tap: one poke, played through to its end.
    settle();
    // The tap's default hold of 0.05 s is shorter than the hold decision, so the poke is started
    // with looping already stopped.
    tap(at);
    EXPECT_TRUE(running(body));
    EXPECT_TRUE(body->stopLooping());
    // The time limit allows one frame per 0.1 s plus a 0.3 s margin. For 12 images that is 1.5 s.
    EXPECT_TRUE(advanceUntil([&] { return body->animationPaused(); }, double(body->images().size()) * 0.1 + 0.3))
        << "one poke, no loop";

    // A hold: the poke starts at the hold decision and loops on frames 5 and 6.
    settle();
    touchDown(at);
    // 0.25 s is past the hold decision, which is why the poke is running with looping still on at
    // this point.
    t.loop.advance(0.25);
    EXPECT_TRUE(running(body));
    EXPECT_FALSE(body->stopLooping());
    // The extra second carries the poke into its loop before the frame bounds are checked.
    t.loop.advance(1);
    for (int i = 0; i < 20; ++i) {
        t.loop.advance(0.1);
        // The loop covers frames 5 and 6. The frame counter may read 7 right after a step, so the
        // upper bound is 7.
        EXPECT_GE(body->currentFrame(), 5);
        EXPECT_LE(body->currentFrame(), 7);
    }
    // By this point the scene has been held for 0.25 + 1 + 2 = 3.25 s.
    EXPECT_TRUE(running(body)) << "still poking after 3 s";
    touchUp(at);
    EXPECT_TRUE(body->stopLooping());
    EXPECT_TRUE(advanceUntil([&] { return body->animationPaused(); }, 2)) << "released: it runs out";

    // A hold that the platform cancels ends like a lift.
    settle();
    touchDown(at);
    t.loop.advance(0.25);
    ASSERT_TRUE(running(body));
    touchCancel(at);
    EXPECT_TRUE(body->stopLooping());
    EXPECT_TRUE(advanceUntil([&] { return body->animationPaused(); }, 2));
}

// A held head pokes once at the hold decision, and again when the finger lifts. The second poke is
// detected by a later animationStartTime.
TEST_F(ParrotTest, AHeldHeadPokesAtTheHoldAndAgainAtTheLift)
{
    makeScene();
    settle();
    QPointF at = centreOf(Z::kBtnZoltoHead);
    touchDown(at);
    t.loop.advance(0.25);
    ASSERT_TRUE(running(parrot().animZoltoPokeHead()));
    double firstStart = parrot().animZoltoPokeHead()->animationStartTime();
    t.loop.advance(0.5);
    touchUp(at);
    EXPECT_GT(parrot().animZoltoPokeHead()->animationStartTime(), firstStart) << "the lift pokes again";
}

TEST_F(ParrotTest, WithViolenceOffTheBodyIsStrokedAndTheFeetMakeNoEffect)
{
    // The setting is written before makeScene, because the scene takes it from the user defaults
    // when it is built.
    platform::UserDefaults::standard().setBool(ChirrixViewController::kViolenceEnabledKey, false);
    makeScene();
    ASSERT_FALSE(parrot().violenceEnabled());
    settle();
    tap(centreOf(Z::kBtnZoltoBody));
    // With violence off, a body tap plays the stroke and leaves the body poke paused.
    EXPECT_TRUE(running(parrot().animZoltoSwipe()));
    EXPECT_TRUE(parrot().animZoltoPokeBody()->animationPaused());
    settle();
    tap(centreOf(Z::kBtnZoltoLeftFoot));
    EXPECT_TRUE(running(parrot().animZoltoPokeLeftFoot()));
    // The foot poke still plays, but no effect sprite is made.
    EXPECT_TRUE(parrot().bulletAnimatedViews().empty());
}

// Checks two drags. The first starts on the body, turns into a stroke and keeps looping while the
// finger moves. The second starts off the parrot and does nothing.
TEST_F(ParrotTest, DraggingOverTheParrotStrokesItAndKeepsTheStrokeLooping)
{
    makeScene();
    settle();
    PettingAnimation* swipe = parrot().animZoltoSwipe();
    QPointF start = centreOf(Z::kBtnZoltoBody);
    touchDown(start);
    t.loop.advance(0.15);
    // A move of 10 points, more than the five-point threshold named in the message, turns the held
    // touch into a stroke.
    touchMove(start + QPointF(10, 0));
    ASSERT_TRUE(running(swipe)) << "a move of more than five points strokes";
    EXPECT_EQ(parrot().touchesArray().front()->touchType(), Z::kTouchTypeStroking);
    // Moving on keeps asking for one more loop: the stroke is still on after well past its length.
    double length = double(swipe->images().size()) * 0.1;
    for (double waited = 0; waited < length * 2; waited += 0.1) {
        // The x offset is waited*100 reduced below 40. At 0.5 s it is 50 - 40 = 10, so each step
        // reports a new position and counts as a move.
        touchMove(start + QPointF(waited * 100 - int(waited * 100) / 40 * 40, 0));
        t.loop.advance(0.1);
    }
    EXPECT_TRUE(running(swipe));
    touchUp(start);
    // Once the finger is up, the stroke must finish within one more run of its frames plus half a
    // second.
    EXPECT_TRUE(advanceUntil([&] { return swipe->animationPaused(); }, length + 0.5)) << "the lift lets it end";

    // A drag that starts off the parrot does nothing.
    settle();
    // Uses touch id 2, so this touch is not confused with touch 1 from the drag above.
    touchDown(QPointF(300, 100), 2);
    t.loop.advance(0.15);
    touchMove(QPointF(300, 140), 2);
    EXPECT_TRUE(swipe->animationPaused());
    touchUp(QPointF(300, 140), 2);
}

// A foot poke makes its effect on the first bullet layer and is followed by the poke end. A second
// effect gets the next layer up. While the sprays or a tomato hit hold the parrot, a foot tap does
// nothing at all.
TEST_F(ParrotTest, AFootPokeEndsWithThePokeEndAndIsNotJoinedByAnEffectDuringTheSprays)
{
    makeScene();
    settle();
    tap(centreOf(Z::kBtnZoltoRightFoot));
    ASSERT_TRUE(running(parrot().animZoltoPokeRightFoot()));
    EXPECT_EQ(parrot().bulletAnimatedViews().front()->layerIndex(), Z::kBulletFirstLayer);
    EXPECT_TRUE(advanceUntil([&] { return running(parrot().animZoltoPokeEnd()); }, 2)) << "the poke end follows";
    // A second effect while the first runs gets a layer of its own.
    tap(centreOf(Z::kBtnZoltoLeftFoot));
    auto bullets = parrot().bulletAnimatedViews();
    ASSERT_EQ(bullets.size(), 2u);
    EXPECT_EQ(bullets[1]->layerIndex(), Z::kBulletFirstLayer + 1);

    // While the sprays or a tomato hit hold the parrot, a foot tap neither pokes nor makes an effect.
    for (SoundAnimation* busy : { static_cast<SoundAnimation*>(parrot().animZoltoSprays()), parrot().animZoltoTomatoHit() }) {
        settle();
        parrot().removeBulletes(true);
        // Frame 12 is inside both animations' refusing windows from BlockingWindows: sprays refuse
        // from 11 to 25, and a tomato hit refuses up to 23.
        playAt(busy, 12);
        tap(centreOf(Z::kBtnZoltoLeftFoot));
        EXPECT_TRUE(running(busy));
        // The bullets were cleared just before, so an empty list means this tap made no effect.
        EXPECT_TRUE(parrot().bulletAnimatedViews().empty());
    }
}

// The water button is a visible widget, so it is driven with mouse events sent to it directly
// rather than with the scene's touch calls.
TEST_F(ParrotTest, TheWaterButtonLoopsTheSpraysWhileHeldAndTheirSoundStartsOnce)
{
    makeScene();
    settle();
    InfiniteRepeatedAnimation* sprays = parrot().animZoltoSprays();
    QAbstractButton* water = parrot().button(Z::kBtnZoltoWater);
    ASSERT_NE(water, nullptr);
    ASSERT_TRUE(water->isVisible());
    EXPECT_EQ(water->y(), Z::kControlsYPhone);
    QPointF inside = QRectF(water->rect()).center();

    // The press alone starts the sprays, without waiting for a release.
    mouse(water, QEvent::MouseButtonPress, inside);
    ASSERT_TRUE(running(sprays));
    // This sound is kept so that each later step can check by pointer that it was not replaced.
    std::shared_ptr<AQPlayerFile> sound = parrot().rootSoundFile();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->filePath().endsWith("zolto_sprays.wav"));
    for (int i = 0; i < 40; ++i) {
        t.loop.advance(0.1);
        ASSERT_TRUE(running(sprays));
        // Once the sprays have passed the loop start, the frame must stay at most one past the
        // loop end, which allows for a wrap happening during a step.
        if (sprays->currentFrame() > Z::kSpraysRepeatStart) {
            EXPECT_LE(sprays->currentFrame(), Z::kSpraysRepeatEnd + 1);
        }
        EXPECT_EQ(parrot().rootSoundFile(), sound) << "the sound is started once and keeps looping";
    }
    EXPECT_FALSE(parrot().canPlayAnimation(parrot().animZoltoPokeHead())) << "nothing interrupts the spraying";

    // The release stops both the animation's loop and the sound's loop.
    mouse(water, QEvent::MouseButtonRelease, inside);
    EXPECT_TRUE(sprays->stopLooping());
    EXPECT_FALSE(sound->loopingStartEndEnabled());
    // Pressing again before frame 26 rewinds to frame 11 instead of starting over.
    ASSERT_TRUE(advanceUntil([&] { return sprays->currentFrame() > Z::kSpraysRepeatEnd + 2; }, 2));
    double started = sprays->animationStartTime();
    mouse(water, QEvent::MouseButtonPress, inside);
    // The press rewinds to the loop start and keeps the original start time, rather than
    // restarting the sprays.
    EXPECT_EQ(sprays->currentFrame(), Z::kSpraysRepeatStart);
    EXPECT_EQ(sprays->animationStartTime(), started);
    EXPECT_FALSE(sprays->stopLooping());
    EXPECT_TRUE(sound->loopingStartEndEnabled());
    EXPECT_TRUE(sound->loopingGoToStartLoop());

    // A press the platform cancels lets go of the water too.
    QEvent cancel(QEvent::TouchCancel);
    QApplication::sendEvent(water, &cancel);
    EXPECT_TRUE(sprays->stopLooping());
    EXPECT_TRUE(advanceUntil([&] { return sprays->animationPaused(); }, 3)) << "the sprays run out";
    mouse(water, QEvent::MouseButtonRelease, inside); // the late release changes nothing
}

// Checks the blender in stages: the button switches it on at the switch frame, the loudness zone
// quietens it while held, its sound outlives its sprite, and a second touch switches it off at the
// same frame.
TEST_F(ParrotTest, TheBlenderButtonSwitchesTheBlenderOnAndOffAtFrameEight)
{
    makeScene();
    settle();
    QAbstractButton* blenderButton = parrot().button(Z::kBtnZoltoBlender);
    ASSERT_NE(blenderButton, nullptr);
    BlenderSwitchAnimation* sw = parrot().animZoltoBlenderStart();

    mouse(blenderButton, QEvent::MouseButtonPress, QRectF(blenderButton->rect()).center());
    mouse(blenderButton, QEvent::MouseButtonRelease, QRectF(blenderButton->rect()).center());
    ASSERT_TRUE(running(sw));
    EXPECT_FALSE(sw->switchOff());
    ASSERT_NE(parrot().rootSoundFile(), nullptr);
    EXPECT_TRUE(parrot().rootSoundFile()->filePath().endsWith("zolto_blender.wav")) << "the on sound";
    // The blender view does not exist yet; it is made only when the switch animation reaches its
    // switch frame.
    EXPECT_EQ(parrot().blenderAnimatedView(), nullptr);
    ASSERT_TRUE(advanceUntil([&] { return parrot().blenderAnimatedView() != nullptr; }, 2));
    // The frame counter already reads one past the switch frame when the view appears.
    EXPECT_EQ(sw->currentFrame(), Z::kBlenderSwitchFrame + 1) << "switched on at frame 8";
    BlenderAnimatedView* blender = parrot().blenderAnimatedView();
    EXPECT_EQ(blender->layerIndex(), Z::kBlenderLayer);
    ASSERT_NE(blender->audioFile(), nullptr);
    EXPECT_TRUE(blender->audioFile()->filePath().endsWith("blender.wav"));

    // The loudness zone quietens the running blender while held.
    settle();
    QPointF loud = centreOf(Z::kBtnZoltoBlenderLoudness);
    touchDown(loud);
    // 0.25 s is enough for the hold decision, which is when the loudness change takes effect.
    t.loop.advance(0.25);
    EXPECT_TRUE(blender->audioFile()->reduceLoudness());
    touchUp(loud);
    EXPECT_FALSE(blender->audioFile()->reduceLoudness());

    // The sprite ends after its frames; its sound keeps the output running after the root sound goes.
    ASSERT_TRUE(advanceUntil([&] { return blender->removeFlag(); }, 5));
    EXPECT_EQ(parrot().blenderAnimatedView(), blender) << "still on";
    // Once the scene's own audio is stopped, the output is still running, which is the blender
    // sprite's sound.
    parrot().stopPlayingAudio();
    EXPECT_TRUE(parrot().audioController()->player().WasQueueStarted()) << "the blender's sound keeps the output running";

    settle();
    // Called directly, with no touch, to switch the blender off through the same switch animation.
    parrot().touchZoltoBlender();
    ASSERT_TRUE(running(sw));
    EXPECT_TRUE(sw->switchOff());
    EXPECT_TRUE(parrot().rootSoundFile()->filePath().endsWith("zolto_blender_off.wav")) << "the off sound";
    ASSERT_TRUE(advanceUntil([&] { return parrot().blenderAnimatedView() == nullptr; }, 2));
    EXPECT_EQ(sw->currentFrame(), Z::kBlenderSwitchFrame + 1);
}

// Checks the mocking rule. After a miss ends, a mock is scheduled for about a second later. An
// idle animation only delays it, while any other request cancels it.
TEST_F(ParrotTest, AMissIsMockedASecondAfterItEndsUnlessSomethingElseIsAsked)
{
    makeScene();
    Z& p = parrot();
    // Plain mocking.
    settle();
    p.playAnimation(p.animZoltoMissSink());
    ASSERT_TRUE(advanceUntil([&] { return p.animZoltoMissSink()->animationPaused(); }, 2));
    EXPECT_TRUE(p.isZoltoFoolAroundScheduled());
    // At 0.95 s the mock has not started yet; by 1.05 s it has.
    t.loop.advance(0.95);
    EXPECT_FALSE(running(p.animZoltoTomatoFool()));
    t.loop.advance(0.1);
    EXPECT_TRUE(running(p.animZoltoTomatoFool()));

    // Another request in between cancels it; an idle animation or another miss does not.
    settle();
    p.playAnimation(p.animZoltoMissSink());
    ASSERT_TRUE(advanceUntil([&] { return p.animZoltoMissSink()->animationPaused(); }, 2));
    // The nails are one of the idle animations, and asking for them leaves the mock scheduled.
    p.playAnimation(p.animZoltoNails());
    EXPECT_TRUE(p.isZoltoFoolAroundScheduled()) << "the nails do not cancel it";
    t.loop.advance(1.05);
    // The mock is due at this point, but it waits for the running nails to end.
    EXPECT_TRUE(running(p.animZoltoNails())) << "the mocking waits for the nails";
    ASSERT_TRUE(advanceUntil([&] { return running(p.animZoltoTomatoFool()); }, 4)) << "and comes after them";

    settle();
    p.playAnimation(p.animZoltoMissSink());
    ASSERT_TRUE(advanceUntil([&] { return p.animZoltoMissSink()->animationPaused(); }, 2));
    // The head poke is a real request, so it cancels the mock.
    p.playAnimation(p.animZoltoPokeHead());
    EXPECT_FALSE(p.isZoltoFoolAroundScheduled());
    t.loop.advance(3);
    EXPECT_FALSE(running(p.animZoltoTomatoFool()));
}

// Checks the idle setup. The idle list holds the blink and the nails in that order, each drawn
// idle interval falls between 5 and 10 s, and resuming the animations starts a blink.
TEST_F(ParrotTest, TheIdleLoopBlinksWithNothingCurrentAndTheIdleIntervalIsFiveToTenSeconds)
{
    makeScene();
    Z& p = parrot();
    ASSERT_EQ(p.idleAnimations().size(), 2u);
    EXPECT_EQ(p.idleAnimations()[0], p.animBlink());
    EXPECT_EQ(p.idleAnimations()[1], p.animZoltoNails());
    for (int i = 0; i < 20; ++i) {
        // Twenty draws from the generator seeded in SetUp, each of which must land in the range.
        p.resetIdleAnimationTimer(false);
        EXPECT_GE(p.idleNextInterval(), 5);
        EXPECT_LE(p.idleNextInterval(), 10);
    }
    // The blink is expected after a pause followed by a resume, with no time advanced in between.
    p.pauseAnimations(false);
    p.resumeAnimations();
    EXPECT_TRUE(running(p.animBlink())) << "resuming blinks";
}

// Checks what is shown. The three control buttons are visible at the phone controls y, the tomato
// button exists but is hidden, and every zone is a hidden button. The zones still respond, because
// they are reached through the scene's touch calls.
TEST_F(ParrotTest, TheControlsAreShownAtTheBottomAndTheTomatoButtonStaysHidden)
{
    makeScene();
    for (const QString& name : { Z::kBtnZoltoWater, Z::kBtnZoltoBlender, Z::kBtnZoltoThrow }) {
        ASSERT_NE(parrot().button(name), nullptr) << name.toStdString();
        EXPECT_TRUE(parrot().button(name)->isVisible());
        EXPECT_EQ(parrot().button(name)->y(), Z::kControlsYPhone);
    }
    ASSERT_NE(parrot().button(Z::kBtnZoltoTomato), nullptr);
    EXPECT_FALSE(parrot().button(Z::kBtnZoltoTomato)->isVisible());
    for (const QString& zone : { Z::kBtnZoltoHead, Z::kBtnZoltoBody, Z::kBtnZoltoLeftFoot, Z::kBtnZoltoRightFoot,
             Z::kBtnZoltoBlenderSwitch, Z::kBtnZoltoBlenderLoudness, Z::kBtnZoltoThrowSink }) {
        ASSERT_NE(parrot().button(zone), nullptr) << zone.toStdString();
        EXPECT_FALSE(parrot().button(zone)->isVisible()) << "zones are hidden buttons";
    }
}

// Checks how the voice is seeded. Building the scene stores the laughter sound, sample for sample,
// as the single saved word of the sped-up voice. Building the views again keeps whatever count the
// voice has saved since.
TEST_F(ParrotTest, TheLaughterIsSeededOnceIntoTheVoice)
{
    makeScene();
    SoundProcessing* voice = &parrot().audioController()->recorder().soundProcessing();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->soundMode(), SoundMode::SpedUp);
    EXPECT_EQ(voice->savedWordCount(), 1);
    ASSERT_GT(voice->savedWordLength(0), 0);
    // The laughter file is read independently of the scene, so the saved word is compared with the
    // file's own samples.
    auto pcm = platform::AudioFile::read16Bit(SoundAnimation::getSoundPath(Z::kLaughterSound));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(voice->savedWordLength(0), int(pcm->samples.size()));
    // Spot-checks the first, middle and last samples. Each must equal the 16-bit sample scaled by
    // mul16bit2Float.
    for (int i : { 0, voice->savedWordLength(0) / 2, voice->savedWordLength(0) - 1 })
        EXPECT_FLOAT_EQ(voice->savedWord(0)[i], pcm->samples[std::size_t(i)] * mul16bit2Float);

    // Building the views again keeps what the voice saved since.
    {
        // 3 stands for words saved after the scene was built.
        voice->setSavedWordCount(3);
    }
    parrot().initViews();
    // The count is still 3, so initViews does not reseed the laughter over saved words.
    EXPECT_EQ(voice->savedWordCount(), 3);
}
