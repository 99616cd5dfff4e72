#pragma once

#include "scene/ChirrixViewController.h"
#include "scene/zolto/BlenderAnimatedView.h"
#include "scene/zolto/BreakingStuffAnimatedView.h"
#include "scene/zolto/BulletAnimatedView.h"
#include "scene/zolto/EffectSprites.h"
#include "scene/zolto/TomatoAnimatedView.h"
#include "scene/zolto/VessaAnimatedView.h"

#include <QPointer>
#include <memory>
#include <vector>

class QAbstractButton;

// The parrot in its kitchen: the character of the scene. It builds the parrot's animations (pokes,
// strokes, kitchen items it picks up and throws, the water spray, the blender switch, tomato hits and
// misses, idle blinks and nail filing), maps touches on its zones and presses of its buttons to
// them, decides which running animation may be interrupted by which request, chains follow-ups,
// drives the effect sprites (breaking items, the blender, foot effects, tomatoes) and mixes every
// animation sound into the shared output player. Its voice is the sped-up one, ending now and then
// in its laughter. Main thread only; the voice processor's saved words are written under its lock.

namespace zolto {

class AQPlayerFile;
class BlenderSwitchAnimation;
class ButtonControlEvents;
class InfiniteRepeatedAnimation;
class PettingAnimation;
class SoundProcessing;

class ChirraZoltoViewController : public ChirrixViewController, public VessaAnimatedView::Delegate {
public:
    static inline const QString kLayoutPhone = QStringLiteral("ChirraZoltoViewController");
    static inline const QString kLayoutTablet = QStringLiteral("ChirraZoltoViewControllerIpad");

    // Layout outlets.
    static inline const QString kBtnZoltoThrow = QStringLiteral("btnZoltoThrow");
    static inline const QString kBtnZoltoWater = QStringLiteral("btnZoltoWater");
    static inline const QString kBtnZoltoTomato = QStringLiteral("btnZoltoTomato");
    static inline const QString kBtnZoltoLights = QStringLiteral("btnZoltoLights");
    static inline const QString kBtnZoltoBlender = QStringLiteral("btnZoltoBlender");
    static inline const QString kBtnZoltoBlenderSwitch = QStringLiteral("btnZoltoBlenderSwitch");
    static inline const QString kBtnZoltoThrowSink = QStringLiteral("btnZoltoThrowSink");
    static inline const QString kBtnZoltoHead = QStringLiteral("btnZoltoHead");
    static inline const QString kBtnZoltoBody = QStringLiteral("btnZoltoBody");
    static inline const QString kBtnZoltoLeftFoot = QStringLiteral("btnZoltoLeftFoot");
    static inline const QString kBtnZoltoRightFoot = QStringLiteral("btnZoltoRightFoot");
    static inline const QString kBtnZoltoBlenderLoudness = QStringLiteral("btnZoltoBlenderLoudness");

    // Sprite folders and the laughter the voice may end in.
    static inline const QString kBreakingStuffFolder = QStringLiteral("breaking_stuff");
    static inline const QString kLaughterSound = QStringLiteral("zolto_laughter");

    // Recording layers of the sprites.
    static constexpr int kTomatoFirstLayer = 500;
    static constexpr int kBreakingStuffLayer = 1500;
    static constexpr int kBlenderLayer = 1501;
    static constexpr int kBulletFirstLayer = 4000;

    static constexpr int kIdleAddedTime = 5;
    static constexpr int kIdleVariableTime = 6;
    static constexpr int kPickBreakFrame = 16;
    static constexpr int kBlenderSwitchFrame = 8;
    static constexpr int kSpraysRepeatStart = 11;
    static constexpr int kSpraysRepeatEnd = 16;
    static constexpr int kSpraysBlockingEnd = 25;
    static constexpr int kPokeBodyRestartFrame = 2;
    static constexpr int kControlsYPhone = 420;
    static constexpr int kControlsYTablet = 904;
    static constexpr double kFoolAroundDelay = 1.0;
    static constexpr int kTouchTypeStroking = 3;

    explicit ChirraZoltoViewController(const QString& nibName);
    ~ChirraZoltoViewController() override;

    // ---- actions of the buttons and zones ----
    void touchZoltoThrow();
    void touchZoltoWater();
    void touchZoltoWaterUp();
    void touchZoltoBlender();
    void touchZoltoTomato();

