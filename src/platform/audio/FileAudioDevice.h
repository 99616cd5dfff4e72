#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioFile.h"

#include <memory>
#include <mutex>

// The file backend's "sound card": one input WAV read from front to back across every input queue
// (as a microphone goes on in time while nobody records), and one output WAV that every output queue
// appends to. The input is streamed from the file, never loaded whole. A bad input file is reported
// once on standard error (see Log::error). Thread-safe.

namespace platform {

class FileAudioDevice {
public:
    static FileAudioDevice& shared();

    // Closes the output and forgets the input; the next use opens the configured files again.
    void reset(const AudioBackend::Config& config);

    // Whether an input queue for format can be served: the input file (when given) must be 16-bit
    // PCM with the same rate and channels.
    OSStatus checkInput(const AudioStreamBasicDescription& format);
    // Copies the next bytes of input, silence after the end of the file.
    void readInput(void* data, std::size_t bytes);
    std::int64_t inputFramesRead() const;

    // Clock-paced input: an open input queue and how far it has read. inputCaughtUp(t) says whether
    // every open one had nothing more to read at clock time t, so that everything before t has
    // reached the queue's callback (true when none is open). For tests that drive the clock.
    void clockInputOpened(double time);
    void clockInputCaughtUp(double time);
    void clockInputClosed();
    bool inputCaughtUp(double time) const;

    // Appends to the output file, creating it in the first writer's format.
    OSStatus writeOutput(const AudioStreamBasicDescription& format, const void* data, std::size_t bytes);
    OSStatus openOutput(const AudioStreamBasicDescription& format);

private:
    OSStatus loadInputLocked();
    OSStatus openOutputLocked(const AudioStreamBasicDescription& format);

    mutable std::mutex m_mutex; // guards everything below
    AudioBackend::Config m_config;
    bool m_configured = false;
    bool m_inputLoaded = false;
    OSStatus m_inputStatus = kAudioNoErr;
    AudioStreamBasicDescription m_inputFormat;
    std::unique_ptr<AudioFile> m_input;
    std::int64_t m_inputPacket = 0; // next packet of m_input
    std::size_t m_inputPos = 0;     // bytes handed out, silence after the end included
    bool m_reportedFormat = false;
    std::unique_ptr<AudioFile> m_output;
    int m_clockInputs = 0;
    double m_clockInputCaughtUp = 0;
};

}
