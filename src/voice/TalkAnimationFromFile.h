#pragma once

#include "animation/TalkAnimation.h"

#include <cstdint>

// A talk animation that moves the mouth to a sound file instead of the live voice: at play() it
// measures the loudness of its first sound, 0.1 s at a time (at most 15 s), and plays the mouth
// frames for those levels once, then three quiet values (0.3 s) and ends. A sound that is missing
// or cannot be read counts as silence. The sound itself starts
// at the first frame through the delegate, like any animation's sound. It lives with the voice
// engine because it reads the file through it. Main thread only.

namespace zolto {

class TalkAnimationFromFile : public TalkAnimation {
public:
    static constexpr int kMaxSeconds = 15;
    static constexpr int kHistogramBins = 32;
    static constexpr int kClosingChunks = 3;

    // ".jpg" frames of "talk", one run; sounds: the file to talk to first.
    explicit TalkAnimationFromFile(const SoundList& sounds = {});

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    virtual void calcAudioChunks();
    void calcAudioChunksFromFile();
    // One level value per whole 0.1 s of samples, then three closed-mouth values.
    void calcAudioChunksFromBuffer(const std::int16_t* samples, int length);
};

}
