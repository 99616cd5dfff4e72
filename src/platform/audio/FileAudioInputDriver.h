#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioDriver.h"

#include <chrono>

// Input from the file backend's WAV: reads return at once (untimed), when that much sound would
// have been captured (real time), or with what the shared clock allows since the open (clock: none
// until it moves on); silence follows the end of the file.

namespace platform {

class FileAudioInputDriver final : public AudioInputDriver {
public:
    explicit FileAudioInputDriver(const AudioBackend::Config& config);

    OSStatus open(const AudioStreamBasicDescription& format) override;
    std::size_t read(void* data, std::size_t bytes) override;
    bool waitsForBuffers() const override { return m_config.pace == AudioBackend::Pace::Untimed; }
    bool polls() const override { return m_config.pace == AudioBackend::Pace::Clock; }
    void close() override;

private:
    const AudioBackend::Config m_config;
    AudioStreamBasicDescription m_format;
    std::chrono::steady_clock::time_point m_due;
    // Clock pace: the clock at the open and the frames handed out since.
    double m_start = 0;
    std::int64_t m_delivered = 0;
    bool m_registered = false;
};

}
