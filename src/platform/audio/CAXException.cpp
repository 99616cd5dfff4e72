/*
 * Builds the audio exception with a bounded copy of the step name and formats statuses the way the
 * logs show them.
 */
#include "platform/audio/CAXException.h"

#include "platform/core/Log.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace platform {

CAXException::CAXException(const char* operation, OSStatus status)
    : mError(status)
{
    // snprintf truncates names longer than 255 characters and always terminates; a null name
    // becomes empty.
    std::snprintf(mOperation, sizeof mOperation, "%s", operation ? operation : "");
}

std::string CAXException::formatError(OSStatus status)
{
    const auto code = std::uint32_t(status);
    const unsigned char bytes[4] = { std::uint8_t(code >> 24), std::uint8_t(code >> 16), std::uint8_t(code >> 8),
        std::uint8_t(code) };
    bool printable = true;
    for (unsigned char b : bytes)
        printable = printable && std::isprint(b);
    char text[20];
    // For example kAudioParamError (-50) has unprintable bytes and lies in range, so it prints
    // "-50"; a code spelling 'lpcm' prints quoted.
    if (printable)
        std::snprintf(text, sizeof text, "'%c%c%c%c'", bytes[0], bytes[1], bytes[2], bytes[3]);
    else if (status > -200000 && status < 200000)
        std::snprintf(text, sizeof text, "%d", int(status));
    else
        std::snprintf(text, sizeof text, "0x%x", unsigned(code));
    return text;
}

void CAXException::print() const
{
    Log::print("Error: %s (%s)\n", mOperation, formatError(mError).c_str());
}

}
