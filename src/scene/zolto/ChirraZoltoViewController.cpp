/*
 * Drives the parrot on top of the ChirrixViewController scene. It builds the parrot's animation
 * set, maps touches on named zone buttons and the four control buttons to pokes, strokes, water,
 * the blender, thrown kitchen items and tomatoes, and decides which requests may interrupt the
 * running animation. Effect sprites (breaking items, the blender, foot effects, tomatoes) are kept
 * in m_sprites and mix their sounds into the shared AQPlayer next to the single root sound file
 * that the animations play. The frame hook starts sprites at set frames, and the finish hook
 * chains follow-ups such as the giggles after a pick.
 */
#include "scene/zolto/ChirraZoltoViewController.h"

#include "animation/InfiniteRepeatedAnimation.h"
#include "animation/PettingAnimation.h"
#include "animation/TalkAnimation.h"
#include "platform/audio/AudioFile.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "scene/zolto/BlenderAnimatedView.h"
#include "scene/zolto/BlenderSwitchAnimation.h"
#include "scene/zolto/BreakingStuffAnimatedView.h"
#include "scene/zolto/BulletAnimatedView.h"
#include "scene/zolto/ButtonControlEvents.h"
#include "scene/zolto/TomatoAnimatedView.h"
#include "voice/AQPlayer.h"
#include "voice/AQPlayerFile.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QAbstractButton>
#include <algorithm>

