#pragma once

#include "animation/SoundAnimation.h"

// An animation a finger drags along: it plays up to a ceiling frame and holds it (it never runs
// out by itself); a negative ceiling ends it. Main thread only.

namespace zolto {

class DragAnimation : public SoundAnimation {
public:
    using SoundAnimation::SoundAnimation;

    int maxAllowedFrameIndex() const { return m_maxAllowedFrameIndex; }
    // A ceiling past the last frame is the last frame.
    void setMaxAllowedFrameIndex(int index);
    QString nextFramePath() override;

private:
    int m_maxAllowedFrameIndex = 0;
};

}
