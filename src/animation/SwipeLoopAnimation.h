#pragma once

#include "animation/PermutationGenerator.h"
#include "animation/SoundAnimation.h"

#include <memory>

// An animation that repeats a section of its frames while a finger keeps moving over the character:
// each loop request (shouldLoop) jumps back once from loopEndFrame to loopStartFrame. Swipe sounds
// play at repeatSoundStartFrame on even loops, from the first half of the sounds for the first four
// loops and from the second half after that. Main thread only.

namespace zolto {

class SwipeLoopAnimation : public SoundAnimation {
public:
    SwipeLoopAnimation(const QString& folder, const SoundList& sounds);

    static std::shared_ptr<SwipeLoopAnimation> animationWithFolder(const QString& folder, const SoundEntry& sound);
    static std::shared_ptr<SwipeLoopAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    void playSound() override;
    // A touch moved on to another animation: the pending loop request is dropped.
    void checkIfBetweenOtherAnimation(const SoundAnimation* animation);

    int loopStartFrame() const { return m_loopStartFrame; }
    void setLoopStartFrame(int frame) { m_loopStartFrame = frame; }
    int loopEndFrame() const { return m_loopEndFrame; }
    void setLoopEndFrame(int frame) { m_loopEndFrame = frame; }
    bool shouldLoop() const { return m_shouldLoop; }
    void setShouldLoop(bool loop) { m_shouldLoop = loop; }
    int repeatSoundStartFrame() const { return m_repeatSoundStartFrame; }
    void setRepeatSoundStartFrame(int frame) { m_repeatSoundStartFrame = frame; }
    int swipeCount() const { return m_swipeCount; }

protected:
    // The jump back shared by the swipe and petting kinds.
    bool jumpBackIfRequested();

    int m_loopStartFrame = 0;
    int m_loopEndFrame = 0;
    bool m_shouldLoop = false;
    int m_repeatSoundStartFrame = -1;
    int m_swipeCount = 0;
    PermutationGenerator<SoundEntry> m_firstHalfSounds;
    PermutationGenerator<SoundEntry> m_secondHalfSounds;
};

}