namespace zolto {

namespace {

// A sound list that counts as sounds but plays none.
const SoundList kNoSound { std::nullopt };

// One throwable item: its picture folder and the tag that doubles as the break type read by
// BreakingStuffAnimatedView.
struct PickEntry {
    const char* folder;
    int tag;
};

// The order of the picks list; the tag is also the breaking item's type.
const PickEntry kPicks[] = {
    { "zolto_picks_pot", 1 },
    { "zolto_picks_plate", 2 },
    { "zolto_picks_spoon", 0 },
    { "zolto_picks_apple", 3 },
    { "zolto_picks_banana", 4 },
    { "zolto_picks_cleaver", 5 },
    { "zolto_picks_pan", 6 },
    { "zolto_picks_radish", 7 },
    { "zolto_picks_teapot", 8 },
    { "zolto_picks_tomato", 9 },
};
// Example: 10 picks plus the cloth give 11 choices, so a random value modulo 11 equal to 10 picks
// the cloth.
constexpr int kPickChoices = int(std::size(kPicks)) + 1; // the picks and the cloth

// Builds a folder animation whose sound starts at soundFrame, which is 0 unless given.
std::shared_ptr<SoundAnimation> animation(const char* folder, const SoundList& sounds, int soundFrame = 0)
{
    auto a = SoundAnimation::animationWithFolder(QString::fromLatin1(folder), sounds);
    a->setSoundFrameStart(soundFrame);
    return a;
}

// An animation that borrows frames [from, to) of a source; its folder name is only its name.
std::shared_ptr<SoundAnimation> borrowedFrames(const char* name, const SoundList& sounds, const SoundAnimation& source,
    int from, int to)
{
    // The animation starts with no pictures of its own and takes source's frames from index from
    // up to, but not including, to. For example, 0 and 6 give six frames.
    auto a = std::make_shared<SoundAnimation>(QString::fromLatin1(name), sounds, false, false);
    a->extendAnimationAtBeginningWithAnimation(source, from, to);
    return a;
}

// An InfiniteRepeatedAnimation made the plain way keeps its repeat and end sound frames at 0; the
// parrot's ones have no such sets, so those frames must never ask for a sound.
void noSectionSounds(InfiniteRepeatedAnimation* a)
{
    // -1 is a frame number never reached, so the repeat and end sections never trigger a sound.
    a->setRepeateSoundFrameStart(-1);
    a->setEndedSoundFrameStart(-1);
}

}

ChirraZoltoViewController::ChirraZoltoViewController(const QString& nibName)
    : ChirrixViewController(nibName)
{
}

ChirraZoltoViewController::~ChirraZoltoViewController()
{
    // The fool-around timer captures this, so it is cancelled before anything else goes.
    unscheduleZoltoFoolAround();
    // The watchers go with their buttons, later; they must not call a parrot that is gone.
    for (auto& events : m_buttonEvents)
        if (events)
            events->clearCallbacks();
    m_buttonEvents.clear();
    // Sprites stop their sounds as they go, while the player still exists.
    m_sprites.sweepAll();
    // The root sound is removed from the player by hand, since nothing else drops it once the
    // scene is gone.
    if (m_rootSoundFile && audioController())
        audioController()->player().RemoveFile(m_rootSoundFile);
    m_rootSoundFile.reset();
}

QAbstractButton* ChirraZoltoViewController::button(const QString& name) const
{
    // Null when the outlet is missing or is not a button; every caller checks for that.
    return qobject_cast<QAbstractButton*>(outlet(name));
}

namespace {

// Keeps only the sprites whose dynamic type is T and skips the others, so a wrong kind in a slot
// yields fewer views instead of a bad cast.
template<typename T> std::vector<T*> spritesAs(const std::vector<VessaAnimatedView*>& sprites)
{
    std::vector<T*> views;
    for (VessaAnimatedView* v : sprites)
        if (auto* view = dynamic_cast<T*>(v))
            views.push_back(view);
    return views;
}

}

std::vector<TomatoAnimatedView*> ChirraZoltoViewController::tomatoViews() const
{
    return spritesAs<TomatoAnimatedView>(m_sprites.sprites(EffectSprites::Kind::Tomato));
}

std::vector<BulletAnimatedView*> ChirraZoltoViewController::bulletAnimatedViews() const
{
    return spritesAs<BulletAnimatedView>(m_sprites.sprites(EffectSprites::Kind::Bullet));
}

BreakingStuffAnimatedView* ChirraZoltoViewController::breakingStuffAnimatedView() const
{
    // The most recent sprite of that kind, or null when there is none or it is another type.
    return dynamic_cast<BreakingStuffAnimatedView*>(m_sprites.last(EffectSprites::Kind::BreakingStuff));
}

BlenderAnimatedView* ChirraZoltoViewController::blenderAnimatedView() const
{
    return dynamic_cast<BlenderAnimatedView*>(m_sprites.last(EffectSprites::Kind::Blender));
}

void ChirraZoltoViewController::startSprite(EffectSprites::Kind kind, VessaAnimatedView* sprite)
{
    // The player is attached before the sprite is added and played, so its first sound frame
    // already has a player; without an audio controller the sprite plays with no sound.
    if (audioController())
        sprite->setAudioPlayer(&audioController()->player());
    m_sprites.add(kind, sprite);
    sprite->play();
}

// ---------------------------------------------------------------------------------------------
// The animation set

void ChirraZoltoViewController::loadCharacterAnimations()
{
    // Replaces the base idle timing with the parrot's own added and variable times before the idle
    // loop uses them.
    m_randomAnimationDelayAddedTime = kIdleAddedTime;
    m_randomAnimationDelayVariableTime = kIdleVariableTime;

    // keep() registers each animation with the scene's list while also keeping the parrot's own
    // handle to it.
    m_animBlink = keep(SoundAnimation::animationWithFolder(QStringLiteral("zolto_blink"), SoundEntry {}));
    m_idleAnimations.push_back(m_animBlink);

    auto talk = std::make_shared<TalkAnimation>(0, QStringLiteral("zolto_talk"));
    m_animTalkNormal = keep(talk);
    auto listen = SoundAnimation::animationWithFolder(QStringLiteral("zolto_listen"), SoundList {});
    // Leaves the folder's frames 1, 4, 5, ... up to the next-to-last. A short folder loses only the
    // positions it has.
    QStringList frames = listen->images();
    if (!frames.isEmpty())
        frames.removeLast();
    // Positions are removed from the highest down, so each removal leaves the smaller positions
    // still pointing at the original frames. For example, frames 0..9 lose 9, then 3, 2 and 0,
    // which leaves 1, 4, 5, 6, 7, 8.
    for (int position : { 3, 2, 0 })
        if (position < frames.size())
            frames.removeAt(position);
    listen->setImages(frames);
    listen->setRepeatCount(0);
    listen->setIsListeningAnimationMultiframe(true);
    m_animListenNormal = keep(listen);
    setTalkAnimation(m_animTalkNormal);
    setListeningAnim(m_animListenNormal);
    // Needs the talk animation set just above, because the start picture is the talk animation's
    // first frame.
    setStaticImage();

    // Sound frame 11: the poke end's two sounds start at its twelfth picture.
    m_animZoltoPokeEnd = keep(animation("zolto_poke_end", { QStringLiteral("zolto_poke_end"), QStringLiteral("zolto_poke_end2") }, 11));
    m_animZoltoPokeHead = keep(animation("zolto_poke_head", { QStringLiteral("horn") }));
    // The foot folders are named from the parrot's side, the zones from the screen's.
    m_animZoltoPokeLeftFoot = keep(animation("zolto_poke_right_foot", {}));
    m_animZoltoPokeRightFoot = keep(animation("zolto_poke_left_foot", {}));

    auto body = std::make_shared<InfiniteRepeatedAnimation>(QStringLiteral("zolto_poke_body"), SoundList { QStringLiteral("zolto_poke_body") });
    body->setSoundFrameStart(3);
    body->setRepeatStartFrame(5);
    body->setRepeatEndFrame(6);
    // A repeat count this large means the body poke loops until setStopLooping(true) ends it.
    body->setMinRepeatCount(10000);
    body->setVariableRepeatCount(10000);
    noSectionSounds(body.get());
    m_animZoltoPokeBody = keep(body);

    m_animZoltoGiggles = keep(animation("zolto_giggles", { QStringLiteral("zolto_giggling3") }, 9));

    for (const PickEntry& entry : kPicks) {
        auto pick = animation(entry.folder, kNoSound);
        // The frame hook fires at kPickBreakFrame, where animationWillPlayFrame starts the
        // breaking sprite using the tag as the item type.
        pick->setAnimationWillPlayFrameNumber(kPickBreakFrame);
        pick->setTag(entry.tag);
        m_animZoltoPicksArray.push_back(keep(pick));
    }
    auto cloth = animation("zolto_picks_cloth", { QStringLiteral("zolto_cloth") }, 13);
    // The cloth's hook frame is two frames before its end, where a throw queued during the cloth
    // is served.
    cloth->setAnimationWillPlayFrameNumber(int(cloth->images().size()) - 2);
    m_animZoltoPicksCloth = keep(cloth);

    auto swipe = std::make_shared<PettingAnimation>(QStringLiteral("zolto_swipe"), kNoSound,
        SoundList { QStringLiteral("swipe01"), QStringLiteral("swipe02"), QStringLiteral("swipe03") }, kNoSound);
    swipe->setSoundFrameStart(0);
    swipe->setRepeatStartFrame(2);
    swipe->setRepeatEndFrame(21);
    // Each pass through frames 2..21 can play one of the three stroke sounds, and frame 22 plays
    // the ended sound, here a silent kNoSound.
    swipe->setRepeateSoundFrameStart(swipe->repeatStartFrame());
    swipe->setEndedSoundFrameStart(22);
    swipe->setLoopStartFrame(2);
    swipe->setLoopEndFrame(21);
    m_animZoltoSwipe = keep(swipe);

    m_animZoltoNails = keep(animation("zolto_nails", {}));
    m_idleAnimations.push_back(m_animZoltoNails);

    auto sprays = std::make_shared<InfiniteRepeatedAnimation>(QStringLiteral("zolto_sprays"), SoundList { QStringLiteral("zolto_sprays") });
    sprays->setSoundFrameStart(0);
    sprays->setRepeatStartFrame(kSpraysRepeatStart);
    sprays->setRepeatEndFrame(kSpraysRepeatEnd);
    sprays->setMinRepeatCount(10000);
    sprays->setVariableRepeatCount(10000);
    noSectionSounds(sprays.get());
    m_animZoltoSprays = keep(sprays);

    auto blender = std::make_shared<BlenderSwitchAnimation>(QStringLiteral("zolto_blender"),
        SoundList { QStringLiteral("zolto_blender"), QStringLiteral("zolto_blender_off") });
    // At kBlenderSwitchFrame the hook starts or removes the blender sprite, depending on whether
    // one exists.
    blender->setAnimationWillPlayFrameNumber(kBlenderSwitchFrame);
    m_animZoltoBlenderStart = keep(blender);

    // The two folders that lend the misses their frames; not kept.
    auto missSource = animation("zolto_tomato_miss", kNoSound);
    auto missExtraSource = animation("zolto_tomato_miss_extra", kNoSound);
    // Left takes source frames 0..5, right 6..11 and bottom 12..16; the extra folder gives blender
    // 0..5, wall 6..11, table 12..18 and sink 19..23.
    m_animZoltoMissLeft = keep(borrowedFrames("zolto_tomato_miss_left", kNoSound, *missSource, 0, 6));
    m_animZoltoMissRight = keep(borrowedFrames("zolto_tomato_miss_right", kNoSound, *missSource, 6, 12));
    m_animZoltoMissMiddle = keep(borrowedFrames("zolto_tomato_miss_bottom", kNoSound, *missSource, 12, 17));
    m_animZoltoMissBlender = keep(borrowedFrames("zolto_tomato_miss_blender", kNoSound, *missExtraSource, 0, 6));
    m_animZoltoMissWallRight = keep(borrowedFrames("zolto_tomato_miss_wall_right", kNoSound, *missExtraSource, 6, 12));
    m_animZoltoMissTableLeft = keep(borrowedFrames("zolto_tomato_miss_table_left", kNoSound, *missExtraSource, 12, 19));
    m_animZoltoMissSink = keep(borrowedFrames("zolto_tomato_miss_sink", kNoSound, *missExtraSource, 19, 24));

    auto hit = animation("zolto_tomato_hit", { QStringLiteral("tomato_hit") }, 2);
    m_animZoltoTomatoHit = keep(hit);
    // The repeated hit reuses the hit's pictures from frame 3 up to the one before its last, so a
    // second hit skips the hit's opening.
    m_animZoltoTomatoHitRepeated = keep(borrowedFrames("zolto_tomato_hit_repeated", { QStringLiteral("tomato_hit") }, *hit, 3,
        int(hit->images().size()) - 1));
    m_animZoltoTomatoFool = keep(animation("zolto_tomato_fool", { QStringLiteral("nja_nja_nja_nja_njaaa_final") }, 10));
    // The scene makes itself the delegate of every animation of its list once this returns.
}

void ChirraZoltoViewController::setStaticImage()
{
    // An empty talk folder leaves the start picture as it was, instead of reading a first frame
    // that does not exist.
    if (talkAnimation() && !talkAnimation()->images().isEmpty())
        SoundAnimation::setAnimationStartImagePath(talkAnimation()->images().first());
}

bool ChirraZoltoViewController::isPick(const SoundAnimation* a) const
{
    // Matched by pointer identity against the ten kept picks; null is never a pick.
    return a && std::find(m_animZoltoPicksArray.begin(), m_animZoltoPicksArray.end(), a) != m_animZoltoPicksArray.end();
}

bool ChirraZoltoViewController::isMiss(const SoundAnimation* a) const
{
    // Only the seven borrowed miss animations count; the hits and the fool-around do not.
    return a
        && (a == m_animZoltoMissLeft || a == m_animZoltoMissRight || a == m_animZoltoMissMiddle || a == m_animZoltoMissBlender
            || a == m_animZoltoMissWallRight || a == m_animZoltoMissTableLeft || a == m_animZoltoMissSink);
}

bool ChirraZoltoViewController::isIdle(const SoundAnimation* a) const
{
    return a && std::find(m_idleAnimations.begin(), m_idleAnimations.end(), a) != m_idleAnimations.end();
}

bool ChirraZoltoViewController::isRunning(const SoundAnimation* a) const
{
    // True only for the scene's current animation while it is not paused.
    return a && currAnimation() == a && !a->animationPaused();
}

// ---------------------------------------------------------------------------------------------
// Views, buttons and the voice

void ChirraZoltoViewController::initCharacterViews()
{
    // Taps stay in the touch list after the hold decision, so a held touch is seen again at lift.
    m_checkIfHitTouchDoesNotRemovesTouches = true;
}

void ChirraZoltoViewController::initViews()
{
    // Read before the base call builds the views, so the buttons are wired once, on the build that
    // first makes the animated view.
    bool firstTime = myAnimatedView() == nullptr;
    ChirrixViewController::initViews();
    if (firstTime && myAnimatedView())
        wireButtons();
    // Runs on every call; loadSoundsIntoMemory itself skips a voice processor it has already
    // seeded.
    setUpVoice();
}

void ChirraZoltoViewController::wireButtons()
{
    // Guards against a second set of watchers on the same buttons, which would fire each callback
    // twice.
    if (m_buttonsWired)
        return;
    m_buttonsWired = true;
    auto events = [this](const QString& name) -> ButtonControlEvents* {
        QAbstractButton* b = button(name);
        if (!b)
            return nullptr;
        // Parented to the button, so the scene keeps only the pointer, for clearCallbacks in the
        // destructor.
        auto* e = new ButtonControlEvents(b);
        m_buttonEvents.push_back(e);
        return e;
    };
    if (auto* water = events(kBtnZoltoWater)) {
        water->onTouchDown = [this] { touchZoltoWater(); };
        // A press that ends without a release (cancelled, grab lost) lets go of the water too, or
        // the sprays and their sound would loop until the scene pauses.
        water->onTouchUpInside = water->onTouchUpOutside = water->onDragExit = water->onTouchCancel
            = [this] { touchZoltoWaterUp(); };
    }
    // The tomato, blender and throw buttons act on press alone; their release is not watched.
    if (auto* tomato = events(kBtnZoltoTomato))
        tomato->onTouchDown = [this] { touchZoltoTomato(); };
    if (auto* blender = events(kBtnZoltoBlender))
        blender->onTouchDown = [this] { touchZoltoBlender(); };
    if (auto* thrower = events(kBtnZoltoThrow))
        thrower->onTouchDown = [this] { touchZoltoThrow(); };
}

void ChirraZoltoViewController::setUpVoice()
{
    // The sound mode is chosen before the laughter is loaded.
    setSoundMode(SoundMode::SpedUp);
    loadSoundsIntoMemory();
}

void ChirraZoltoViewController::loadSoundsIntoMemory()
{
    if (!audioController())
        return;
    SoundProcessing* voice = &audioController()->recorder().soundProcessing();
    // Seeded once per voice processor: seeding again would make it forget the tails it saved since.
    if (!voice || voice == m_seededVoice)
        return;
    m_seededVoice = voice;

    std::vector<float> samples;
    QString path = SoundAnimation::getSoundPath(kLaughterSound);
    QString error;
    // A missing sound path skips the read, so the error text stays empty in the log line.
    auto pcm = path.isNull() ? std::nullopt : platform::AudioFile::read16Bit(path, true, &error);
    // A sample rate that differs from the recording rate is not converted, and the laughter is
    // left empty instead.
    if (pcm && int(pcm->format.sampleRate) == getRecordSampleRate()) {
        // Never longer than a whole reply.
        std::size_t count = pcm->samples.size();
        // A capacity of 0 or less means no cap. For example, 80000 samples against a capacity of
        // 48000 keep the first 48000.
        if (voice->capacity() > 0)
            count = std::min(count, std::size_t(voice->capacity()));
        samples.resize(count);
        SoundProcessing::ConvertInt16ToFloat(pcm->samples.data(), samples.data(), std::uint32_t(count));
    } else {
        platform::Log::print("laughter: cannot use %s %s\n", qPrintable(path), qPrintable(error));
    }
    // The input thread reads the saved words while it processes a buffer: both steps take its lock.
    voice->setSavedWord(0, samples.data(), int(samples.size()));
    voice->setSavedWordCount(1);
}

void ChirraZoltoViewController::toggleCharacterControls(bool show)
{
    // The tomato button is left out here and is hidden below in both cases.
    for (const QString& name : { kBtnZoltoWater, kBtnZoltoBlender, kBtnZoltoThrow })
        if (QAbstractButton* b = button(name))
            b->setVisible(show);
    if (show) {
        // Only a show moves the buttons, to a row height picked by device class; the x position is
        // kept.
        int y = platform::Device::isTablet() ? kControlsYTablet : kControlsYPhone;
        for (const QString& name : { kBtnZoltoWater, kBtnZoltoTomato, kBtnZoltoBlender, kBtnZoltoThrow })
            if (QAbstractButton* b = button(name))
                b->move(b->x(), y);
    }
    // Runs last, so the tomato button ends hidden even though it was moved with the others.
    if (QAbstractButton* tomato = button(kBtnZoltoTomato))
        tomato->hide();
}

// ---------------------------------------------------------------------------------------------
// Sounds: every animation sound is mixed into the shared player

void ChirraZoltoViewController::setShouldListenFlag(bool)
{
    // The parrot's animations never pause listening; the player pauses it while it plays.
}

// Left empty for the same reason: there is no listening flag to restore.
void ChirraZoltoViewController::resumeListeningFlag() { }

void ChirraZoltoViewController::animationPlaySound(const QString& path)
{
    // Each sound path gets a new player file that goes through the same root-sound path.
    animationPlayAQPlayerFile(std::make_shared<AQPlayerFile>(path));
}

void ChirraZoltoViewController::animationPlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& file)
{
    // The talk animation is paused even when there is no audio controller and nothing will play.
    if (talkAnimation())
        talkAnimation()->setAnimationPaused(true);
    if (!audioController())
        return;
    // Only one root sound plays at a time, so the previous one is removed before the new file is
    // added and marked as root.
    stopPlayingAudio();
    m_rootSoundFile = file;
    file->setIsRootSound(true);
    audioController()->player().AddFile(file);
}

