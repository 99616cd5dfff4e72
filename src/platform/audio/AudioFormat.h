#pragma once

#include <QString>
#include <cstdint>

// Questions about audio formats the app can produce: may an encoder for a format be used? The
// encoders themselves live in the encoding module, loaded only when first needed, which the video
// target asks on top of this (ConvertAudioUtils); here the answer is the formats the app writes. The
// AAC answer can be forced to "no" by the boolean setting "ForceNoAACEncoder" (user default or
// ZOLTO_SETTING_FORCENOAACENCODER), so the path taken on devices without an AAC encoder can be run
// on a machine that has one. Thread-safe.

namespace platform {

class AudioFormat {
public:
    // Four-character format ids, as the audio file formats write them.
    static constexpr std::uint32_t kFormatMPEG4AAC = 0x61616320; // 'aac '
    static constexpr std::uint32_t kFormatLinearPCM = 0x6c70636d; // 'lpcm'

    static constexpr const char* kForceNoAACEncoderSetting = "ForceNoAACEncoder";

    // The format is one the app encodes (AAC or linear PCM) and is not switched off by the setting.
    static bool isEncoderAvailable(std::uint32_t formatId);
    static bool isAACEncoderAvailable();

    // "aac " from 0x61616320; non-printable bytes become '.'.
    static QString fourCharText(std::uint32_t code);
};

}
