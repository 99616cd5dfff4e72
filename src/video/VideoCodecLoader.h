#pragma once

#include "codec/VideoCodec.h"

#include <QString>

// Loads the encoding module (FFmpeg and the code on it) the first time a caller needs it, and keeps
// it for the life of the process. The module is looked for in ZOLTO_CODEC_MODULE when set, beside
// the executable, then where the build put it. A module that is missing, broken or of another
// interface version gives no codec and a clear error; a later call tries again. Thread-safe.

namespace zolto {

class VideoCodecLoader {
public:
    static constexpr const char* kModuleFileName = "zolto-videocodec.so";

    // The loaded codec, or null with the reason in error.
    static VideoCodec* codec(QString* error = nullptr);
    // Whether the module has been loaded in this process (start-up must leave it unloaded).
    static bool isLoaded();
    // The places looked at, in order.
    static QStringList candidatePaths();
};

}
