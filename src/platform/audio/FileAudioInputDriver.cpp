/*
 * Feeds an input queue from the shared FileAudioDevice, limiting each read by the configured pace.
 * open() checks the format with the device and, in clock pace, records the clock and registers as
 * a clock input; close() undoes that registration. read() trims the request to whole frames and to
 * what the pace allows, then copies from the device.
 */
#include "platform/audio/FileAudioInputDriver.h"

#include "platform/audio/FileAudioDevice.h"
#include "platform/core/Clock.h"

#include <cmath>
#include <thread>

namespace platform {

FileAudioInputDriver::FileAudioInputDriver(const AudioBackend::Config& config)
    : m_config(config)
{
}

OSStatus FileAudioInputDriver::open(const AudioStreamBasicDescription& format)
{
    // Lets tests make the start fail.
    if (m_config.failInputStart)
        return kAudioStartFailedError;
    m_format = format;
    m_due = std::chrono::steady_clock::now();
    const OSStatus status = FileAudioDevice::shared().checkInput(format);
    // Registers only after a successful check, so close() never unregisters a queue that was not
    // counted.
    if (status == kAudioNoErr && m_config.pace == AudioBackend::Pace::Clock) {
        m_start = Clock::shared().now();
        m_delivered = 0;
        m_registered = true;
        FileAudioDevice::shared().clockInputOpened(m_start);
    }
    return status;
}

std::size_t FileAudioInputDriver::read(void* data, std::size_t bytes)
{
    const std::size_t frame = std::max<std::uint32_t>(1, m_format.bytesPerFrame);
    bytes -= bytes % frame;
    if (m_config.pace == AudioBackend::Pace::Clock) {
        const double now = Clock::shared().now();
        // For example, 0.5 s since the open at 22050 Hz makes 11025 frames due; minus those
        // delivered, capped by the request.
        const auto due = std::int64_t(std::floor(std::max(0.0, now - m_start) * m_format.sampleRate));
        const auto frames = std::min<std::int64_t>(std::int64_t(bytes / frame), std::max<std::int64_t>(0, due - m_delivered));
        if (frames == 0) {
            // Everything up to now went out, and what was handed out before has been dealt with.
            FileAudioDevice::shared().clockInputCaughtUp(now);
            return 0;
        }
        bytes = std::size_t(frames) * frame;
        m_delivered += frames;
    }
    FileAudioDevice::shared().readInput(data, bytes);
    if (m_config.pace == AudioBackend::Pace::Realtime) {
        const double seconds = double(bytes / frame) / m_format.sampleRate;
        // The 200 ms floor lets at most 200 ms of backlog go out without sleeping after a stall.
        m_due = std::max(m_due, std::chrono::steady_clock::now() - std::chrono::milliseconds(200))
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        std::this_thread::sleep_until(m_due);
    }
    return bytes;
}

void FileAudioInputDriver::close()
{
    // The flag keeps a second close() from decrementing the count again.
    if (m_registered) {
        m_registered = false;
        FileAudioDevice::shared().clockInputClosed();
    }
}

}
