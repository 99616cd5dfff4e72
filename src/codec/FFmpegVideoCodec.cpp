/*
 * Implements the codec interface by handing transcodes to FFmpegTranscode and sound conversion to
 * AacConversion, and answers encoder questions from libavcodec's registered encoders. The exported
 * entry returns one static instance, built on its first call.
 */
#include "codec/FFmpegVideoCodec.h"
#include "codec/AacConversion.h"
#include "codec/FFmpegTranscode.h"
#include "platform/core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zolto {

namespace {

constexpr std::uint32_t kFormatMPEG4AAC = 0x61616320; // 'aac '
constexpr std::uint32_t kFormatLinearPCM = 0x6c70636d; // 'lpcm'

}

void FFmpegVideoCodec::setLogEnabled(bool enabled)
{
    platform::Log::setEnabled(enabled);
}

int FFmpegVideoCodec::transcode(const TranscodeOptions& options, const std::vector<QString>& framePaths,
    const Progress& progress, const Duration& duration, QString& error)
{
    return FFmpegTranscode::run(options, framePaths, progress, duration, error);
}

bool FFmpegVideoCodec::convertToAAC(const QString& inputPath, const QString& outputPath, QString& error)
{
    return AacConversion::convert(inputPath, outputPath, error);
}

bool FFmpegVideoCodec::hasEncoder(std::uint32_t formatId) const
{
    switch (formatId) {
    case kFormatMPEG4AAC:
        return avcodec_find_encoder(AV_CODEC_ID_AAC) != nullptr;
    case kFormatLinearPCM:
        // 'lpcm' is checked against the signed 16-bit little-endian PCM encoder; ids other than
        // the two constants answer false without asking FFmpeg.
        return avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE) != nullptr;
    default:
        return false;
    }
}

}

zolto::VideoCodec* zolto_video_codec()
{
    // A function-local static is built once, with thread-safe initialization, so every call
    // returns the same address.
    static zolto::FFmpegVideoCodec codec;
    return &codec;
}