void ChirraZoltoViewController::stopPlayingAudio()
{
    if (!audioController())
        return;
    AQPlayer& player = audioController()->player();
    if (m_rootSoundFile) {
        // Only the root file is removed; sprite files stay in the player.
        player.RemoveFile(m_rootSoundFile);
        m_rootSoundFile.reset();
    }
    // Sprite sounds keep the output running.
    if (player.MixFileCount() == 0)
        ChirrixViewController::stopPlayingAudio();
}

// ---------------------------------------------------------------------------------------------
// Interaction rules

bool ChirraZoltoViewController::canPlayCharacterAnimation(SoundAnimation* request)
{
    SoundAnimation* current = currAnimation();
    // No current animation, or a paused one, lets any request through.
    if (!current || current->animationPaused())
        return true;
    int frame = current->currentFrame();
    // The sprays hold the screen from their repeat start through kSpraysBlockingEnd; before and
    // after that, other animations may cut in.
    if (current == m_animZoltoSprays && frame >= kSpraysRepeatStart && frame <= kSpraysBlockingEnd)
        return false;
    // These misses refuse interruption in their first four frames (0..3).
    if ((current == m_animZoltoMissMiddle || current == m_animZoltoMissLeft || current == m_animZoltoMissRight
            || current == m_animZoltoMissBlender || current == m_animZoltoMissTableLeft)
        && frame < 4)
        return false;
    // Any tomato still in flight, one whose removeFlag is not yet set, blocks every request.
    for (const TomatoAnimatedView* tomato : tomatoViews())
        if (!tomato->removeFlag())
            return false;
    bool requestIsHit = request == m_animZoltoTomatoHit || request == m_animZoltoTomatoHitRepeated;
    // A hit protects itself up to frame 23, and the repeated hit up to frame 20, but another hit
    // may always replace either.
    if (current == m_animZoltoTomatoHit && frame <= 23 && !requestIsHit)
        return false;
    if (current == m_animZoltoTomatoHitRepeated && frame <= 20 && !requestIsHit)
        return false;
    bool requestIsThrow = isPick(request) || request == m_animZoltoPicksCloth;
    // A throw asked for during a pick's first 16 frames is refused but remembered;
    // servePendingThrow plays it once the running item reaches its break or cloth frame.
    if (isPick(current) && requestIsThrow && frame <= 15) {
        m_pendingBreakAnimation = true;
        return false;
    }
    // Same rule for the cloth, up to its hook frame two before its end.
    if (current == m_animZoltoPicksCloth && requestIsThrow && frame < int(m_animZoltoPicksCloth->images().size()) - 2) {
        m_pendingBreakAnimation = true;
        return false;
    }
    // A head poke during a pick waits until frame 10, for example it is refused at frame 9 and
    // allowed at frame 10.
    if (isPick(current) && request == m_animZoltoPokeHead)
        return frame >= 10;
    return true;
}

