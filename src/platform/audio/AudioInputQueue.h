#pragma once

#include "platform/audio/AudioQueueBuffer.h"
#include "platform/audio/AudioStreamBasicDescription.h"

#include <functional>
#include <memory>

// An input audio queue: the app enqueues empty buffers, the queue fills them with captured audio on
// its own thread and hands each full one to the input callback (numPackets = byte size / bytes per
// frame). Audio that arrives while no buffer is enqueued is dropped, as a real device would. The
// backend (sound device or WAV file) is chosen by AudioBackend.
//
// Threads and guarantees: the callback runs on the queue's own thread with no lock of the queue
// held, and may re-enqueue the buffer. stop(true) and dispose() return only when no callback is
// running, and none runs afterwards; never call them while holding a lock the callback takes.

namespace platform {

class AudioInputQueue {
public:
    using InputCallback
        = std::function<void(AudioInputQueue& queue, AudioQueueBufferRef buffer, std::uint32_t numPackets)>;

    // Creates a stopped queue; null (and *status) when there is no input or the format cannot be served.
    static std::unique_ptr<AudioInputQueue> create(const AudioStreamBasicDescription& format,
        InputCallback callback, OSStatus* status = nullptr);

    virtual ~AudioInputQueue() = default;

    virtual OSStatus allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* buffer) = 0;
    virtual OSStatus enqueueBuffer(AudioQueueBufferRef buffer) = 0;
    virtual OSStatus start() = 0;
    virtual OSStatus stop(bool immediate) = 0;
    virtual OSStatus dispose() = 0;
    virtual bool isRunning() const = 0;
    virtual AudioStreamBasicDescription streamDescription() const = 0;
    // For packet formats without a fixed frame size; linear PCM answers its bytes per packet.
    virtual std::uint32_t maximumOutputPacketSize() const = 0;
};

}
