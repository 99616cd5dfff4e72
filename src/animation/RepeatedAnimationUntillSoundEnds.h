#pragma once

#include "animation/SoundAnimation.h"

// An animation that loops loopStartFrame..loopEndFrame for as long as its sound plays: it starts a
// random own sound at soundFrameStart, keeps looping until the sound has started and then while
// its delegate reports the output playing, and once the sound is over either plays out to its last
// frame (continueAnimationWhenSoundEnds, with an end sound at loopEndFrame) or ends at once. It
// loops while no sound has started yet, so its owner stops it if the sound never comes.
// Main thread only.

namespace zolto {

class RepeatedAnimationUntillSoundEnds : public SoundAnimation {
public:
    // Implemented by the delegate that knows the output; found on the animation's delegate. The
    // defaults are "no answer": the sound is not playing.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual bool animationIsAudioPlaying() { return false; }
        // Asked once the sound is over; the answer is not used.
        virtual bool animationIsAudioFinishingStage() { return false; }
    };

    RepeatedAnimationUntillSoundEnds(const QString& folder, const SoundList& sounds, const SoundList& endSounds);
    static std::shared_ptr<RepeatedAnimationUntillSoundEnds> animationWithFolder(const QString& folder,
        const SoundList& sounds, const SoundList& endSounds);
    static std::shared_ptr<RepeatedAnimationUntillSoundEnds> animationWithFolder(const QString& folder,
        const SoundList& sounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    // A random own sound at soundFrameStart, a random end sound at loopEndFrame.
    void playSound() override;
    void checkIfBetweenOtherAnimation(const SoundAnimation* animation);

    int loopStartFrame() const { return m_loopStartFrame; }
    void setLoopStartFrame(int frame) { m_loopStartFrame = frame; }
    int loopEndFrame() const { return m_loopEndFrame; }
    void setLoopEndFrame(int frame) { m_loopEndFrame = frame; }
    int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int frame) { m_repeatStartFrame = frame; }
    bool continueAnimationWhenSoundEnds() const { return m_continueAnimationWhenSoundEnds; }
    void setContinueAnimationWhenSoundEnds(bool v) { m_continueAnimationWhenSoundEnds = v; }
    bool didStartPlayingAudio() const { return m_didStartPlayingAudio; }
    const SoundList& afterRepeatSounds() const { return m_afterRepeatSounds; }

private:
    void playRandomEntry(const SoundList& sounds);

    bool m_didStartPlayingAudio = false;
    int m_loopStartFrame = 0;
    int m_loopEndFrame = 0;
    int m_repeatStartFrame = 0;
    bool m_isRepeatedAnimation = false;
    bool m_continueAnimationWhenSoundEnds = false;
    SoundList m_afterRepeatSounds;
};

}
