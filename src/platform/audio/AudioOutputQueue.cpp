/*
 * Builds an output queue on the current backend's driver inside a ThreadedAudioOutputQueue after
 * checking the format; on failure it returns null and reports the status through the optional
 * pointer.
 */
#include "platform/audio/AudioOutputQueue.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/DeviceAudioOutputDriver.h"
#include "platform/audio/FileAudioOutputDriver.h"
#include "platform/audio/ThreadedAudioOutputQueue.h"

namespace platform {

std::unique_ptr<AudioOutputQueue> AudioOutputQueue::create(const AudioStreamBasicDescription& format,
    OutputCallback callback, OSStatus* status)
{
    auto fail = [&](OSStatus s) -> std::unique_ptr<AudioOutputQueue> {
        if (status)
            *status = s;
        return nullptr;
    };
    // Same format rule as input: linear PCM, nonzero bytes per frame, positive rate.
    if (format.formatID != kAudioFormatLinearPCM || format.bytesPerFrame == 0 || format.sampleRate <= 0)
        return fail(kAudioFormatUnsupportedError);
    const auto config = AudioBackend::current();
    std::unique_ptr<AudioOutputDriver> driver;
    // Unlike input, the file backend skips the device check: output availability is asked only
    // when a real sound device will play.
    if (config.kind == AudioBackend::Kind::File) {
        driver = std::make_unique<FileAudioOutputDriver>(config);
    } else {
        if (!AudioBackend::outputAvailable())
            return fail(kAudioNoDeviceError);
        driver = std::make_unique<DeviceAudioOutputDriver>();
    }
    if (status)
        *status = kAudioNoErr;
    return std::make_unique<ThreadedAudioOutputQueue>(format, std::move(callback), std::move(driver));
}

}