    // ---- feature flows ----
    void playZoltoPicksAnimation();
    void playBreakAnimation(int type);
    void playBulletAnimation();
    void throwTomato();
    int getNewLayerIndexForTomato() const;
    void tomatoWillHit() override;
    void removeSplashedTomatos(bool all) { m_sprites.sweep(EffectSprites::Kind::Tomato, all); }
    void removeBulletes(bool all) { m_sprites.sweep(EffectSprites::Kind::Bullet, all); }
    void scheduleZoltoFoolAround();
    void playZoltoFoolArround();
    void unscheduleZoltoFoolAround();
    void setStaticImage();
    void loadSoundsIntoMemory();

    // ---- overrides of the scene ----
    void initViews() override;
    void setShouldListenFlag(bool listen) override;
    void resumeListeningFlag() override;
    void stopPlayingAudio() override;
    void animationPlaySound(const QString& path) override;
    void animationPlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& file);
    void animationWillPlayFrame(SoundAnimation* animation) override;
    // Pending news show even after a launch from a notification.
    bool didReceivePushNotification() override { return false; }

    // ---- state (for the scene's owner and tests) ----
    SoundAnimation* animBlink() const { return m_animBlink; }
    TalkAnimation* animTalkNormal() const { return m_animTalkNormal; }
    SoundAnimation* animListenNormal() const { return m_animListenNormal; }
    SoundAnimation* animZoltoPokeEnd() const { return m_animZoltoPokeEnd; }
    SoundAnimation* animZoltoPokeHead() const { return m_animZoltoPokeHead; }
    SoundAnimation* animZoltoPokeLeftFoot() const { return m_animZoltoPokeLeftFoot; }
    SoundAnimation* animZoltoPokeRightFoot() const { return m_animZoltoPokeRightFoot; }
    InfiniteRepeatedAnimation* animZoltoPokeBody() const { return m_animZoltoPokeBody; }
    SoundAnimation* animZoltoGiggles() const { return m_animZoltoGiggles; }
    const std::vector<SoundAnimation*>& animZoltoPicksArray() const { return m_animZoltoPicksArray; }
    SoundAnimation* animZoltoPicksCloth() const { return m_animZoltoPicksCloth; }
    PettingAnimation* animZoltoSwipe() const { return m_animZoltoSwipe; }
    SoundAnimation* animZoltoNails() const { return m_animZoltoNails; }
    InfiniteRepeatedAnimation* animZoltoSprays() const { return m_animZoltoSprays; }
    BlenderSwitchAnimation* animZoltoBlenderStart() const { return m_animZoltoBlenderStart; }
    SoundAnimation* animZoltoMissLeft() const { return m_animZoltoMissLeft; }
    SoundAnimation* animZoltoMissRight() const { return m_animZoltoMissRight; }
    SoundAnimation* animZoltoMissMiddle() const { return m_animZoltoMissMiddle; }
    SoundAnimation* animZoltoMissBlender() const { return m_animZoltoMissBlender; }
    SoundAnimation* animZoltoMissWallRight() const { return m_animZoltoMissWallRight; }
    SoundAnimation* animZoltoMissTableLeft() const { return m_animZoltoMissTableLeft; }
    SoundAnimation* animZoltoMissSink() const { return m_animZoltoMissSink; }
    SoundAnimation* animZoltoTomatoHit() const { return m_animZoltoTomatoHit; }
    SoundAnimation* animZoltoTomatoHitRepeated() const { return m_animZoltoTomatoHitRepeated; }
    SoundAnimation* animZoltoTomatoFool() const { return m_animZoltoTomatoFool; }
    // The idle list: the blink first, the nails second.
    const std::vector<SoundAnimation*>& idleAnimations() const { return m_idleAnimations; }

