#pragma once

#include "animation/SoundAnimation.h"

// An endless animation whose first pass starts at frame 0 and every later pass at
// repeatFrameRestart. Main thread only.

namespace zolto {

class InfiniteAnimation : public SoundAnimation {
public:
    using SoundAnimation::SoundAnimation;

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    int repeatFrameRestart() const { return m_repeatFrameRestart; }
    void setRepeatFrameRestart(int frame) { m_repeatFrameRestart = frame; }

private:
    int m_repeatFrameRestart = 0;
    bool m_didStart = false;
};

}
