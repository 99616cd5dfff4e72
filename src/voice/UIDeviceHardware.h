#pragma once

#include <QString>

#include <optional>

// The device's model string and the small model code the audio route rule and the scene use.
// On Linux the model string is the machine name from uname (code 0); tests set another one.
// Main thread.

namespace zolto {

class UIDeviceHardware {
public:
    static QString platform();
    static int platformString();
    static int codeForPlatform(const QString& platform);
    // Replaces the machine's model string (tests); nullopt restores it.
    static void setPlatformOverride(std::optional<QString> platform);
};

}
