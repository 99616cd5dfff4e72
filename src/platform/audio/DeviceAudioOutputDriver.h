#pragma once

#include "platform/audio/AudioDriver.h"

#include <QAudioSink>

#include <atomic>
#include <chrono>
#include <memory>

class QIODevice;

// Output to the sound server's default device through QAudioSink in push mode. Created, used and
// destroyed on the queue's thread, whose events the queue processes.

namespace platform {

class DeviceAudioOutputDriver final : public AudioOutputDriver {
public:
    ~DeviceAudioOutputDriver() override;

    OSStatus open(const AudioStreamBasicDescription& format) override;
    std::size_t write(const void* data, std::size_t bytes) override;
    bool drained() override;
    bool hasStarted() override;
    void close(bool discard) override;
    void setVolume(float volume) override { m_volume.store(volume); }
    bool pumpsEvents() const override { return true; }

private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io = nullptr;
    AudioStreamBasicDescription m_format;
    // When the last written byte is due to have been heard, by the wall clock.
    std::chrono::steady_clock::time_point m_playedBy;
    std::chrono::steady_clock::duration m_latency {};
    std::chrono::steady_clock::time_point m_openedAt;
    qint64 m_bytesWritten = 0;
    std::atomic<float> m_volume { 1.0f };
    float m_appliedVolume = -1.0f;
};

}
