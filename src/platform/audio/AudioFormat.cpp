#include "platform/audio/AudioFormat.h"
#include "platform/core/Settings.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace platform {

bool AudioFormat::isEncoderAvailable(std::uint32_t formatId)
{
    switch (formatId) {
    case kFormatMPEG4AAC:
        if (Settings::shared().boolean(kForceNoAACEncoderSetting))
            return false;
        return avcodec_find_encoder(AV_CODEC_ID_AAC) != nullptr;
    case kFormatLinearPCM:
        return avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE) != nullptr;
    default:
        return false;
    }
}

bool AudioFormat::isAACEncoderAvailable()
{
    return isEncoderAvailable(kFormatMPEG4AAC);
}

QString AudioFormat::fourCharText(std::uint32_t code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((code >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? QChar(c) : QChar('.');
    }
    return text;
}

}
