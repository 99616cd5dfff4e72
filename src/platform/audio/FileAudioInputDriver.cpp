#include "platform/audio/FileAudioInputDriver.h"

#include "platform/audio/FileAudioDevice.h"

#include <thread>

namespace platform {

FileAudioInputDriver::FileAudioInputDriver(const AudioBackend::Config& config)
    : m_config(config)
{
}

OSStatus FileAudioInputDriver::open(const AudioStreamBasicDescription& format)
{
    if (m_config.failInputStart)
        return kAudioStartFailedError;
    m_format = format;
    m_due = std::chrono::steady_clock::now();
    return FileAudioDevice::shared().checkInput(format);
}

std::size_t FileAudioInputDriver::read(void* data, std::size_t bytes)
{
    const std::size_t frame = std::max<std::uint32_t>(1, m_format.bytesPerFrame);
    bytes -= bytes % frame;
    FileAudioDevice::shared().readInput(data, bytes);
    if (m_config.pace == AudioBackend::Pace::Realtime) {
        const double seconds = double(bytes / frame) / m_format.sampleRate;
        m_due = std::max(m_due, std::chrono::steady_clock::now() - std::chrono::milliseconds(200))
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        std::this_thread::sleep_until(m_due);
    }
    return bytes;
}

}
