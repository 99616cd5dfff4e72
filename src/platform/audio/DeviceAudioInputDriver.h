#pragma once

#include "platform/audio/AudioDriver.h"

#include <QAudioSource>

#include <memory>

class QIODevice;

// Input from the sound server's default source through QAudioSource in push mode. Created, used and
// destroyed on the queue's thread, whose events the queue processes.

namespace platform {

class DeviceAudioInputDriver final : public AudioInputDriver {
public:
    ~DeviceAudioInputDriver() override;

    OSStatus open(const AudioStreamBasicDescription& format) override;
    std::size_t read(void* data, std::size_t bytes) override;
    void close() override;
    bool pumpsEvents() const override { return true; }

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io = nullptr;
    std::uint32_t m_frameBytes = 2;
};

}
