#pragma once

#include "animation/SoundAnimation.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The character's mouth while the processed voice plays: every 0.1 s it shows the mouth frame that
// fits the loudness of the next 0.1 s of the utterance (frame 0 closed, 1 to 15 opening wider).
// Threads: the voice processor hands over the level values on the audio input thread; the frame
// hook runs on the main thread. The new list is built completely and swapped in as a whole, so the
// main thread sees either the old or the new list. lock() is the object lock the voice processor
// and the scene take around all voice processing.

namespace zolto {

class TalkAnimation : public SoundAnimation {
public:
    static inline const QString kDefaultFolder = QStringLiteral("talk");
    static constexpr int kClosedMouthFrame = 0;
    static constexpr int kLoudestFrame = 15;

    // ".jpg" frames of "talk".
    TalkAnimation();
    // imagesType 0: ".jpg" frames, else ".png". Endless, silent.
    explicit TalkAnimation(int imagesType, const QString& folder = kDefaultFolder);

    // The voice processor's processing lock once the scene hands it this animation (see the lock
    // order in timeline/AnimRecording.h).
    std::recursive_mutex& lock() { return m_lock; }

    // Replaces the level values (one per 0.1 s): the first count values (at least one), then the
    // last min(chunksToRepeatAtEnd, count) of them once more. Any thread.
    void setAudioChunks(const int* chunks, int count, int chunksToRepeatAtEnd);
    void setAudioChunks(std::shared_ptr<const std::vector<int>> chunks);
    std::shared_ptr<const std::vector<int>> audioChunks() const;

    // The mouth frame for the next value, or the closed mouth once the values are used up.
    QString nextFramePath() override;
    bool isTalkAnimationOutOfSoundBins() const;
    void resetTalkAnimation();
    void play(platform::ImageView* view) override;
    QString getImageAtIndex(int index) const;
    int totalFramesPlayed() const { return m_totalFramesPlayed.load(); }

    // The frame index for one level value (a value of 4000 or less moves the mouth at random).
    static int frameIndexForValue(int value);

private:
    std::recursive_mutex m_lock;
    mutable std::mutex m_chunksMutex; // guards the pointer mAudioChunks, not the list it points to
    std::shared_ptr<const std::vector<int>> mAudioChunks;
    std::atomic<int> m_totalFramesPlayed { 0 };
};

}
