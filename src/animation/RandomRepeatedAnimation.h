#pragma once

#include "animation/RepeatSoundSets.h"
#include "animation/SoundAnimation.h"

// An animation whose section repeatStartFrame..repeatEndFrame (both included) plays
// minRepeatCount + (random mod variableRepeatCount) times in all, drawn afresh at every play(),
// with its own start, repeat and end sound sets. Main thread only.

namespace zolto {

class RandomRepeatedAnimation : public SoundAnimation, public RepeatSoundSets {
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

    int minRepeatCount() const { return m_minRepeatCount; }
    void setMinRepeatCount(int count) { m_minRepeatCount = count; }
    int variableRepeatCount() const { return m_variableRepeatCount; }
    void setVariableRepeatCount(int count) { m_variableRepeatCount = count; }
    int randomRepeatCount() const { return m_randomRepeatCount; }

protected:
    // The repeat and end sounds of the current frame. The start sound of a frame the frame clock has
    // just started by itself is not started a second time.
    void playSectionSounds();
    // Hands a random entry of the set chosen by the current frame to the player.
    void playSoundForCurrentFrame();

    int m_randomRepeatCount = 0;
    int m_minRepeatCount = 0;
    int m_variableRepeatCount = 0;
};

}
