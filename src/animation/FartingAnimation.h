#pragma once

#include "animation/SoundAnimation.h"

// Like the fart animation on a longer frame list: its start draws one of its sounds (played at
// frame 13) and a number of extra passes over frames 16 to 20 (five for the third sound, else 0
// to 3 at random). Main thread only.

namespace zolto {

class FartingAnimation : public SoundAnimation {
public:
    static constexpr int kLongSoundIndex = 2;
    static constexpr int kLongSoundRepeats = 5;
    static constexpr int kRandomRepeats = 4;
    static constexpr int kSoundFrame = 13;
    static constexpr int kLoopStartFrame = 16;
    static constexpr int kLoopEndFrame = 20;

    FartingAnimation(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<FartingAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    int fartCounter() const { return m_fartCounter; }
    int fartSoundIndex() const { return m_fartSoundIndex; }

private:
    int m_fartCounter = 0;
    int m_fartSoundIndex = 0;
};

}
