#pragma once

#include "animation/SoundAnimation.h"

// A cymbal hit: started again while it runs, it jumps to frame 9, then back to frame 2 (the hit,
// with its sound) and plays on. Main thread only.

namespace zolto {

class CymbalAnimation : public SoundAnimation {
public:
    static constexpr int kHitFrame = 2;
    static constexpr int kRestartFrame = 9;
    static constexpr int kReturnFrame = 10;

    CymbalAnimation(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<CymbalAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }

protected:
    bool m_isRepeatedAnimation = false;
};

}
