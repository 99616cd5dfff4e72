#pragma once

#include "codec/VideoCodec.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Our in-process transcoder: it takes the command-line argument vector the MP4 path builds (a sound
// file whose AAC packets are copied, a numbered JPEG sequence read with "-f image2 -r N", and the
// output options "-r", "-acodec copy", "-b", "-s", "-y") and writes an MP4 with MPEG-4 Part 2 video.
// Vectors it does not understand are refused with a clear error rather than half-obeyed. Each run
// is self-contained (no state survives it), never ends the process, and leaves no output file when
// it fails: it writes to a temporary name and renames on success. Runs on the calling thread. The
// encoding itself is the encoding module's (loaded on the first run); a module that cannot be loaded
// fails the run with the reason.

namespace zolto {

class Transcoder {
public:
    using Progress = VideoCodec::Progress;
    using Duration = VideoCodec::Duration;
    using Options = TranscodeOptions;

    // Reads an argument vector (entry 0 is the program name). Empty, with the reason in error,
    // when the vector holds anything the transcoder does not support.
    static std::optional<Options> parseArguments(const QStringList& arguments, QString* error);

    // The file name for frame number n of a pattern; empty when the pattern is not one number
    // directive ("%d", "%4d", "%04d") with any "%" else written as "%%".
    static QString expandPattern(const QString& pattern, int n, QString* error = nullptr);
    // The pattern that names a literal folder followed by a file pattern: every '%' of the folder
    // is doubled, so a '%' in the folder's path can never act as a directive.
    static QString escapeForPattern(const QString& literal);

    // 0 on success; otherwise a negative code, with the reason in lastError().
    int run(const Options& options, const Progress& progress = {}, const Duration& duration = {});
    QString lastError() const { return m_lastError; }

private:
    QString m_lastError;
};

// The command-line form: runs one transcode as if started with argv. With waitForAudio, the sound
// file named in argv may still be in the making when the call starts, and audioReady may say when
// it is there; cancelled stops the run between frames (see Options). Returns 0 on success and a
// negative code on failure (the reason is logged and, when error is given, put there).
int main_ffmpeg(int argc, const char* const* argv, const Transcoder::Progress& progress,
    const Transcoder::Duration& duration = {}, QString* error = nullptr,
    const std::function<bool(QString& error)>& waitForAudio = {}, const std::function<bool()>& audioReady = {},
    const std::function<bool()>& cancelled = {});

}
