// A kitchen item thrown end to end on the real scene: the pick, the breaking sprite on its layer with
// its sound in the mix, the giggles after; and a picture of the parrot mid-throw.
#include "ParrotFixture.h"

#include "animation/CoordinatedFrameCoords.h"
#include "platform/core/Device.h"
#include "platform/core/Random.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQPlayerFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>

using namespace zolto;
using zolto::test::ParrotTest;
using zolto::test::layerEvents;
using Z = ChirraZoltoViewController;

// Recording starts after the scene has settled, so the layer events checked further down come from
// the throw onward.
TEST_F(ParrotTest, AThrownItemBreaksWithItsSoundOnItsLayerAndTheParrotGiggles)
{
    makeScene();
    settle();
    AnimRecording::sharedRecording().startRecording();
    ASSERT_TRUE(AnimRecording::sharedRecording().isRecording());

    // The throw button: a seed whose first draw is a pick, not the cloth.
    std::uint32_t seed = 1;
    // Tries seeds 1, 2, 3… until the first draw modulo 11 is anything but 10, so the search ends
    // at the first seed that qualifies.
    for (;; ++seed) {
        platform::Random::seed(seed);
        if (platform::Random::next() % 11 != 10)
            break;
    }
    // Reseeding with the chosen seed makes the throw's own first draw repeat the value just
    // checked.
    platform::Random::seed(seed);
    QAbstractButton* thrower = parrot().button(Z::kBtnZoltoThrow);
    ASSERT_NE(thrower, nullptr);
    QPointF inside = QRectF(thrower->rect()).center();
    // The throw is driven by real press and release events on the button, so the button's own
    // signal wiring is exercised, not just a direct call.
    QMouseEvent press(QEvent::MouseButtonPress, inside, thrower->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(thrower, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, thrower->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(thrower, &release);

    // The current animation right after the release must be one of the pick animations; its tag is
    // the break type that the breaking sprite must carry.
    SoundAnimation* pick = parrot().currAnimation();
    const auto& picks = parrot().animZoltoPicksArray();
    ASSERT_NE(std::find(picks.begin(), picks.end(), pick), picks.end()) << "the parrot picks an item up";
    ASSERT_TRUE(running(pick));
    const int type = pick->tag();

    // Until the item leaves the parrot's hand nothing breaks.
    ASSERT_TRUE(advanceUntil([&] { return parrot().breakingStuffAnimatedView() != nullptr; }, 3));
    // The check runs once the breaking view exists, and the pick is then expected one frame past
    // kPickBreakFrame.
    EXPECT_EQ(pick->currentFrame(), Z::kPickBreakFrame + 1) << "it breaks at the pick's frame 16";
    BreakingStuffAnimatedView* item = parrot().breakingStuffAnimatedView();
    EXPECT_EQ(item->breakType(), type);
    EXPECT_EQ(item->layerIndex(), Z::kBreakingStuffLayer);
    EXPECT_EQ(item->parentWidget(), parrot().myAnimatedView());
    EXPECT_TRUE(item->isVisible());
    // Entry 0 of the breaking-stuff coordinate table is the rectangle the sprite must take when it
    // appears; the recording check below compares against the same entry.
    const RectCoord* first = CoordinatedFrameCoords::sharedCoords().getCoordsForAnim(Z::kBreakingStuffFolder, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QRectF(item->geometry()), first->getRect()) << "placed by its coordinate table";
    EXPECT_FALSE(item->image().isNull());

    // A few frames on: the sound of the item's type is in the mix, the sprite has moved on its table.
    t.loop.advance(0.45);
    ASSERT_NE(item->audioFile(), nullptr) << "its sound starts at its frame 4";
    EXPECT_TRUE(item->audioFile()->filePath().endsWith("/" + BreakingStuffAnimatedView::soundNameForBreakType(type) + ".wav"))
        << item->audioFile()->filePath().toStdString();
    EXPECT_GE(parrot().audioController()->player().MixFileCount(), 1);
    EXPECT_TRUE(parrot().audioController()->player().WasQueueStarted());
    // The table is read at one less than the sprite's current frame, the same offset under which
    // entry 0 matched the sprite when it appeared.
    const RectCoord* now = CoordinatedFrameCoords::sharedCoords().getCoordsForAnim(Z::kBreakingStuffFolder, item->currentAnimation()->currentFrame() - 1);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(QRectF(item->geometry()), now->getRect());

    // The picture of this moment: the parrot mid-throw with the breaking item over it.
    QImage shot = parrot().view()->grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(320, 480));
    QString outDir = QStringLiteral(ZOLTO_BUNDLE_DIR "/../test-output");
    QDir().mkpath(outDir);
    EXPECT_TRUE(shot.save(outDir + "/parrot-mid-throw.png"));

    // On the recording: the item's frames on its layer at its positions.
    auto events = layerEvents(Z::kBreakingStuffLayer);
    // At least four events on the breaking layer, the first a real image at the table's first
    // position and the last at the sprite's current position.
    ASSERT_GE(events.size(), 4u);
    EXPECT_FALSE(events.front().isNullImage());
    EXPECT_EQ(events.front().imagePosition(), first->getRect().topLeft());
    EXPECT_EQ(events.back().imagePosition(), QPointF(item->pos()));

    // The pick ends and the parrot giggles.
    ASSERT_TRUE(advanceUntil([&] { return pick->animationPaused(); }, 3));
    EXPECT_TRUE(running(parrot().animZoltoGiggles()));

    // The item runs out after its held frames and hides itself on its layer once.
    ASSERT_TRUE(advanceUntil([&] { return item->removeFlag(); }, 3));
    EXPECT_FALSE(item->isVisible());
    events = layerEvents(Z::kBreakingStuffLayer);
    EXPECT_TRUE(events.back().isNullImage());
    // Hiding shows up on the layer as a null-image event, and exactly one of them means the sprite
    // hid itself once, not on every remaining tick.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const AnimRecordingImage& e) { return e.isNullImage(); }), 1);
    EXPECT_EQ(events.back().imagePosition(), QPointF(item->pos()));
    EXPECT_FLOAT_EQ(events.back().imageOpacity(), 1.0f);
}

// Two throw requests arrive half a second into a pick: both are held as a pending break, and the
// next pick is started in the tick where the item breaks.
TEST_F(ParrotTest, ThrowRequestsDuringAPickBreakTheItemAndStartTheNextPickAtFrameSixteen)
{
    makeScene();
    settle();
    // Index 1 is taken directly instead of a random draw, so the test doesn't depend on the seed.
    SoundAnimation* first = parrot().animZoltoPicksArray()[1];
    parrot().playAnimation(first);
    ASSERT_TRUE(running(first));
    t.loop.advance(0.5);
    parrot().touchZoltoThrow();
    // The second request checks that a repeated request is absorbed by the same pending break
    // rather than interrupting the running pick.
    parrot().touchZoltoThrow();
    EXPECT_TRUE(running(first)) << "refused while the item is still in the hand";
    EXPECT_TRUE(parrot().pendingBreakAnimation());
    double firstStart = first->animationStartTime();
    ASSERT_TRUE(advanceUntil([&] { return parrot().breakingStuffAnimatedView() != nullptr; }, 2));
    // The next throw (possibly the same item again) started in the same tick as the break.
    EXPECT_GT(parrot().currAnimation()->animationStartTime(), firstStart);
    EXPECT_LE(parrot().currAnimation()->currentFrame(), 1);
    // The first pick had ticked 0.5 s before the requests, so a gap of 1.6 ± 0.05 s means the next
    // pick began about 1.1 s later, in the tick that created the breaking view.
    EXPECT_NEAR(parrot().currAnimation()->animationStartTime() - firstStart, 1.6, 0.05);
    EXPECT_EQ(parrot().breakingStuffAnimatedView()->breakType(), first->tag());
    EXPECT_FALSE(parrot().pendingBreakAnimation());
    SoundAnimation* second = parrot().currAnimation();
    // The next throw may be the cloth or any pick, so either is accepted.
    EXPECT_TRUE(second == parrot().animZoltoPicksCloth()
        || std::find(parrot().animZoltoPicksArray().begin(), parrot().animZoltoPicksArray().end(), second)
            != parrot().animZoltoPicksArray().end());

    // The second item does not break while the first one still breaks.
    BreakingStuffAnimatedView* breaking = parrot().breakingStuffAnimatedView();
    // A break request while a sprite is still breaking is ignored: the same view stays in place.
    parrot().playBreakAnimation(7);
    EXPECT_EQ(parrot().breakingStuffAnimatedView(), breaking);
    ASSERT_TRUE(advanceUntil([&] { return breaking->removeFlag(); }, 4));
    // Once the first sprite has set its remove flag, the same request creates a new sprite of type
    // 7.
    parrot().playBreakAnimation(7);
    ASSERT_NE(parrot().breakingStuffAnimatedView(), nullptr);
    EXPECT_EQ(parrot().breakingStuffAnimatedView()->breakType(), 7) << "once it has ended the next may break";
}

TEST_F(ParrotTest, APickInterruptedWhileTheItemFliesStillBreaksIt)
{
    makeScene();
    settle();
    SoundAnimation* pick = parrot().animZoltoPicksArray()[4];
    // The pick is started at frame 12 and then interrupted at once by the poke-head animation; the
    // break must still happen, with the pick's tag as its type.
    playAt(pick, 12);
    parrot().playAnimation(parrot().animZoltoPokeHead());
    EXPECT_TRUE(running(parrot().animZoltoPokeHead()));
    ASSERT_NE(parrot().breakingStuffAnimatedView(), nullptr);
    EXPECT_EQ(parrot().breakingStuffAnimatedView()->breakType(), pick->tag());
}

TEST_F(ParrotTest, ElevenThrowsEachAfterThePreviousEndedMixPicksAndTheCloth)
{
    makeScene();
    // A fixed seed makes the sequence of eleven throws the same on every run.
    platform::Random::seed(3);
    std::set<SoundAnimation*> seen;
    for (int i = 0; i < 11; ++i) {
        settle();
        // Splashed tomatoes from earlier rounds are removed before each throw, so every round
        // starts from the same scene state.
        parrot().removeSplashedTomatos(true);
        parrot().touchZoltoThrow();
        SoundAnimation* throwing = parrot().currAnimation();
        ASSERT_NE(throwing, nullptr);
        EXPECT_TRUE(running(throwing));
        seen.insert(throwing);
        // Each throw must end, up to 4 s, before the next request, so no throw is refused for
        // overlapping the previous one.
        ASSERT_TRUE(advanceUntil([&] { return throwing->animationPaused(); }, 4));
    }
    // At least five different animations among eleven throws show that the draws vary.
    EXPECT_GE(seen.size(), 5u) << "a random mix";
}

TEST_F(ParrotTest, TomatoesFlyHitOrMissAndTheParrotReacts)
{
    makeScene();
    settle();
    Z& p = parrot();
    // A throw while a miss is in its first frames does nothing at all.
    playAt(p.animZoltoMissLeft(), 2);
    // Refused outright: no tomato view is created during the early frames of a miss.
    p.throwTomato();
    EXPECT_TRUE(p.tomatoViews().empty());
    settle();
    // Lets that miss animation run out before the real throws start.
    t.loop.advance(1.5);
    settle();

    // Throws until one hits; each throw's tomato blocks the parrot until it has landed.
    bool sawHit = false, sawMiss = false;
    // At most 40 throws; the loop stops as soon as both a hit and a miss have been seen.
    for (int i = 0; i < 40 && !(sawHit && sawMiss); ++i) {
        settle();
        p.throwTomato();
        auto tomatoes = p.tomatoViews();
        // A refused throw leaves no tomato, so the round is skipped.
        if (tomatoes.empty())
            continue;
        TomatoAnimatedView* tomato = tomatoes.back();
        EXPECT_GE(tomato->layerIndex(), Z::kTomatoFirstLayer);
        EXPECT_FALSE(p.canPlayAnimation(p.animZoltoPokeHead())) << "nothing else while a tomato flies";
        if (tomato->isTomatoHit()) {
            sawHit = true;
            // A hit removes its tomato within 0.25 s and plays no splash sound.
            ASSERT_TRUE(advanceUntil([&] { return tomato->removeFlag(); }, 0.25)) << "two frames, then it hits";
            EXPECT_EQ(tomato->audioFile(), nullptr) << "a hit does not splash";
            EXPECT_TRUE(running(p.animZoltoTomatoHitRepeated())) << "the hit reaches the parrot";
        } else {
            sawMiss = true;
            SoundAnimation* target = p.currAnimation();
            ASSERT_TRUE(advanceUntil([&] { return tomato->audioFile() != nullptr; }, 2)) << "a miss splashes";
            EXPECT_TRUE(tomato->audioFile()->filePath().contains("tomato_splat0"));
            ASSERT_TRUE(advanceUntil([&] { return tomato->removeFlag(); }, 3));
            // A miss may leave no current animation; only an existing one is waited on to pause.
            if (target) {
                ASSERT_TRUE(advanceUntil([&] { return target->animationPaused(); }, 3));
            }
        }
        settle();
        // Further time for the parrot's reaction to finish, so the next throw isn't refused.
        t.loop.advance(2.5); // the mocking after a miss
    }
    EXPECT_TRUE(sawHit);
    EXPECT_TRUE(sawMiss);
}

TEST_F(ParrotTest, PauseDropsEverySpriteAndSwitchesTheBlenderOff)
{
    makeScene();
    settle();
    // The blender needs its button touch and up to 2 s before its view exists; the break and
    // bullet are started directly.
    parrot().touchZoltoBlender();
    ASSERT_TRUE(advanceUntil([&] { return parrot().blenderAnimatedView() != nullptr; }, 2));
    parrot().playBreakAnimation(2);
    parrot().playBulletAnimation();
    ASSERT_NE(parrot().breakingStuffAnimatedView(), nullptr);
    ASSERT_EQ(parrot().bulletAnimatedViews().size(), 1u);
    // Pausing removes the blender, breaking and bullet sprites at once and takes all their sounds
    // out of the player's mix.
    parrot().pauseAnimations(false);
    EXPECT_EQ(parrot().blenderAnimatedView(), nullptr);
    EXPECT_EQ(parrot().breakingStuffAnimatedView(), nullptr);
    EXPECT_TRUE(parrot().bulletAnimatedViews().empty());
    EXPECT_EQ(parrot().audioController()->player().MixFileCount(), 0) << "their sounds left the mix";
    parrot().resumeAnimations();
    // Resuming starts the blink animation.
    EXPECT_TRUE(running(parrot().animBlink()));
}

TEST_F(ParrotTest, OnATabletTheControlsSitLowerAndSpritesReadTheTabletTables)
{
    // The device profile is set and the shared coordinate tables reset before the scene is built,
    // so the tables are reloaded for the tablet.
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    CoordinatedFrameCoords::resetShared();
    makeScene(Z::kLayoutTablet);
    EXPECT_EQ(parrot().myAnimatedView()->geometry(), QRect(0, 0, 768, 1024));
    for (const QString& name : { Z::kBtnZoltoWater, Z::kBtnZoltoBlender, Z::kBtnZoltoThrow }) {
        ASSERT_NE(parrot().button(name), nullptr);
        // Each of the three controls sits at the tablet's controls height.
        EXPECT_EQ(parrot().button(name)->y(), Z::kControlsYTablet);
    }
    settle();
    // A tap at the head's centre must still start the poke-head animation after the tablet layout.
    tap(centreOf(Z::kBtnZoltoHead));
    EXPECT_TRUE(running(parrot().animZoltoPokeHead()));

    settle();
    parrot().playBreakAnimation(5);
    BreakingStuffAnimatedView* item = parrot().breakingStuffAnimatedView();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(CoordinatedFrameCoords::sharedCoords().isIPad());
    const RectCoord* first = CoordinatedFrameCoords::sharedCoords().getCoordsForAnim(Z::kBreakingStuffFolder, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QRectF(item->geometry()), first->getRect());
    // The tablet's first breaking rectangle is wider than 100.
    EXPECT_GT(first->width(), 100) << "the tablet's larger rectangles";
}
