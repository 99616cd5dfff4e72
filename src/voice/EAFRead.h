#pragma once

#include "platform/audio/AudioFile.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Reads a sound file at a sample rate and channel count of the caller's choice: the file's samples
// (8, 16, 24 or 32-bit integer PCM, any rate, any channels) are converted on the way (linear
// interpolation between neighbouring samples for the rate; channels are averaged down to one,
// copied up from one, else taken one for one) and handed out per channel, as 16-bit samples or as
// floats in -1..1. Reads run on from where the last one stopped; after the end of the file the
// arrays are filled with silence.
// One thread at a time, except fileNumFrames(), which any thread may ask.

namespace zolto {

class EAFRead {
public:
    EAFRead();
    ~EAFRead();
    EAFRead(const EAFRead&) = delete;
    EAFRead& operator=(const EAFRead&) = delete;

    // Opens path for reading at sampleRate with channels channels; 0 or the first failing status.
    platform::OSStatus openFileForRead(const QString& path, double sampleRate, int channels);
    // Reads frames frames into one array per channel, zero-filling after what was read. Answers the
    // frames read, -1 without a file, or the read's status when the file cannot be read (then also
    // in lastStatus(), which a successful read sets to 0: a status is not a frame count).
    std::int64_t readShortsConsecutive(std::int64_t frames, std::int16_t* const* arrays);
    std::int64_t readFloatsConsecutive(std::int64_t frames, float* const* arrays);
    // The file's length in its own frames; 0 without a file.
    std::int64_t fileNumFrames() const;
    void closeFile();

    bool extAFReachedEOF() const { return m_extAFReachedEOF; }
    int extAFNumChannels() const { return m_extAFNumChannels; }
    // Requested rate / the file's rate.
    double extAFRateRatio() const { return m_extAFRateRatio; }
    platform::OSStatus lastStatus() const { return m_lastStatus; }

private:
    // Converts the next frames into planar floats on the 16-bit scale (-32768..32767).
    std::int64_t readPlanar(std::int64_t frames);
    bool sourceFrame(std::int64_t index, float* out);
    bool fillSource(std::int64_t first, std::int64_t count);

    mutable std::mutex m_fileLock; // guards m_extAFRef for fileNumFrames()
    std::unique_ptr<platform::AudioFile> m_extAFRef;
    int m_extAFNumChannels = 0;
    double m_extAFRateRatio = 1.0;
    bool m_extAFReachedEOF = false;
    platform::OSStatus m_lastStatus = platform::kAudioNoErr;

    double m_position = 0; // in the file's frames
    std::int64_t m_sourceFirst = 0; // the file frame m_source starts at
    std::vector<float> m_source; // decoded file frames, interleaved, on the 16-bit scale
    std::vector<unsigned char> m_raw;
    std::vector<float> m_planar; // the client frames of one read, channel after channel
};

}
