/*
 * Appends output to the shared FileAudioDevice, scaling 16-bit samples by the volume and, in
 * real-time pace, sleeping as long as the sound would play. open() fails when the test flag asks
 * for it.
 */
#include "platform/audio/FileAudioOutputDriver.h"

#include "platform/audio/FileAudioDevice.h"

#include <cstring>
#include <thread>

namespace platform {

FileAudioOutputDriver::FileAudioOutputDriver(const AudioBackend::Config& config)
    : m_config(config)
{
}

OSStatus FileAudioOutputDriver::open(const AudioStreamBasicDescription& format)
{
    if (m_config.failOutputStart)
        return kAudioStartFailedError;
    m_format = format;
    m_due = std::chrono::steady_clock::now();
    return FileAudioDevice::shared().openOutput(format);
}

std::size_t FileAudioOutputDriver::write(const void* data, std::size_t bytes)
{
    const float volume = m_volume.load();
    const void* out = data;
    // Scales a copy in m_scaled, leaving the caller's data untouched: at volume 0.5, a sample of
    // 1000 becomes 500.
    if (volume < 1.0f && m_format.bitsPerChannel == 16) {
        m_scaled.resize(bytes / 2);
        std::memcpy(m_scaled.data(), data, m_scaled.size() * 2);
        for (auto& s : m_scaled)
            s = std::int16_t(float(s) * volume);
        out = m_scaled.data();
    }
    // The write's status is not checked; all bytes are always reported taken, so the queue moves
    // on.
    FileAudioDevice::shared().writeOutput(m_format, out, bytes);
    if (m_config.pace == AudioBackend::Pace::Realtime && m_format.bytesPerFrame > 0) {
        const double seconds = double(bytes / m_format.bytesPerFrame) / m_format.sampleRate;
        // As on input, a stall lets at most 200 ms of backlog skip the sleep.
        m_due = std::max(m_due, std::chrono::steady_clock::now() - std::chrono::milliseconds(200))
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        std::this_thread::sleep_until(m_due);
    }
    return bytes;
}

}