SoundAnimation* ChirraZoltoViewController::playCharacterAnimation(SoundAnimation* request)
{
    // With violence disabled, a body poke turns into the stroke animation, or into nothing when
    // the stroke may not play now.
    if (!violenceEnabled() && request == m_animZoltoPokeBody)
        request = canPlayAnimation(m_animZoltoSwipe) ? m_animZoltoSwipe : nullptr;
    SoundAnimation* current = currAnimation();
    // A pick interrupted while the item is in the air still breaks it.
    if (current && !current->animationPaused() && isPick(current) && current->currentFrame() >= 11
        && current->currentFrame() <= kPickBreakFrame)
        playBreakAnimation(current->tag());
    // Any animation that actually starts drops a queued throw.
    m_pendingBreakAnimation = false;
    // Misses and idle animations keep a pending fool-around; anything else cancels it.
    if (!isMiss(request) && !isIdle(request))
        unscheduleZoltoFoolAround();
    return request;
}

bool ChirraZoltoViewController::characterAnimationDidFinish(SoundAnimation* a)
{
    // A foot poke is always followed by the poke end, and false keeps the idle picture from
    // showing in between.
    if (a == m_animZoltoPokeLeftFoot || a == m_animZoltoPokeRightFoot) {
        playAnimation(m_animZoltoPokeEnd);
        return false;
    }
    if (isMiss(a)) {
        // After a miss the parrot shows the idle picture and, after kFoolAroundDelay, mocks the
        // thrower.
        scheduleZoltoFoolAround();
        return true;
    }
    if (isPick(a)) {
        // After a thrown item the parrot giggles instead of going idle.
        playAnimation(m_animZoltoGiggles);
        return false;
    }
    // The poke end is a quiet moment: the scene may ask about its newsletter or show its news.
    if (a == m_animZoltoPokeEnd)
        showNewsletterOrNewsAlert();
    return true;
}

