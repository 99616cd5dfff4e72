#pragma once

// One place for diagnostics: printf-style lines to standard error. The app switches it off at launch
// (its release build logs nothing) unless ZOLTO_LOG=1; tests keep it on.
// error() is for the few things a user must hear of (a bad audio input file, no usable sound
// device, settings that cannot be saved): always printed, as one line, to the standard error the
// process started with, even after the launch sends standard error to /dev/null.

namespace platform {

class Log {
public:
    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // One line (a trailing newline is added when missing), prefixed "zolto: ".
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Keeps the current standard error for error(); call before standard error is redirected.
    static void keepErrorStream();
};

}
