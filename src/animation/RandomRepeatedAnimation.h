#pragma once

#include "animation/SoundAnimation.h"

// An animation whose section repeatStartFrame..repeatEndFrame (both included) plays
// minRepeatCount + (random mod variableRepeatCount) times in all, drawn afresh at every play(),
// with its own start, repeat and end sound sets. Main thread only.

namespace zolto {

class RandomRepeatedAnimation : public SoundAnimation {
public:
    // The plain form: the sounds are the animation's own; repeat and end sets stay empty.
    RandomRepeatedAnimation(const QString& folder, const SoundList& sounds);
    RandomRepeatedAnimation(const QString& folder, const SoundList& startSounds, const SoundList& repeatSounds,
        const SoundList& endSounds);
    static std::shared_ptr<RandomRepeatedAnimation> animationWithFolder(const QString& folder,
        const SoundList& startSounds, const SoundList& repeatSounds, const SoundList& endSounds);

    void recalcRandomRepeats();
    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    bool shouldPlayNextFrame(const QString& path) override;
    void playSound() override;

    int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int frame) { m_repeatStartFrame = frame; }
    int repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int frame) { m_repeatEndFrame = frame; }
    int repeateSoundFrameStart() const { return m_repeateSoundFrameStart; }
    void setRepeateSoundFrameStart(int frame) { m_repeateSoundFrameStart = frame; }
    int endedSoundFrameStart() const { return m_endedSoundFrameStart; }
    void setEndedSoundFrameStart(int frame) { m_endedSoundFrameStart = frame; }
    int minRepeatCount() const { return m_minRepeatCount; }
    void setMinRepeatCount(int count) { m_minRepeatCount = count; }
    int variableRepeatCount() const { return m_variableRepeatCount; }
    void setVariableRepeatCount(int count) { m_variableRepeatCount = count; }
    int randomRepeatCount() const { return m_randomRepeatCount; }
    const SoundList& repeatedSounds() const { return m_repeatedSounds; }
    const SoundList& afterRepeatSounds() const { return m_afterRepeatSounds; }

protected:
    // The repeat and end sounds of the current frame. The start sound of a frame the frame clock has
    // just started by itself is not started a second time.
    void playSectionSounds();
    // Hands a random entry of the set chosen by the current frame to the player.
    void playSoundForCurrentFrame();

    SoundList m_repeatedSounds;
    SoundList m_afterRepeatSounds;
    int m_repeatStartFrame = 0;
    int m_repeatEndFrame = 0;
    int m_repeateSoundFrameStart = 0;
    int m_endedSoundFrameStart = 0;
    int m_randomRepeatCount = 0;
    int m_minRepeatCount = 0;
    int m_variableRepeatCount = 0;
};

}
