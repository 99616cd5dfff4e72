#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Our in-process transcoder: it takes the command-line argument vector the MP4 path builds (a sound
// file whose AAC packets are copied, a numbered JPEG sequence read with "-f image2 -r N", and the
// output options "-r", "-acodec copy", "-b", "-s", "-y") and writes an MP4 with MPEG-4 Part 2 video.
// Vectors it does not understand are refused with a clear error rather than half-obeyed. Each run
// is self-contained (no state survives it), never ends the process, and leaves no output file when
// it fails: it writes to a temporary name and renames on success. Runs on the calling thread.

namespace zolto {

class Transcoder {
public:
    // Receives the number of video frames written so far.
    using Progress = std::function<void(int framesWritten)>;
    // Receives the length of the input in tenths of a second, once, before encoding.
    using Duration = std::function<void(int tenths)>;

    struct Options {
        QString audioPath; // empty: no sound
        QString imagePattern; // printf-style: "%04d" for the frame number, "%%" for a '%'
        int inputFrameRate = 25;
        int outputFrameRate = 0; // 0: the input rate
        bool copyAudio = false;
        long long bitRate = 200000;
        int width = 0; // 0: the first frame's size
        int height = 0;
        bool overwrite = false;
        QString outputPath;
        // For callers in this process whose sound file is still being made: the video is encoded
        // first, then this is called (on the transcoding thread) and must answer whether the sound
        // file is ready; false fails the run with the error it sets. Not settable from a vector.
        std::function<bool(QString& error)> waitForAudio;
    };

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
// file named in argv may still be in the making when the call starts (see Options). Returns 0 on success and a
// negative code on failure (the reason is logged and, when error is given, put there).
int main_ffmpeg(int argc, const char* const* argv, const Transcoder::Progress& progress,
    const Transcoder::Duration& duration = {}, QString* error = nullptr,
    const std::function<bool(QString& error)>& waitForAudio = {});

}
