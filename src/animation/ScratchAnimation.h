#pragma once

#include "animation/SoundAnimation.h"

// A scratch: started again past frame 20, it goes back to frame 20, where its sound plays.
// Main thread only.

namespace zolto {

class ScratchAnimation : public SoundAnimation {
public:
    static constexpr int kScratchFrame = 20;

    ScratchAnimation(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<ScratchAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }

private:
    bool m_isRepeatedAnimation = false;
};

}
