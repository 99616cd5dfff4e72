#pragma once

#include "animation/RandomRepeatedAnimation.h"

// An animation that loops its section until told to stop (a finger held on the character, a button
// held down), then plays on to its last frame and ends. Main thread only.

namespace zolto {

class InfiniteRepeatedAnimation : public RandomRepeatedAnimation {
public:
    using RandomRepeatedAnimation::RandomRepeatedAnimation;
    static std::shared_ptr<InfiniteRepeatedAnimation> animationWithFolder(const QString& folder,
        const SoundList& startSounds, const SoundList& repeatSounds, const SoundList& endSounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;

    bool stopLooping() const { return m_stopLooping; }
    void setStopLooping(bool stop) { m_stopLooping = stop; }
    bool skipLoop() const { return m_skipLoop; }
    void setSkipLoop(bool skip) { m_skipLoop = skip; }

private:
    bool m_stopLooping = false;
    bool m_skipLoop = false;
};

}
