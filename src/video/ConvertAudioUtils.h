#pragma once

#include <QString>
#include <cstdint>

// Sound conversions of the MP4 path: the recording's track as a WAV file, and WAV to AAC in a CAF
// file (libavcodec's AAC encoder in the encoding module, loaded on first use). Also the encoder test
// that decides between the MP4 and the AVI path. Class-level operations only; any thread, one
// conversion per call.

namespace zolto {

class ConvertAudioUtils {
public:
    // Converts a whole audio file (any format libavformat reads) to AAC at the input's sample rate
    // and channel count, written as CAF. False when a step fails; the reason is logged and put in
    // error, and no output file is left behind.
    static bool convertToAAC(const QString& inputPath, const QString& outputPath, QString* error = nullptr);

    // The format is allowed (platform::AudioFormat) and the encoding module has an encoder for it.
    static bool isAudioEncoderAvailable(std::uint32_t formatId);
    static bool isAACAudioEncoderAvailable();
    // The encoding module's own answer (loading it); false when it cannot be loaded, so that a
    // machine without the module records for the AVI path, which needs none of it.
    static bool moduleHasEncoder(std::uint32_t formatId);

    // Writes 16-bit mono PCM with a canonical 44-byte WAV header, replacing an existing file.
    static bool writeMonoWAV(const QString& path, const std::int16_t* samples, std::int64_t count,
        int sampleRate, QString* error = nullptr);
};

}
