/*
 * Captures 16-bit PCM from the default input device through QAudioSource in push mode. open()
 * builds and starts the source from the stream format, read() pulls whole frames from the
 * QIODevice that start() returned, and close() stops and drops the source. m_io belongs to
 * m_source, so both are cleared together on a failed start and on close. A missing device or a
 * failed start is logged once per run.
 */
#include "platform/audio/DeviceAudioInputDriver.h"

#include "platform/core/Log.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <atomic>

namespace platform {

namespace {
// Once per run: a device that cannot be used stays so, and the queue is tried again on every resume.
void reportUnusable(const char* why)
{
    // exchange() returns the old value, so only the first caller on any thread sees false and
    // logs.
    static std::atomic<bool> reported { false };
    if (!reported.exchange(true))
        Log::error("the sound device's %s cannot be used: %s", "microphone", why);
}
}

DeviceAudioInputDriver::~DeviceAudioInputDriver()
{
    close();
}

OSStatus DeviceAudioInputDriver::open(const AudioStreamBasicDescription& format)
{
    // The source is always set to Int16 below, so any other sample layout is refused.
    if (format.formatID != kAudioFormatLinearPCM || format.bitsPerChannel != 16)
        return kAudioFormatUnsupportedError;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        reportUnusable("there is none");
        return kAudioNoDeviceError;
    }
    QAudioFormat qf;
    qf.setSampleRate(int(format.sampleRate));
    qf.setChannelCount(int(format.channelsPerFrame));
    qf.setSampleFormat(QAudioFormat::Int16);
    // Kept at least 1 so the modulus in read() can never divide by zero.
    m_frameBytes = std::max<std::uint32_t>(1, format.bytesPerFrame);
    m_source = std::make_unique<QAudioSource>(device, qf);
    // About two 0.1 s buffers, so that captured audio reaches the app without much delay.
    m_source->setBufferSize(int(format.sampleRate) * int(m_frameBytes) / 5);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        reportUnusable("it did not start");
        m_source.reset();
        m_io = nullptr;
        return kAudioStartFailedError;
    }
    return kAudioNoErr;
}

std::size_t DeviceAudioInputDriver::read(void* data, std::size_t bytes)
{
    if (!m_io)
        return 0;
    // Only whole frames are asked for: 1001 bytes with 2-byte frames becomes 1000.
    bytes -= bytes % m_frameBytes;
    const qint64 available = m_io->bytesAvailable();
    // With nothing buffered on either side, the read is skipped and 0 tells the queue to wait.
    if (available <= 0 && m_source->bytesAvailable() <= 0)
        return 0;
    const qint64 got = m_io->read(static_cast<char*>(data), qint64(bytes));
    if (got <= 0)
        return 0;
    // Drops any trailing partial frame the device returned.
    return std::size_t(got) - std::size_t(got) % m_frameBytes;
}

void DeviceAudioInputDriver::close()
{
    if (!m_source)
        return;
    m_source->stop();
    m_source.reset();
    m_io = nullptr;
}

}