void ChirraZoltoViewController::playCharacterRandomAnimation(bool idleIntervalRanOut)
{
    if (m_idleAnimations.empty())
        return;
    SoundAnimation* next = m_idleAnimations.front();
    // The first idle animation (blink) plays unless something has played and the idle interval ran
    // out; then the pick is random. For example, with blink and nails, an odd draw picks nails.
    if (currAnimation() && idleIntervalRanOut)
        next = m_idleAnimations[platform::Random::next() % std::uint32_t(m_idleAnimations.size())];
    playAnimation(next);
}

bool ChirraZoltoViewController::shouldResetIdleAnimationTimer(SoundAnimation* a)
{
    // Blinking is the idle loop's filler and does not count as something happening.
    return a != m_animBlink;
}

void ChirraZoltoViewController::scheduleZoltoFoolAround()
{
    // Cancels any earlier timer first, so at most one fool-around is pending.
    unscheduleZoltoFoolAround();
    m_foolTimer = callLater(kFoolAroundDelay, [this] {
        // Cleared before playing, so the timer id no longer names a timer that has already run.
        m_foolTimer = 0;
        playZoltoFoolArround();
    });
}

void ChirraZoltoViewController::playZoltoFoolArround()
{
    // If something is still playing, the mock waits another full delay instead of cutting in.
    if (currAnimation() && !currAnimation()->animationPaused())
        scheduleZoltoFoolAround();
    else
        playAnimation(m_animZoltoTomatoFool);
}

