#include "platform/audio/FileAudioDevice.h"

#include <cstring>

namespace platform {

FileAudioDevice& FileAudioDevice::shared()
{
    static FileAudioDevice device;
    return device;
}

void FileAudioDevice::reset(const AudioBackend::Config& config)
{
    std::lock_guard lock(m_mutex);
    m_config = config;
    m_configured = true;
    m_inputLoaded = false;
    m_inputStatus = kAudioNoErr;
    m_input.clear();
    m_inputPos = 0;
    m_output.reset();
}

OSStatus FileAudioDevice::loadInputLocked()
{
    if (!m_configured) {
        m_config = AudioBackend::current();
        m_configured = true;
    }
    if (m_inputLoaded)
        return m_inputStatus;
    m_inputLoaded = true;
    m_input.clear();
    m_inputPos = 0;
    if (m_config.inPath.isEmpty())
        return m_inputStatus = kAudioNoErr;
    OSStatus status = kAudioNoErr;
    auto file = AudioFile::open(m_config.inPath, &status);
    if (!file)
        return m_inputStatus = status;
    m_inputFormat = file->dataFormat();
    if (m_inputFormat.bitsPerChannel != 16)
        return m_inputStatus = kAudioFormatUnsupportedError;
    m_input.resize(std::size_t(file->packetCount()) * m_inputFormat.bytesPerFrame);
    auto packets = std::uint32_t(file->packetCount());
    status = file->readPackets(0, &packets, m_input.data());
    m_input.resize(std::size_t(packets) * m_inputFormat.bytesPerFrame);
    return m_inputStatus = status;
}

OSStatus FileAudioDevice::checkInput(const AudioStreamBasicDescription& format)
{
    std::lock_guard lock(m_mutex);
    const OSStatus status = loadInputLocked();
    if (status != kAudioNoErr)
        return status;
    if (m_config.inPath.isEmpty())
        return kAudioNoErr;
    if (m_inputFormat.sampleRate != format.sampleRate || m_inputFormat.channelsPerFrame != format.channelsPerFrame
        || m_inputFormat.bytesPerFrame != format.bytesPerFrame)
        return kAudioFormatUnsupportedError;
    return kAudioNoErr;
}

void FileAudioDevice::readInput(void* data, std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    loadInputLocked();
    const std::size_t available = m_input.size() - std::min(m_inputPos, m_input.size());
    const std::size_t n = std::min(bytes, available);
    if (n > 0)
        std::memcpy(data, m_input.data() + m_inputPos, n);
    std::memset(static_cast<unsigned char*>(data) + n, 0, bytes - n);
    m_inputPos += bytes;
}

std::int64_t FileAudioDevice::inputFramesRead() const
{
    std::lock_guard lock(m_mutex);
    const std::size_t frame = m_inputLoaded && m_inputFormat.bytesPerFrame ? m_inputFormat.bytesPerFrame : 2;
    return std::int64_t(m_inputPos / frame);
}

OSStatus FileAudioDevice::openOutputLocked(const AudioStreamBasicDescription& format)
{
    if (!m_configured) {
        m_config = AudioBackend::current();
        m_configured = true;
    }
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
    const std::uint32_t frame = m_output->dataFormat().bytesPerFrame;
    return m_output->writePackets(data, std::uint32_t(bytes / frame));
}

}
