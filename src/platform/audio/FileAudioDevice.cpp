/*
 * Serves the file backend's one input file and one output file behind a single mutex. The input is
 * opened lazily by loadInputLocked() on the first checkInput() or readInput(), and that outcome is
 * cached until reset(). Reads advance a packet cursor and pad with zeros past the end. The output
 * file is created by the first openOutput() or writeOutput(), in that caller's format, and later
 * writers append to it. Until reset() is called, the configuration comes from
 * AudioBackend::current().
 */
#include "platform/audio/FileAudioDevice.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace platform {

FileAudioDevice& FileAudioDevice::shared()
{
    // A function-local static, built once on first use; C++11 makes that initialisation
    // thread-safe.
    static FileAudioDevice device;
    return device;
}

void FileAudioDevice::reset(const AudioBackend::Config& config)
{
    std::lock_guard lock(m_mutex);
    m_config = config;
    m_configured = true;
    // Clearing the loaded flag makes the next input use open the file again.
    m_inputLoaded = false;
    m_inputStatus = kAudioNoErr;
    m_input.reset();
    m_inputPacket = 0;
    m_inputPos = 0;
    m_reportedFormat = false;
    m_output.reset();
}

OSStatus FileAudioDevice::loadInputLocked()
{
    if (!m_configured) {
        m_config = AudioBackend::current();
        m_configured = true;
    }
    // A failed open is cached too, so it is neither retried nor logged again until reset().
    if (m_inputLoaded)
        return m_inputStatus;
    m_inputLoaded = true;
    m_input.reset();
    m_inputPacket = 0;
    m_inputPos = 0;
    // Without an input path this succeeds with no file, and readInput() hands out only silence.
    if (m_config.inPath.isEmpty())
        return m_inputStatus = kAudioNoErr;
    OSStatus status = kAudioNoErr;
    QString why;
    auto file = AudioFile::open(m_config.inPath, &status, &why);
    // A file that opens but is not 16-bit is treated as a failed open.
    if (file && file->dataFormat().bitsPerChannel != 16) {
        status = kAudioFormatUnsupportedError;
        why = QStringLiteral("%1-bit, not 16-bit PCM").arg(file->dataFormat().bitsPerChannel);
    }
    if (status != kAudioNoErr || !file) {
        Log::error("audio input file %s: %s; the microphone stays silent", qPrintable(m_config.inPath), qPrintable(why));
        // If open returned no file yet reported no error, kAudioFileInvalidError is answered
        // instead.
        return m_inputStatus = status != kAudioNoErr ? status : kAudioFileInvalidError;
    }
    m_inputFormat = file->dataFormat();
    m_input = std::move(file);
    return m_inputStatus = kAudioNoErr;
}

OSStatus FileAudioDevice::checkInput(const AudioStreamBasicDescription& format)
{
    std::lock_guard lock(m_mutex);
    const OSStatus status = loadInputLocked();
    if (status != kAudioNoErr)
        return status;
    if (m_config.inPath.isEmpty())
        return kAudioNoErr;
    // For example, a 44100 Hz stereo file against a 22050 Hz mono queue is refused;
    // m_reportedFormat keeps the log to once until reset().
    if (m_inputFormat.sampleRate != format.sampleRate || m_inputFormat.channelsPerFrame != format.channelsPerFrame
        || m_inputFormat.bytesPerFrame != format.bytesPerFrame) {
        if (!m_reportedFormat) {
            m_reportedFormat = true;
            Log::error("audio input file %s: %g Hz, %u channel(s); needs %g Hz, %u channel(s), 16-bit",
                qPrintable(m_config.inPath), m_inputFormat.sampleRate, unsigned(m_inputFormat.channelsPerFrame),
                format.sampleRate, unsigned(format.channelsPerFrame));
        }
        return kAudioFormatUnsupportedError;
    }
    return kAudioNoErr;
}

void FileAudioDevice::readInput(void* data, std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    loadInputLocked();
    std::size_t n = 0;
    if (m_input && m_inputStatus == kAudioNoErr) {
        const std::uint32_t frame = std::max<std::uint32_t>(1, m_inputFormat.bytesPerFrame);
        // The frame count is capped to fit readPackets' 32-bit count, which comes back as the
        // packets actually read, fewer near the end.
        auto packets = std::uint32_t(std::min<std::size_t>(bytes / frame, UINT32_MAX));
        if (packets > 0 && m_input->readPackets(m_inputPacket, &packets, data) == kAudioNoErr) {
            m_inputPacket += packets;
            n = std::size_t(packets) * frame;
        }
    }
    // Zero-fills the rest: asking 4096 bytes when only 1000 two-byte frames remain gives 2000
    // bytes of sound and 2096 of silence.
    std::memset(static_cast<unsigned char*>(data) + n, 0, bytes - n);
    // Counts every byte asked for, silence included, so inputFramesRead() keeps rising after the
    // end.
    m_inputPos += bytes;
}

void FileAudioDevice::clockInputOpened(double time)
{
    std::lock_guard lock(m_mutex);
    // Nothing is due at the open.
    m_clockInputCaughtUp = m_clockInputs == 0 ? time : std::min(m_clockInputCaughtUp, time);
    ++m_clockInputs;
}

void FileAudioDevice::clockInputCaughtUp(double time)
{
    std::lock_guard lock(m_mutex);
    // max() keeps the mark from moving backwards.
    m_clockInputCaughtUp = std::max(m_clockInputCaughtUp, time);
}

void FileAudioDevice::clockInputClosed()
{
    std::lock_guard lock(m_mutex);
    // Clamped at zero so an extra close cannot drive the count negative.
    m_clockInputs = std::max(0, m_clockInputs - 1);
}

bool FileAudioDevice::inputCaughtUp(double time) const
{
    std::lock_guard lock(m_mutex);
    return m_clockInputs == 0 || m_clockInputCaughtUp >= time;
}

std::int64_t FileAudioDevice::inputFramesRead() const
{
    std::lock_guard lock(m_mutex);
    // Before the input is loaded, 2-byte frames are assumed.
    const std::size_t frame = m_inputLoaded && m_inputFormat.bytesPerFrame ? m_inputFormat.bytesPerFrame : 2;
    return std::int64_t(m_inputPos / frame);
}

OSStatus FileAudioDevice::openOutputLocked(const AudioStreamBasicDescription& format)
{
    if (!m_configured) {
        m_config = AudioBackend::current();
        m_configured = true;
    }
    // An open output or an empty path answers success without creating anything, so the first
    // writer's format stays.
    if (m_output || m_config.outPath.isEmpty())
        return kAudioNoErr;
    OSStatus status = kAudioNoErr;
    m_output = AudioFile::create(m_config.outPath, format, &status);
    return status;
}

OSStatus FileAudioDevice::openOutput(const AudioStreamBasicDescription& format)
{
    std::lock_guard lock(m_mutex);
    return openOutputLocked(format);
}

OSStatus FileAudioDevice::writeOutput(const AudioStreamBasicDescription& format, const void* data, std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    const OSStatus status = openOutputLocked(format);
    if (status != kAudioNoErr || !m_output)
        return status;
    // Any trailing partial frame is dropped by the division.
    const std::uint32_t frame = m_output->dataFormat().bytesPerFrame;
    return m_output->writePackets(data, std::uint32_t(bytes / frame));
}

}
