#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioDriver.h"

#include <atomic>
#include <chrono>
#include <vector>

// Output to the file backend's WAV: every byte is taken at once and appended; in real-time pace the
// write returns when the sound would have finished playing.

namespace platform {

class FileAudioOutputDriver final : public AudioOutputDriver {
public:
    explicit FileAudioOutputDriver(const AudioBackend::Config& config);

    OSStatus open(const AudioStreamBasicDescription& format) override;
    std::size_t write(const void* data, std::size_t bytes) override;
    bool drained() override { return true; }
    void close(bool) override { }
    void setVolume(float volume) override { m_volume.store(volume); }

private:
    const AudioBackend::Config m_config;
    AudioStreamBasicDescription m_format;
    std::chrono::steady_clock::time_point m_due;
    std::vector<std::int16_t> m_scaled;
    std::atomic<float> m_volume { 1.0f };
};

}
