#pragma once

// One place for diagnostics: printf-style lines to standard error. The app switches it off at launch
// (its release build logs nothing) unless ZOLTO_LOG=1; tests keep it on.

namespace platform {

class Log {
public:
    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void setEnabled(bool enabled);
    static bool isEnabled();
};

}
