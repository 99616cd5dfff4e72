#include "platform/audio/DeviceAudioOutputDriver.h"

#include "platform/core/Log.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <atomic>

namespace platform {

namespace {
// Once per run: a device that cannot be used stays so, and the queue is tried again on every resume.
void reportUnusable(const char* why)
{
    static std::atomic<bool> reported { false };
    if (!reported.exchange(true))
        Log::error("the sound device's %s cannot be used: %s", "speaker", why);
}
}

namespace {
QAudioFormat toQt(const AudioStreamBasicDescription& format)
{
    QAudioFormat qf;
    qf.setSampleRate(int(format.sampleRate));
    qf.setChannelCount(int(format.channelsPerFrame));
    qf.setSampleFormat(QAudioFormat::Int16);
    return qf;
}
}

DeviceAudioOutputDriver::~DeviceAudioOutputDriver()
{
    close(true);
}

OSStatus DeviceAudioOutputDriver::open(const AudioStreamBasicDescription& format)
{
    if (format.formatID != kAudioFormatLinearPCM || format.bitsPerChannel != 16)
        return kAudioFormatUnsupportedError;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        reportUnusable("there is none");
        return kAudioNoDeviceError;
    }
    m_format = format;
    m_sink = std::make_unique<QAudioSink>(device, toQt(format));
    // A short device buffer keeps the "started" and "stopped" reports close to the real sound.
    const int bytesPerSecond = int(format.sampleRate) * int(format.bytesPerFrame);
    m_sink->setBufferSize(bytesPerSecond / 8);
    m_io = m_sink->start();
    if (!m_io || m_sink->error() != QAudio::NoError) {
        reportUnusable("it did not start");
        m_sink.reset();
        m_io = nullptr;
        return kAudioStartFailedError;
    }
    m_latency = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(double(m_sink->bufferSize()) / bytesPerSecond));
    m_playedBy = std::chrono::steady_clock::now();
    m_openedAt = m_playedBy;
    m_bytesWritten = 0;
    return kAudioNoErr;
}

std::size_t DeviceAudioOutputDriver::write(const void* data, std::size_t bytes)
{
    if (!m_sink || !m_io)
        return bytes; // nowhere to play: consume so the queue moves on
    const float volume = m_volume.load();
    if (volume != m_appliedVolume) {
        m_sink->setVolume(volume);
        m_appliedVolume = volume;
    }
    const std::size_t frame = std::max<std::uint32_t>(1, m_format.bytesPerFrame);
    std::size_t n = std::min<std::size_t>(bytes, std::size_t(std::max<qsizetype>(0, m_sink->bytesFree())));
    n -= n % frame;
    if (n == 0)
        return 0;
    const qint64 written = m_io->write(static_cast<const char*>(data), qint64(n));
    if (written <= 0)
        return 0;
    m_bytesWritten += written;
    const double seconds = double(written / qint64(frame)) / m_format.sampleRate;
    m_playedBy = std::max(m_playedBy, std::chrono::steady_clock::now())
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    return std::size_t(written);
}

bool DeviceAudioOutputDriver::hasStarted()
{
    // A server can take most of a second to start a stream; one that never starts must not keep
    // the queue from reporting at all.
    constexpr auto kGiveUp = std::chrono::seconds(2);
    return !m_sink || m_sink->processedUSecs() > 0 || m_sink->state() == QAudio::IdleState
        || std::chrono::steady_clock::now() - m_openedAt > kGiveUp;
}

bool DeviceAudioOutputDriver::drained()
{
    if (!m_sink || m_bytesWritten == 0)
        return true;
    if (m_sink->state() == QAudio::IdleState || m_sink->state() == QAudio::StoppedState)
        return true;
    // Some servers never report idle; the wall clock says when the last sound was heard.
    return hasStarted() && std::chrono::steady_clock::now() >= m_playedBy + m_latency;
}

void DeviceAudioOutputDriver::close(bool discard)
{
    if (!m_sink)
        return;
    if (discard)
        m_sink->reset();
    m_sink->stop();
    m_sink.reset();
    m_io = nullptr;
}

}
