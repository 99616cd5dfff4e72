#pragma once

#include "codec/VideoCodec.h"

// One transcode on FFmpeg's libraries: the numbered frames (JPEG or PNG, decoded and scaled ahead on
// two threads) into MPEG-4 Part 2 video, the AAC sound copied beside it, written to a temporary name
// and renamed when complete. Runs on the calling thread; nothing survives the call.

namespace zolto {

class FFmpegTranscode {
public:
    // 0 on success; otherwise a negative code with the reason in error, and no output file.
    static int run(const TranscodeOptions& options, const std::vector<QString>& framePaths,
        const VideoCodec::Progress& progress, const VideoCodec::Duration& duration, QString& error);
};

}
