#pragma once

#include "platform/audio/AudioStreamBasicDescription.h"

#include <cstddef>

// The backend end of the threaded audio queues: where output bytes go and input bytes come from.
// A driver is opened, used and closed on its queue's thread only, except setVolume.

namespace platform {

class AudioOutputDriver {
public:
    virtual ~AudioOutputDriver() = default;
    virtual OSStatus open(const AudioStreamBasicDescription& format) = 0;
    // Takes up to bytes; returns how many it took (0 when the device is full). May block to pace.
    virtual std::size_t write(const void* data, std::size_t bytes) = 0;
    // Everything written has been heard.
    virtual bool drained() = 0;
    // The sound has begun to come out (a device may take a while after it opened).
    virtual bool hasStarted() { return true; }
    virtual void close(bool discard) = 0;
    virtual void setVolume(float volume) = 0;
    // The driver lives on Qt objects whose events the queue's thread must process.
    virtual bool pumpsEvents() const { return false; }
};

class AudioInputDriver {
public:
    virtual ~AudioInputDriver() = default;
    virtual OSStatus open(const AudioStreamBasicDescription& format) = 0;
    // Reads up to bytes of captured audio; returns how many (0 when none is ready). May block to pace.
    virtual std::size_t read(void* data, std::size_t bytes) = 0;
    // True when audio is not lost while no buffer is enqueued (an untimed file): the queue then waits
    // for a buffer instead of reading and dropping.
    virtual bool waitsForBuffers() const { return false; }
    // True when audio becomes ready without anything waking the queue (a clock-paced file): when
    // none is ready, the queue looks again after a short wait.
    virtual bool polls() const { return false; }
    virtual void close() = 0;
    virtual bool pumpsEvents() const { return false; }
};

}
