#pragma once

#include "animation/RepeatSoundSets.h"
#include "animation/SwipeLoopAnimation.h"

// The stroke animation: a swipe loop with its own start, repeat and end sound sets. A loop request
// made in the first frames after the loop start is dropped, and every loop toggles a smile mode in
// which substitute frames may stand in from frame 25 on. Main thread only.

namespace zolto {

class PettingAnimation : public SwipeLoopAnimation, public RepeatSoundSets {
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

    const QStringList& imagesSimileRepeat() const { return m_imagesSimileRepeat; }
    void setImagesSimileRepeat(const QStringList& images) { m_imagesSimileRepeat = images; }
    bool smileMode() const { return m_smileMode; }

private:
    QStringList m_imagesSimileRepeat;
    bool m_smileMode = false;
};

}
