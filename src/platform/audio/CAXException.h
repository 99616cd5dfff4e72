#pragma once

#include "platform/audio/AudioStreamBasicDescription.h"

#include <exception>
#include <string>

// The exception of the audio code: a short message (at most 255 characters) naming the step that
// failed and the platform status. Thrown only inside audio code and caught at the top of the
// operation that started the step; never crosses a thread boundary.

namespace platform {

class CAXException : public std::exception {
public:
    CAXException(const char* operation, OSStatus status);

    const char* what() const noexcept override { return mOperation; }
    const char* operation() const { return mOperation; }
    OSStatus status() const { return mError; }

    // The status as the logs show it: 'abcd' when all four bytes are printable, else a decimal number
    // when it lies strictly between -200000 and 200000, else 0x%x.
    static std::string formatError(OSStatus status);

    // Prints "Error: <operation> (<status>)\n" to the log.
    void print() const;

private:
    char mOperation[256];
    OSStatus mError;
};

// Throws a CAXException with the operation's text when status is not 0.
inline void throwIfError(OSStatus status, const char* operation)
{
    if (status != kAudioNoErr)
        throw CAXException(operation, status);
}

}
