#pragma once

#include <QString>

#include <optional>

// Which backend the audio queues and the audio session use, from ZOLTO_AUDIO:
//   device (the default)  the sound server's default input and output through Qt Multimedia;
//   file:in=PATH,out=PATH[,pace=realtime|untimed|clock][,noinput][,failstart=input|output|both]
//                         input read from a 16-bit WAV (silence after its end, silence without in=),
//                         output appended to a WAV (nothing written without out=); realtime paces
//                         both like a device (the default), untimed runs as fast as the app goes
//                         and never drops input; clock delivers input as the shared clock moves
//                         on from the input queue's start (a manual clock in tests paces the
//                         microphone; output is untimed); noinput reports no microphone; failstart
//                         makes queue starts fail.
// Read once at first use; tests replace it with configure(). Thread-safe.

namespace platform {

class AudioBackend {
public:
    enum class Kind { Device, File };
    enum class Pace { Realtime, Untimed, Clock };

    struct Config {
        Kind kind = Kind::Device;
        QString inPath;
        QString outPath;
        Pace pace = Pace::Realtime;
        bool noInput = false;
        bool failInputStart = false;
        bool failOutputStart = false;
    };

    static Config current();
    // Replaces the configuration; closes the file backend's output and rewinds its input.
    static bool configure(const QString& setting, QString* error = nullptr);
    static void setConfig(const Config& config);
    static std::optional<Config> parse(const QString& setting, QString* error = nullptr);

    // Whether the backend has a microphone / a place to play to right now.
    static bool inputAvailable();
    static bool outputAvailable();
};

}
