#pragma once

#include <cstdint>

// The description of a linear PCM stream passed by value between the audio queues, the audio files
// and the app's audio classes, plus the status codes they return. Plain data; any thread.

namespace platform {

using OSStatus = std::int32_t;

// Builds a four-character code such as 'lpcm' the way the status printer shows it.
constexpr std::uint32_t fourCharCode(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16)
        | (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

constexpr OSStatus kAudioNoErr = 0;
// A null, disposed or otherwise unusable handle or argument. The player ignores it when stopping.
constexpr OSStatus kAudioParamError = -50;
constexpr OSStatus kAudioNoDeviceError = OSStatus(fourCharCode("!dev"));
constexpr OSStatus kAudioStartFailedError = OSStatus(fourCharCode("strt"));
constexpr OSStatus kAudioFormatUnsupportedError = OSStatus(fourCharCode("fmt?"));
constexpr OSStatus kAudioFileNotFoundError = OSStatus(fourCharCode("!fil"));
constexpr OSStatus kAudioFileInvalidError = OSStatus(fourCharCode("dta?"));
constexpr OSStatus kAudioFileIOError = OSStatus(fourCharCode("io  "));
constexpr OSStatus kAudioSessionAlreadyInitialized = OSStatus(fourCharCode("init"));

constexpr std::uint32_t kAudioFormatLinearPCM = fourCharCode("lpcm");
constexpr std::uint32_t kLinearPCMFormatFlagIsSignedInteger = 4;
constexpr std::uint32_t kLinearPCMFormatFlagIsPacked = 8;

struct AudioStreamBasicDescription {
    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    // Signed, packed, interleaved integer PCM.
    static constexpr AudioStreamBasicDescription linearPCM(double rate, std::uint32_t channels, std::uint32_t bits)
    {
        AudioStreamBasicDescription d;
        d.sampleRate = rate;
        d.formatID = kAudioFormatLinearPCM;
        d.formatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
        d.bytesPerFrame = channels * (bits / 8);
        d.bytesPerPacket = d.bytesPerFrame;
        d.framesPerPacket = 1;
        d.channelsPerFrame = channels;
        d.bitsPerChannel = bits;
        return d;
    }

    bool isMono16BitPCM() const
    {
        return formatID == kAudioFormatLinearPCM && channelsPerFrame == 1 && bitsPerChannel == 16
            && bytesPerFrame == 2 && framesPerPacket == 1;
    }

    bool operator==(const AudioStreamBasicDescription&) const = default;
};

}
