#pragma once

#include "platform/audio/AudioFile.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// One sound file mixed into the player's output on top of its main source. A file may carry a loop
// window (chosen by its name) that is skipped or repeated according to flags the touch handlers set.
// Only 16-bit mono files at the recording rate are mixed; any other file, or one that cannot be
// opened or read, counts as done at once so it never holds the queue open.
//
// Threads: readSamples runs on the output queue's thread (or the main thread while the player
// primes), always under the player's mixing-list lock. The flags are written by the main thread and
// read once per call.

namespace zolto {

class AQPlayerFile {
public:
    static constexpr const char* kBlenderSoundName = "blender.wav";
    static constexpr int kBlenderLoopStart = 12943;
    static constexpr int kBlenderLoopEnd = 82548;
    static constexpr const char* kSpraysSoundName = "zolto_sprays.wav";
    static constexpr int kSpraysLoopStart = 24256;
    static constexpr int kSpraysLoopEnd = 37486;

    // A source without a file (subclasses that hold their sound in memory).
    AQPlayerFile();
    explicit AQPlayerFile(const QString& path);
    virtual ~AQPlayerFile();
    AQPlayerFile(const AQPlayerFile&) = delete;
    AQPlayerFile& operator=(const AQPlayerFile&) = delete;

    void openFilePath(const QString& path);
    // Reads up to n samples and mixes them into destination; returns the number mixed.
    virtual std::uint32_t readSamples(std::int16_t* destination, std::uint32_t n);
    static void mixTwoBuffers(std::int16_t* destination, const std::int16_t* source, std::uint32_t count);
    void closeFile();
    bool isDone() const { return mIsDone.load(std::memory_order_acquire); }
    const QString& filePath() const { return mFilePath; }
    std::int64_t currentPacket() const { return mCurrentPacket; }
    // Moves the read position (under the player's mixing-list lock when the file is in a mix).
    void seek(std::int64_t packet) { mCurrentPacket = std::max<std::int64_t>(0, packet); }

    int loopingStartSample() const { return m_loopingStartSample; }
    void setLoopingStartSample(int v) { m_loopingStartSample = v; }
    int loopingEndSample() const { return m_loopingEndSample; }
    void setLoopingEndSample(int v) { m_loopingEndSample = v; }
    bool loopingStartEndEnabled() const { return m_loopingStartEndEnabled; }
    void setLoopingStartEndEnabled(bool v) { m_loopingStartEndEnabled = v; }
    bool loopingDoOneMoreLoop() const { return m_loopingDoOneMoreLoop; }
    void setLoopingDoOneMoreLoop(bool v) { m_loopingDoOneMoreLoop = v; }
    bool loopingTouchUpTooEarly() const { return m_loopingTouchUpTooEarly; }
    void setLoopingTouchUpTooEarly(bool v) { m_loopingTouchUpTooEarly = v; }
    bool loopingGoToStartLoop() const { return m_loopingGoToStartLoop; }
    void setLoopingGoToStartLoop(bool v) { m_loopingGoToStartLoop = v; }
    bool isRootSound() const { return m_isRootSound; }
    void setIsRootSound(bool v) { m_isRootSound = v; }
    bool reduceLoudness() const { return m_reduceLoudness; }
    void setReduceLoudness(bool v) { m_reduceLoudness = v; }

protected:
    std::unique_ptr<platform::AudioFile> mAudioFile;
    QString mFilePath;
    platform::AudioStreamBasicDescription mDataFormat;
    std::int64_t mCurrentPacket = 0; // audio thread (under the mixing-list lock)
    std::atomic<bool> mIsDone { false };

private:
    // Reads at position into m_scratch at offset; false on a read error.
    bool readAt(std::int64_t position, std::uint32_t count, std::uint32_t offset, std::uint32_t* got);

    std::atomic<int> m_loopingStartSample { 0 };
    std::atomic<int> m_loopingEndSample { 0 };
    std::atomic<bool> m_loopingStartEndEnabled { false };
    std::atomic<bool> m_loopingDoOneMoreLoop { false };
    std::atomic<bool> m_loopingTouchUpTooEarly { false };
    std::atomic<bool> m_loopingGoToStartLoop { false };
    std::atomic<bool> m_isRootSound { false };
    std::atomic<bool> m_reduceLoudness { false };
    std::vector<std::int16_t> m_scratch;
};

}
