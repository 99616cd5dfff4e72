#pragma once

#include "animation/SoundAnimation.h"

// The repeated section of an animation and the two sound sets that go with it: one played at
// repeateSoundFrameStart, one at endedSoundFrameStart, next to the animation's own start set at
// soundFrameStart. Animations that repeat a section take it as a second base next to their
// SoundAnimation line. Main thread only.

namespace zolto {

class RepeatSoundSets {
public:
    int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int frame) { m_repeatStartFrame = frame; }
    int repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int frame) { m_repeatEndFrame = frame; }
    int repeateSoundFrameStart() const { return m_repeateSoundFrameStart; }
    void setRepeateSoundFrameStart(int frame) { m_repeateSoundFrameStart = frame; }
    int endedSoundFrameStart() const { return m_endedSoundFrameStart; }
    void setEndedSoundFrameStart(int frame) { m_endedSoundFrameStart = frame; }
    const SoundList& repeatedSounds() const { return m_repeatedSounds; }
    const SoundList& afterRepeatSounds() const { return m_afterRepeatSounds; }

protected:
    RepeatSoundSets() = default;
    // Both sets as sound paths.
    RepeatSoundSets(SoundList repeatedSounds, SoundList afterRepeatSounds);
    ~RepeatSoundSets() = default;

    // frame starts the repeat or the end sound.
    bool isRepeatSoundFrame(int frame) const;
    // A random entry of the set frame starts: startSounds at soundFrameStart, else the repeat or the
    // end set; null when the frame starts none or its set is empty (an empty set plays nothing).
    const SoundEntry* randomSoundForFrame(int frame, int soundFrameStart, const SoundList& startSounds) const;

    SoundList m_repeatedSounds;
    SoundList m_afterRepeatSounds;
    int m_repeatStartFrame = 0;
    int m_repeatEndFrame = 0;
    int m_repeateSoundFrameStart = 0;
    int m_endedSoundFrameStart = 0;
};

}