void ChirraZoltoViewController::unscheduleZoltoFoolAround()
{
    if (m_foolTimer)
        platform::RunLoop::main().cancel(m_foolTimer);
    m_foolTimer = 0;
}

bool ChirraZoltoViewController::isZoltoFoolAroundScheduled() const
{
    // Checks the run loop as well as the id, so a timer that ran or was cancelled elsewhere reads
    // as not scheduled.
    return m_foolTimer != 0 && platform::RunLoop::main().isScheduled(m_foolTimer);
}

// ---------------------------------------------------------------------------------------------
// Touches

bool ChirraZoltoViewController::zoneContains(const QString& name, QPointF p) const
{
    QAbstractButton* b = button(name);
    if (!b)
        return false;
    QRectF f = QRectF(b->geometry());
    // Half-open test: a point on the button's left or top edge is inside, one on its right or
    // bottom edge is not.
    return p.x() >= f.left() && p.x() < f.left() + f.width() && p.y() >= f.top() && p.y() < f.top() + f.height();
}

void ChirraZoltoViewController::processCharacterTouchWithPoint(QPointF p, const TouchSPtr& touch)
{
    if (!touch)
        return;
    // Zones are tested in this order and only the first match acts, so where two buttons overlap
    // the earlier zone wins.
    if (zoneContains(kBtnZoltoHead, p)) {
        playAnimation(m_animZoltoPokeHead);
    } else if (zoneContains(kBtnZoltoBody, p)) {
        processBodyPoke(touch);
    } else if (zoneContains(kBtnZoltoLeftFoot, p)) {
        playAnimation(m_animZoltoPokeLeftFoot);
        playBulletAnimation();
    } else if (zoneContains(kBtnZoltoRightFoot, p)) {
        playAnimation(m_animZoltoPokeRightFoot);
        playBulletAnimation();
    } else if (zoneContains(kBtnZoltoBlenderSwitch, p)) {
        touchZoltoBlender();
    } else if (zoneContains(kBtnZoltoBlenderLoudness, p)) {
        // The blender plays at reduced loudness while the finger is down and returns to full level
        // once the touch is marked up.
        if (BlenderAnimatedView* blender = blenderAnimatedView())
            blender->reduceLoudness(!touch->isTouchUp());
    } else if (zoneContains(kBtnZoltoThrowSink, p)) {
        touchZoltoThrow();
    }
}

void ChirraZoltoViewController::processBodyPoke(const TouchSPtr& touch)
{
    InfiniteRepeatedAnimation* body = m_animZoltoPokeBody;
    // held means the touch was kept down long enough to be auto-lifted; up means it has actually
    // been lifted.
    bool held = touch->isAutoTouchUp();
    bool up = touch->isTouchUp();
    // A hold that is still down restarts the loop at kPokeBodyRestartFrame, or starts the body
    // poke.
    if (held && !up) {
        if (isRunning(body)) {
            body->setCurrentFrame(kPokeBodyRestartFrame);
            body->setStopLooping(false);
        } else {
            playAnimation(body);
        }
    } else if (held && up) {
        // Lifting after a hold lets the loop run out; the up flag is cleared so the lift is
        // handled once.
        touch->setIsTouchUp(false);
        if (isRunning(body))
            body->setStopLooping(true);
    } else if (!held && up) {
        // A quick tap plays the body poke, or rewinds it, and lets it finish without looping. A
        // touch neither held nor lifted does nothing.
        touch->setIsTouchUp(false);
        if (isRunning(body))
            body->setCurrentFrame(kPokeBodyRestartFrame);
        else
            playAnimation(body);
        body->setStopLooping(true);
    }
}

void ChirraZoltoViewController::touchesInCharacterMoved(const TouchPoint& touch, const TouchSPtr& touchS, QPointF)
{
    if (isRunning(m_animZoltoPokeBody) || !touchS)
        return;
    // Only a touch with no type yet, or one already stroking, can stroke; other touch types are
    // left alone.
    if (touchS->touchType() != 0 && touchS->touchType() != kTouchTypeStroking)
        return;
    bool onParrot = false;
    for (const QString& name : { kBtnZoltoRightFoot, kBtnZoltoLeftFoot, kBtnZoltoHead, kBtnZoltoBody })
        if (QAbstractButton* b = button(name); b && isTouchInView(b, &touch)) {
            onParrot = true;
            break;
        }
    if (!onParrot)
        return;
    // The touch is marked as stroking, so later moves keep counting even after it leaves every
    // zone.
    touchS->setTouchType(kTouchTypeStroking);
    PettingAnimation* swipe = m_animZoltoSwipe;
    if (swipe->animationPaused()) {
        playAnimation(swipe);
    } else if (currAnimation() == swipe && !swipe->shouldLoop()) {
        int frame = swipe->currentFrame();
        // With loop frames 2..21 this re-arms the loop at frames 0..16 and from 18 on; frame 17
        // alone lets the stroke end.
        if (frame >= swipe->loopEndFrame() - 3 || (frame <= 16 && frame > swipe->loopStartFrame() - 15))
            swipe->setShouldLoop(true);
    }
}

