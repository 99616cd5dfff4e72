#pragma once

#include "animation/CymbalAnimation.h"

// A cymbal-like animation whose start draws one of its sounds; the third sound (index 2) also
// repeats frames 4 and 5 five more times. The drawn sound plays at frame 3. Main thread only.

namespace zolto {

class FartAnimation : public CymbalAnimation {
public:
    static constexpr int kLongSoundIndex = 2;
    static constexpr int kLongSoundRepeats = 5;
    static constexpr int kSoundFrame = 3;
    static constexpr int kLoopStartFrame = 4;
    static constexpr int kLoopJumpFrame = 6;

    FartAnimation(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<FartAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    int fartCounter() const { return m_fartCounter; }
    int fartSoundIndex() const { return m_fartSoundIndex; }

private:
    int m_fartCounter = 0;
    int m_fartSoundIndex = 0;
};

}
