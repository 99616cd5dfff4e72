#pragma once

#include "animation/SoundAnimation.h"

// The parrot reaching for the blender's switch: at its sound frame it plays its first sound (the
// blender going on) or, when switchOff is set, its second (going off). Main thread only.

namespace zolto {

class BlenderSwitchAnimation : public SoundAnimation {
public:
    using SoundAnimation::SoundAnimation;

    void playSound() override;

    bool switchOff() const { return m_switchOff; }
    void setSwitchOff(bool off) { m_switchOff = off; }

private:
    bool m_switchOff = false;
};

}