void ChirraZoltoViewController::touchesInCharacterEndedAfterMoved(const TouchPoint&, const TouchSPtr& touchS, QPointF)
{
    if (!touchS)
        return;
    // A lift after moving ends the body-poke loop if it is running.
    if (touchS->isTouchUp() && isRunning(m_animZoltoPokeBody))
        m_animZoltoPokeBody->setStopLooping(true);
    if (BlenderAnimatedView* blender = blenderAnimatedView())
        blender->reduceLoudness(!touchS->isTouchUp());
}

// ---------------------------------------------------------------------------------------------
// Kitchen items

void ChirraZoltoViewController::touchZoltoThrow()
{
    playZoltoPicksAnimation();
}

void ChirraZoltoViewController::playZoltoPicksAnimation()
{
    // Uniform over the 11 choices; index 10 is the cloth, 0..9 the picks in kPicks order.
    int k = int(platform::Random::next() % std::uint32_t(kPickChoices));
    if (k == kPickChoices - 1)
        playAnimation(m_animZoltoPicksCloth);
    else if (k < int(m_animZoltoPicksArray.size()))
        playAnimation(m_animZoltoPicksArray[std::size_t(k)]);
}

void ChirraZoltoViewController::playBreakAnimation(int type)
{
    BreakingStuffAnimatedView* breaking = breakingStuffAnimatedView();
    // A breaking sprite that is still playing wins, and a new break asked for meanwhile is
    // dropped.
    if (breaking && breaking->currentAnimation() && !breaking->currentAnimation()->animationPaused())
        return; // one breaking item at a time
    if (!myAnimatedView())
        return;
    // Clears the breaking-stuff slot before the new sprite is added, so last() returns the new
    // one.
    m_sprites.sweep(EffectSprites::Kind::BreakingStuff, true);
    startSprite(EffectSprites::Kind::BreakingStuff,
        new BreakingStuffAnimatedView(kBreakingStuffLayer, kBreakingStuffFolder, this, type, myAnimatedView()));
}

void ChirraZoltoViewController::servePendingThrow()
{
    // Runs only after canPlayCharacterAnimation refused a throw during a pick or the cloth.
    if (!m_pendingBreakAnimation)
        return;
    m_pendingBreakAnimation = false;
    // Served in the same instant, but once the running pick's frame step is over: restarting an
    // animation from inside its own frame step would let that step carry on in the restarted one.
    callLater(0, [this] { playZoltoPicksAnimation(); });
}

