#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// What the encoding module does on FFmpeg's libraries, seen from the app: transcode numbered frames
// and an AAC sound into an MP4, convert a sound file to AAC in CAF, and say whether an encoder
// exists. The app never links FFmpeg; the video target loads the module that implements this when a
// recording is first encoded (see VideoCodecLoader). Every call runs on the calling thread; the
// object itself keeps no state between calls, so any thread may use it.

namespace zolto {

// One transcode, as the argument vector describes it (see Transcoder::parseArguments).
struct TranscodeOptions {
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
    // With waitForAudio: answers at once whether the sound file is ready (waitForAudio would not
    // wait). Asked between frames; from the first yes the video encoded so far is written out and
    // the rest goes straight to the file, so a long video is not held whole in memory. Not set:
    // the whole video is encoded before waitForAudio is called.
    std::function<bool()> audioReady;
    // Asked before each frame (on the transcoding thread): yes ends the run at once as failed,
    // leaving no output file. The app quitting must not wait for the rest of a video.
    std::function<bool()> cancelled;
};

class VideoCodec {
public:
    // Receives the number of video frames written so far.
    using Progress = std::function<void(int framesWritten)>;
    // Receives the length of the input in tenths of a second, once, before encoding.
    using Duration = std::function<void(int tenths)>;

    // The module's one exported C function; it answers the module's single codec object.
    static constexpr const char* kEntryName = "zolto_video_codec";
    // Bumped whenever this interface changes, so a stale module is refused rather than misused.
    static constexpr int kInterfaceVersion = 3;

    virtual ~VideoCodec() = default;

    virtual int interfaceVersion() const = 0;
    // The module keeps its own diagnostics switch; the app hands its own over at load.
    virtual void setLogEnabled(bool enabled) = 0;

    // Encodes the frames (files in play order) and the options' sound into the options' output.
    // 0 on success; otherwise a negative code with the reason in error, and no output file is left.
    virtual int transcode(const TranscodeOptions& options, const std::vector<QString>& framePaths,
        const Progress& progress, const Duration& duration, QString& error)
        = 0;
    // A whole sound file (any format libavformat reads) to AAC in CAF at the input's rate and
    // channels. False with the reason in error; no output file is left behind then.
    virtual bool convertToAAC(const QString& inputPath, const QString& outputPath, QString& error) = 0;
    // Whether this FFmpeg build has an encoder for a four-character format id ('aac ', 'lpcm').
    virtual bool hasEncoder(std::uint32_t formatId) const = 0;
};

}
