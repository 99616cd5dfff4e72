#pragma once

#include "animation/SwipeLoopAnimation.h"

// The stroke animation: a swipe loop with its own start, repeat and end sound sets. A loop request
// made in the first frames after the loop start is dropped, and every loop toggles a smile mode in
// which substitute frames may stand in from frame 25 on. Main thread only.

namespace zolto {

class PettingAnimation : public SwipeLoopAnimation {
public:
    static constexpr int kLoopRequestGuardFrames = 10;
    static constexpr int kSmileFramesStart = 25;

    PettingAnimation(const QString& folder, const SoundList& startSounds, const SoundList& repeatSounds,
        const SoundList& endSounds);
    static std::shared_ptr<PettingAnimation> animationWithFolder(const QString& folder, const SoundList& startSounds,
        const SoundList& repeatSounds, const SoundList& endSounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    void playSound() override;

    int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int frame) { m_repeatStartFrame = frame; }
    int repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int frame) { m_repeatEndFrame = frame; }
    int repeateSoundFrameStart() const { return m_repeateSoundFrameStart; }
    void setRepeateSoundFrameStart(int frame) { m_repeateSoundFrameStart = frame; }
    int endedSoundFrameStart() const { return m_endedSoundFrameStart; }
    void setEndedSoundFrameStart(int frame) { m_endedSoundFrameStart = frame; }
    const QStringList& imagesSimileRepeat() const { return m_imagesSimileRepeat; }
    void setImagesSimileRepeat(const QStringList& images) { m_imagesSimileRepeat = images; }
    bool smileMode() const { return m_smileMode; }
    const SoundList& repeatedSounds() const { return m_repeatedSounds; }
    const SoundList& afterRepeatSounds() const { return m_afterRepeatSounds; }

private:
    QStringList m_imagesSimileRepeat;
    bool m_smileMode = false;
    SoundList m_repeatedSounds;
    SoundList m_afterRepeatSounds;
    int m_repeatStartFrame = 0;
    int m_repeatEndFrame = 0;
    int m_repeateSoundFrameStart = 0;
    int m_endedSoundFrameStart = 0;
};

}
