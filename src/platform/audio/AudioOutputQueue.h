#pragma once

#include "platform/audio/AudioQueueBuffer.h"
#include "platform/audio/AudioStreamBasicDescription.h"

#include <functional>
#include <memory>

// An output audio queue: the app enqueues filled buffers, the queue plays them in order on its own
// audio thread and hands each one back through the output callback once it is consumed. The backend
// (sound device or WAV file) is chosen by AudioBackend.
//
// Threads and guarantees:
// - The output callback and the is-running listener run on the queue's own thread, never with a
//   lock of the queue held; the callback may enqueue and may call stop(false).
// - After a successful start() the listener always reports running and then, eventually, stopped,
//   even when nothing is enqueued or an asynchronous stop was asked for before the start.
// - stop(true) and dispose() return only when no callback or listener is running, and none runs
//   afterwards (dispose() fires no listener at all). So they must never be called while holding a
//   lock the callback takes, nor from the queue's own thread.
// - The other operations may be called from any thread. A disposed queue answers kAudioParamError.

namespace platform {

class AudioOutputQueue {
public:
    using OutputCallback = std::function<void(AudioOutputQueue& queue, AudioQueueBufferRef buffer)>;
    using IsRunningListener = std::function<void(AudioOutputQueue& queue)>;

    // Creates a stopped queue for format on the configured backend; null (and *status) when there is
    // no output or the format cannot be served.
    static std::unique_ptr<AudioOutputQueue> create(const AudioStreamBasicDescription& format,
        OutputCallback callback, OSStatus* status = nullptr);

    virtual ~AudioOutputQueue() = default;

    virtual OSStatus allocateBuffer(std::uint32_t bytes, AudioQueueBufferRef* buffer) = 0;
    // Appends the buffer's audioDataByteSize bytes to what is played; works before start() too.
    virtual OSStatus enqueueBuffer(AudioQueueBufferRef buffer) = 0;
    // Starts or resumes playback.
    virtual OSStatus start() = 0;
    // immediate: stop now and drop what is enqueued; otherwise play what is enqueued, then stop.
    virtual OSStatus stop(bool immediate) = 0;
    virtual OSStatus pause() = 0;
    virtual OSStatus dispose() = 0;
    virtual OSStatus setVolume(float volume) = 0;
    // One listener; called once per change of isRunning().
    virtual OSStatus setIsRunningListener(IsRunningListener listener) = 0;
    virtual bool isRunning() const = 0;
    virtual AudioStreamBasicDescription streamDescription() const = 0;
};

}