    BreakingStuffAnimatedView* breakingStuffAnimatedView() const;
    BlenderAnimatedView* blenderAnimatedView() const;
    std::vector<TomatoAnimatedView*> tomatoViews() const;
    std::vector<BulletAnimatedView*> bulletAnimatedViews() const;
    const std::shared_ptr<AQPlayerFile>& rootSoundFile() const { return m_rootSoundFile; }
    bool pendingBreakAnimation() const { return m_pendingBreakAnimation; }
    bool isZoltoFoolAroundScheduled() const;
    QAbstractButton* button(const QString& name) const;

protected:
    // ---- character hooks ----
    void loadCharacterAnimations() override;
    void initCharacterViews() override;
    bool canPlayCharacterAnimation(SoundAnimation* animation) override;
    SoundAnimation* playCharacterAnimation(SoundAnimation* animation) override;
    bool characterAnimationDidFinish(SoundAnimation* animation) override;
    void playCharacterRandomAnimation(bool idleIntervalRanOut) override;
    bool shouldResetIdleAnimationTimer(SoundAnimation* animation) override;
    bool characterTalkDidFinish() override { return true; }
    void pauseCharacterAnimations() override;
    void resumeCharacterAnimations() override;
    void toggleCharacterControls(bool show) override;
    void processCharacterTouchWithPoint(QPointF point, const TouchSPtr& touch) override;
    void processCharacterTouchWithPoint(QPointF) override { }
    void touchesInCharacterMoved(const TouchPoint& touch, const TouchSPtr& touchS, QPointF point) override;
    void touchesInCharacterEndedAfterMoved(const TouchPoint& touch, const TouchSPtr& touchS, QPointF point) override;

private:
    template<typename T> T* keep(std::shared_ptr<T> animation)
    {
        T* raw = animation.get();
        addAnimation(std::move(animation));
        return raw;
    }
    bool isPick(const SoundAnimation* animation) const;
    bool isMiss(const SoundAnimation* animation) const;
    bool isIdle(const SoundAnimation* animation) const;
    bool isRunning(const SoundAnimation* animation) const;
    // The zone test of taps: left and top edges inside, right and bottom edges outside.
    bool zoneContains(const QString& name, QPointF point) const;
    void processBodyPoke(const TouchSPtr& touch);
    void servePendingThrow();
    void wireButtons();
    void buildTomatoTables();
    // Adds a sprite over the character view, mixing into the shared player, and starts it.
    void startSprite(EffectSprites::Kind kind, VessaAnimatedView* sprite);
    void setUpVoice();

    // The animations (owned by the scene's list).
    SoundAnimation* m_animBlink = nullptr;
    TalkAnimation* m_animTalkNormal = nullptr;
    SoundAnimation* m_animListenNormal = nullptr;
    SoundAnimation* m_animZoltoPokeEnd = nullptr;
    SoundAnimation* m_animZoltoPokeHead = nullptr;
    SoundAnimation* m_animZoltoPokeLeftFoot = nullptr;
    SoundAnimation* m_animZoltoPokeRightFoot = nullptr;
    InfiniteRepeatedAnimation* m_animZoltoPokeBody = nullptr;
    SoundAnimation* m_animZoltoGiggles = nullptr;
    std::vector<SoundAnimation*> m_animZoltoPicksArray;
    SoundAnimation* m_animZoltoPicksCloth = nullptr;
    PettingAnimation* m_animZoltoSwipe = nullptr;
    SoundAnimation* m_animZoltoNails = nullptr;
    InfiniteRepeatedAnimation* m_animZoltoSprays = nullptr;
    BlenderSwitchAnimation* m_animZoltoBlenderStart = nullptr;
    SoundAnimation* m_animZoltoMissLeft = nullptr;
    SoundAnimation* m_animZoltoMissRight = nullptr;
    SoundAnimation* m_animZoltoMissMiddle = nullptr;
    SoundAnimation* m_animZoltoMissBlender = nullptr;
    SoundAnimation* m_animZoltoMissWallRight = nullptr;
    SoundAnimation* m_animZoltoMissTableLeft = nullptr;
    SoundAnimation* m_animZoltoMissSink = nullptr;
    SoundAnimation* m_animZoltoTomatoHit = nullptr;
    SoundAnimation* m_animZoltoTomatoHitRepeated = nullptr;
    SoundAnimation* m_animZoltoTomatoFool = nullptr;
    std::vector<SoundAnimation*> m_idleAnimations;

    // Sprites: children of the character view, dropped only through this owner.
    EffectSprites m_sprites;
    // The two tomato tables: the parrot's animation at a position and the tomato's flight folder.
    std::vector<SoundAnimation*> m_tomatoTargets;
    QStringList m_tomatoFlights;

    std::vector<QPointer<ButtonControlEvents>> m_buttonEvents;
    bool m_buttonsWired = false;
    std::shared_ptr<AQPlayerFile> m_rootSoundFile;
    bool m_pendingBreakAnimation = false;
    platform::TimerId m_foolTimer = 0;
    // The voice processor that holds the laughter (seeded once per processor).
    SoundProcessing* m_seededVoice = nullptr;
};

}
