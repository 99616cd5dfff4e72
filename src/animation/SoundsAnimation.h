#pragma once

#include "animation/PermutationGenerator.h"
#include "animation/SoundAnimation.h"

#include <map>

// An animation with a sound table: any frame may have its own sounds, played each time the frame
// comes up, chosen at random or in shuffle-bag order. It has no sound of its own. Main thread only.

namespace zolto {

class SoundsAnimation : public SoundAnimation {
public:
    static constexpr int kInitialCapacity = 5;

    explicit SoundsAnimation(const QString& folder);

    // The sounds of a frame (names, resolved to paths); no names removes the frame's sounds.
    void setSoundsForFrame(int frame, const SoundList& soundNames, bool usePermutations);
    void playSoundForFrame(int frame);
    void playSound() override;
    QString nextFramePath() override;
    bool hasSoundsForFrame(int frame) const { return m_soundsByFrame.count(frame) != 0; }

private:
    // One frame's sounds: a plain list drawn at random, or a shuffle bag.
    struct FrameSounds {
        SoundList paths;
        std::unique_ptr<PermutationGenerator<SoundEntry>> bag;
    };

    std::map<int, FrameSounds> m_soundsByFrame;
};

}
