/*
 * Builds an input queue: validates the format, picks a file or sound-device driver from the
 * current backend and wraps it in a ThreadedAudioInputQueue; each failure returns null with the
 * status set through the optional pointer.
 */
#include "platform/audio/AudioInputQueue.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/DeviceAudioInputDriver.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/audio/FileAudioInputDriver.h"
#include "platform/audio/ThreadedAudioInputQueue.h"

namespace platform {

std::unique_ptr<AudioInputQueue> AudioInputQueue::create(const AudioStreamBasicDescription& format,
    InputCallback callback, OSStatus* status)
{
    auto fail = [&](OSStatus s) -> std::unique_ptr<AudioInputQueue> {
        if (status)
            *status = s;
        return nullptr;
    };
    // Only linear PCM with a nonzero frame size and a positive rate passes, since packet counts
    // are byte sizes divided by bytesPerFrame.
    if (format.formatID != kAudioFormatLinearPCM || format.bytesPerFrame == 0 || format.sampleRate <= 0)
        return fail(kAudioFormatUnsupportedError);
    // Input availability is checked for every backend, before the backend kind is looked at.
    if (!AudioBackend::inputAvailable())
        return fail(kAudioNoDeviceError);
    const auto config = AudioBackend::current();
    std::unique_ptr<AudioInputDriver> driver;
    if (config.kind == AudioBackend::Kind::File) {
        // The file backend must also accept this exact format before a driver is made.
        if (const OSStatus s = FileAudioDevice::shared().checkInput(format); s != kAudioNoErr)
            return fail(s);
        driver = std::make_unique<FileAudioInputDriver>(config);
    } else {
        driver = std::make_unique<DeviceAudioInputDriver>();
    }
    if (status)
        *status = kAudioNoErr;
    return std::make_unique<ThreadedAudioInputQueue>(format, std::move(callback), std::move(driver));
}

}
