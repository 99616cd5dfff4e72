#pragma once

#include "animation/SoundAnimation.h"

// An endless listening animation that holds frame 0 for 20 frames (50 with the longer pause on
// start), plays its other frames once, then holds frame 0 for 50 frames, and so on. Main thread only.

namespace zolto {

class NasalSignalListenAnimation : public SoundAnimation {
public:
    static constexpr int kStartPauseFrames = 20;
    static constexpr int kLongPauseFrames = 50;

    using SoundAnimation::SoundAnimation;

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    bool longerPauseBeforeSignalOnStart() const { return m_longerPauseBeforeSignalOnStart; }
    void setLongerPauseBeforeSignalOnStart(bool longer) { m_longerPauseBeforeSignalOnStart = longer; }
    int startFrameCounter() const { return m_startFrameCounter; }

private:
    int m_startFrameCounter = 0;
    bool m_longerPauseBeforeSignalOnStart = false;
};

}
