/*
 * Chooses the sound for a frame from the start, repeat and end sets.
 */
#include "animation/RepeatSoundSets.h"

#include "platform/core/Random.h"

namespace zolto {

RepeatSoundSets::RepeatSoundSets(SoundList repeatedSounds, SoundList afterRepeatSounds)
    : m_repeatedSounds(std::move(repeatedSounds))
    , m_afterRepeatSounds(std::move(afterRepeatSounds))
{
}

bool RepeatSoundSets::isRepeatSoundFrame(int frame) const
{
    return frame == m_repeateSoundFrameStart || frame == m_endedSoundFrameStart;
}

const SoundEntry* RepeatSoundSets::randomSoundForFrame(int frame, int soundFrameStart,
    const SoundList& startSounds) const
{
    const SoundList* set = nullptr;
    // When frame numbers coincide, the start set wins over the repeat set, and the repeat set over
    // the end set.
    if (frame == soundFrameStart)
        set = &startSounds;
    else if (frame == m_repeateSoundFrameStart)
        set = &m_repeatedSounds;
    else if (frame == m_endedSoundFrameStart)
        set = &m_afterRepeatSounds;
    if (!set || set->empty())
        return nullptr;
    // The empty check above keeps this modulo from dividing by zero; the index falls in 0..size-1.
    return &(*set)[platform::Random::next() % std::uint32_t(set->size())];
}

}
