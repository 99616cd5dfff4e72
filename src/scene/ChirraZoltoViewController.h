#pragma once

#include "scene/ChirrixViewController.h"

// The parrot. So far it has the animations the scene's own loops need: the listen animation (held on
// its last frame while the user speaks), the talk animation whose mouth follows the processed voice,
// and its idle list: it blinks at every idle step and, once the idle interval (5 to 10 s) has run
// out, picks at random between blinking and filing its nails. Its touch zones, buttons and effects
// come later; until then it takes no touches. Main thread.

namespace zolto {

class ChirraZoltoViewController : public ChirrixViewController {
public:
    static inline const QString kLayoutPhone = QStringLiteral("ChirraZoltoViewController");
    static inline const QString kLayoutTablet = QStringLiteral("ChirraZoltoViewControllerIpad");
    static inline const QString kTalkFolder = QStringLiteral("zolto_talk");
    static inline const QString kListenFolder = QStringLiteral("zolto_listen");
    static inline const QString kBlinkFolder = QStringLiteral("zolto_blink");
    static inline const QString kNailsFolder = QStringLiteral("zolto_nails");
    // The parrot's voice: higher and faster.
    static constexpr int kParrotSoundMode = 1;

    explicit ChirraZoltoViewController(const QString& nibName);

    SoundAnimation* animBlink() const { return m_animBlink; }
    SoundAnimation* animZoltoNails() const { return m_animZoltoNails; }

protected:
    void loadCharacterAnimations() override;
    void initCharacterViewsFinished() override;
    void playCharacterRandomAnimation(bool idleIntervalRanOut) override;
    bool shouldResetIdleAnimationTimer(SoundAnimation* animation) override;
    bool characterAnimationDidFinish(SoundAnimation* animation) override;
    void resumeCharacterAnimations() override;

private:
    SoundAnimation* m_animBlink = nullptr;
    SoundAnimation* m_animZoltoNails = nullptr;
    std::vector<SoundAnimation*> m_idleAnimations; // blink first; only animations with frames
};

}