void ChirraZoltoViewController::animationWillPlayFrame(SoundAnimation* a)
{
    // At the pick's hook frame the item breaks and any queued throw is served, one after the
    // other.
    if (isPick(a)) {
        playBreakAnimation(a->tag());
        servePendingThrow();
    } else if (a == m_animZoltoPicksCloth) {
        servePendingThrow();
    } else if (a == m_animZoltoBlenderStart) {
        // The blender is toggled at the switch frame, in step with the on or off sound that
        // BlenderSwitchAnimation chose when it was started.
        if (blenderAnimatedView()) {
            // The blender goes off.
            m_sprites.sweep(EffectSprites::Kind::Blender, true);
        } else if (myAnimatedView()) {
            startSprite(EffectSprites::Kind::Blender, new BlenderAnimatedView(kBlenderLayer, kBreakingStuffFolder, this, myAnimatedView()));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Foot effect

void ChirraZoltoViewController::playBulletAnimation()
{
    // No foot effect with violence disabled or before the animated view exists.
    if (!violenceEnabled() || !myAnimatedView())
        return;
    SoundAnimation* current = currAnimation();
    // The foot effect is skipped while the sprays or a tomato hit play.
    if (current && !current->animationPaused()
        && (current == m_animZoltoSprays || current == m_animZoltoTomatoHit || current == m_animZoltoTomatoHitRepeated))
        return;
    // Earlier foot effects are cleared before a layer is picked for the new one.
    removeBulletes(false);
    // Each effect on a layer of its own, so that one effect's end does not hide another in a video.
    int layer = m_sprites.freeLayer(EffectSprites::Kind::Bullet, kBulletFirstLayer);
    startSprite(EffectSprites::Kind::Bullet, new BulletAnimatedView(layer, kBreakingStuffFolder, this, myAnimatedView()));
}

// ---------------------------------------------------------------------------------------------
// Water

void ChirraZoltoViewController::touchZoltoWater()
{
    InfiniteRepeatedAnimation* sprays = m_animZoltoSprays;
    // A press while the sprays run, before kSpraysBlockingEnd, extends them instead of starting
    // over: it keeps looping, rewinds past-the-repeat frames to the repeat start and tells the
    // sound file to keep its loop window.
    if (isRunning(sprays) && sprays->currentFrame() <= kSpraysBlockingEnd) {
        sprays->setStopLooping(false);
        if (sprays->currentFrame() > kSpraysRepeatStart)
            sprays->setCurrentFrame(kSpraysRepeatStart);
        if (m_rootSoundFile) {
            m_rootSoundFile->setLoopingStartEndEnabled(true);
            // Checked after the rewind, so any frame inside the repeat section counts, and the
            // sound jumps back to its loop start for one more pass.
            if (sprays->currentFrame() >= kSpraysRepeatStart) {
                m_rootSoundFile->setLoopingDoOneMoreLoop(true);
                m_rootSoundFile->setLoopingTouchUpTooEarly(false);
                m_rootSoundFile->setLoopingGoToStartLoop(true);
            }
        }
        return;
    }
    // Otherwise the sprays start from the beginning, subject to canPlayAnimation.
    playAnimation(sprays);
}

void ChirraZoltoViewController::touchZoltoWaterUp()
{
    InfiniteRepeatedAnimation* sprays = m_animZoltoSprays;
    if (!isRunning(sprays))
        return;
    // The sprays finish their current pass and end; the sound leaves its loop window.
    sprays->setStopLooping(true);
    if (m_rootSoundFile) {
        m_rootSoundFile->setLoopingStartEndEnabled(false);
        // A release before the repeat section is flagged to the sound file as too early.
        m_rootSoundFile->setLoopingTouchUpTooEarly(sprays->currentFrame() < kSpraysRepeatStart);
    }
}

// ---------------------------------------------------------------------------------------------
// Blender

void ChirraZoltoViewController::touchZoltoBlender()
{
    // Decided before playing: a running blender sprite makes this the switch-off, with the second
    // sound.
    m_animZoltoBlenderStart->setSwitchOff(blenderAnimatedView() != nullptr);
    playAnimation(m_animZoltoBlenderStart);
}

// ---------------------------------------------------------------------------------------------
// Tomatoes

void ChirraZoltoViewController::touchZoltoTomato()
{
    throwTomato();
}

void ChirraZoltoViewController::buildTomatoTables()
{
    // Built once; both tables are indexed by the same position p.
    if (!m_tomatoTargets.empty())
        return;
    m_tomatoTargets = { m_animZoltoMissLeft, m_animZoltoMissRight, m_animZoltoMissBlender, m_animZoltoMissWallRight,
        m_animZoltoMissTableLeft, m_animZoltoMissSink, m_animZoltoMissMiddle, m_animZoltoTomatoHit };
    // Each flight path pairs with the target at the same index; index 7, the hit, also flies
    // tomato_right.
    m_tomatoFlights = { QStringLiteral("tomato_right"), QStringLiteral("tomato_left"), QStringLiteral("blender"),
        QStringLiteral("wall_right"), QStringLiteral("table_left"), QStringLiteral("sink"), QStringLiteral("tomato_middle"),
        QStringLiteral("tomato_right") };
}

int ChirraZoltoViewController::getNewLayerIndexForTomato() const
{
    return m_sprites.freeLayer(EffectSprites::Kind::Tomato, kTomatoFirstLayer);
}

void ChirraZoltoViewController::throwTomato()
{
    if (!myAnimatedView())
        return;
    buildTomatoTables();
    // Splashed tomatoes are cleared before a new one is added.
    removeSplashedTomatos(false);

    // One throw in six is a hit (index 7); the others pick one of the seven misses.
    bool hit = platform::Random::next() % 6 == 5;
    int p = hit ? 7 : int(platform::Random::next() % 7);
    SoundAnimation* target = m_tomatoTargets[std::size_t(p)];
    // A hit keeps the hit as its target, but its flight is redrawn from the first four paths.
    if (target == m_animZoltoTomatoHit || target == m_animZoltoTomatoHitRepeated)
        p = int(platform::Random::next() % 4);

    SoundAnimation* current = currAnimation();
    SoundAnimation* playNow = nullptr;
    bool beingHit = current
        && ((current == m_animZoltoTomatoHit && current->currentFrame() >= 4 && current->currentFrame() <= 53)
            || (current == m_animZoltoTomatoHitRepeated && current->currentFrame() >= 1 && current->currentFrame() <= 50));
    // While the parrot is already being hit nothing new starts now: a throw late in a hit flies as
    // a hit, an early one flies one of the first four paths as a miss.
    if (beingHit) {
        std::uint32_t r2 = platform::Random::next();
        if (m_animZoltoTomatoHit->currentFrame() > 24 || m_animZoltoTomatoHitRepeated->currentFrame() >= 22) {
            hit = true;
            p = 7;
        } else {
            hit = false;
            p = int(r2 % 4);
        }
    } else {
        // A target that may not play now cancels the whole throw, and no tomato flies.
        if (!canPlayAnimation(target))
            return;
        playNow = target;
    }

    // The parrot's part starts before the tomato joins the flying ones: a flying tomato blocks
    // every other animation, the parrot's own reaction included.
    if (playNow)
        playAnimation(playNow);
    // Each tomato gets its own free layer from kTomatoFirstLayer and carries whether it hits.
    auto* view = new TomatoAnimatedView(getNewLayerIndexForTomato(), m_tomatoFlights[p], this, myAnimatedView());
    view->setIsTomatoHit(hit);
    startSprite(EffectSprites::Kind::Tomato, view);
}

void ChirraZoltoViewController::tomatoWillHit()
{
    // Always the repeated hit, so a follow-up hit skips the full hit's opening frames.
    playAnimation(m_animZoltoTomatoHitRepeated);
}

// ---------------------------------------------------------------------------------------------
// Pause and resume

void ChirraZoltoViewController::pauseCharacterAnimations()
{
    // Pausing drops the blender, breaking, tomato and foot sprites, so none of their sounds stay
    // running while the scene is paused.
    m_sprites.sweep(EffectSprites::Kind::Blender, true);
    m_sprites.sweep(EffectSprites::Kind::BreakingStuff, true);
    removeSplashedTomatos(true);
    removeBulletes(true);
}

void ChirraZoltoViewController::resumeCharacterAnimations()
{
    removeSplashedTomatos(true);
    // Resuming starts from the blink, after clearing any tomato left from before the pause.
    playAnimation(m_animBlink);
}

}
