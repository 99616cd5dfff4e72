#include "scene/zolto/BlenderSwitchAnimation.h"

namespace zolto {

void BlenderSwitchAnimation::playSound()
{
    const SoundList& sounds = soundIDs();
    if (sounds.empty())
        return;
    std::size_t index = m_switchOff ? 1 : 0;
    // A list without a second sound has nothing to play for switching off.
    if (index < sounds.size())
        audioQueuePlayFile(sounds[index]);
}

}
