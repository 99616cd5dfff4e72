/*
 * Answers which encoder formats may be used, consulting the shared settings only for AAC, and
 * renders four-character codes as text.
 */
#include "platform/audio/AudioFormat.h"
#include "platform/core/Settings.h"

namespace platform {

bool AudioFormat::isEncoderAvailable(std::uint32_t formatId)
{
    if (formatId != kFormatMPEG4AAC && formatId != kFormatLinearPCM)
        return false;
    if (formatId == kFormatMPEG4AAC && Settings::shared().boolean(kForceNoAACEncoderSetting))
        return false;
    return true;
}

bool AudioFormat::isAACEncoderAvailable()
{
    return isEncoderAvailable(kFormatMPEG4AAC);
}

QString AudioFormat::fourCharText(std::uint32_t code)
{
    QString text;
    // Walks the bytes most significant first, so a code whose low byte is 0x01 ends in '.'.
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((code >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? QChar(c) : QChar('.');
    }
    return text;
}

}
