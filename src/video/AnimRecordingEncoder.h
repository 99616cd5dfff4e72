#pragma once

#include "timeline/AnimRecording.h"
#include "video/AviWriter.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <vector>

// Turns a stopped recording into a video file: composes every frame that has overlays into a JPEG
// (on a thread pool), and runs one of two paths: MP4 (sound as WAV, then AAC in CAF, one link per
// frame, then the in-process transcoder) when the recording is an FFmpeg video, else the app's
// own Motion-JPEG AVI. Success shows as the recording's isVideoProcessed() and processedVideoPath();
// a failed run leaves no video file behind. Runs on the caller's thread (the sharing screen's
// background thread); progress reaches the delegate on the main thread, and the encoder waits
// until it has been handled. The recording must not change while it runs (it is stopped).

namespace zolto {

class AnimRecordingEncoder {
public:
    static constexpr const char* kAudioWavName = "AR_Audio.wav";
    static constexpr const char* kAudioCafName = "AR_Audio.caf";
    static constexpr const char* kFrameLinkPattern = "AR_%04d.jpg";
    static constexpr const char* kComposedFramePattern = "VideoFrame%03d.jpg";
    static constexpr int kFramesPerSecond = 10;
    static constexpr int kMP4JpegQuality = 70;
    static constexpr int kAVIJpegQuality = 40;

    explicit AnimRecordingEncoder(AnimRecording& recording);

    // The encoding entry. Returns at once when the recording is already encoded. True when a video
    // was made (the same as the recording's isVideoProcessed() afterwards).
    bool writeFilesForVideoEncoding(AnimRecording::Delegate* delegate);
    // Removes "vxarc" and "vxarl" with everything in them; the recording is then no longer encoded.
    void deleteFilesForVideoEncoding();

    // Composes (or, for a plain frame, resizes once per encoding) one frame into "vxarl"; answers
    // the JPEG's path, empty when it could not be made. Thread-safe for distinct frame numbers.
    QString getJpgDataForLayeredImage(const AnimLayeredImage& image, QSize size, int frameNumber, QByteArray* outData);
    // Overlay pictures read once per encoder: a sprite is drawn on many frames. Bounded, as some
    // recordings overlay many different pictures. Thread-safe.
    class OverlayCache {
    public:
        static constexpr qsizetype kBytes = 4 * 1024 * 1024;
        QImage load(const QString& path);

    private:
        std::mutex m_mutex; // guards the two below
        QHash<QString, QImage> m_images;
        qsizetype m_bytes = 0;
    };

    // The frame drawn at the base image's size in points: the base, then each overlay at its
    // position with its opacity, read through overlays when given. Null when the base image cannot
    // be read.
    static QImage mergeLayers(const AnimLayeredImage& image, OverlayCache* overlays = nullptr);
    QByteArray resizeAndRecompressImageFrame(const QImage& image, QSize size) const;
    // Reports k frames done of the current phase to the delegate.
    void updateProgress(int framesDone);

    // The MP4 path's files: the WAV, the AAC in CAF and the frame links. False on the first failure.
    bool writeFilesForVideoEncodingFFMPEG();
    bool writeSoundToWAVFileMono(const QString& path, QString* error = nullptr);
    // One block of k frames' sound for the AVI path, from sample s; answers the samples written (0
    // when fewer than a whole block remain).
    int addAudioToMJPEG(int s, AviWriter& writer, const AviWriter::Audio& audio, int frames);

    // The transcoder's 19 arguments for the current device (tablet or not) and folders.
    static QStringList ffmpegArguments(bool tablet);
    static QSize videoSize(bool mp4, bool tablet);
    static int bitRate(bool tablet);

    // A flag the encoder checks between frames: once it is up, the run stops, reports nothing more
    // and leaves no output behind. Set before the run; the flag must outlive it.
    void setCancelFlag(const std::atomic<bool>* cancelled) { m_cancelled = cancelled; }
    bool isCancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_acquire); }

    // Composition threads; 0 (the default): as many as the machine has cores, at most this many.
    static constexpr int kDefaultCompositionThreads = 4;
    void setCompositionThreads(int threads) { m_compositionThreads = threads; }
    // The frames' JPEG paths in frame order, as used by the last run.
    const QStringList& imageFinalPaths() const { return mImageFinalPaths; }
    QString lastError() const { return m_lastError; }

private:
    bool composeFramesForMP4();
    bool runMP4Path();
    // The MP4 path's files in two parts: the WAV and the frame links, then the AAC conversion
    // (which may run on another thread: it reports through error only).
    bool writeSoundAndLinks();
    bool convertSound(QString& error);
    bool runAVIPath();
    // The track's usable length: never past its capacity.
    int soundSampleCount() const;
    void noteFailure(const QString& text);

    AnimRecording& m_recording;
    QStringList mImageFinalPaths;
    QSize m_videoSize;
    int m_jpegQuality = kMP4JpegQuality;
    bool m_tablet = false;
    int m_compositionThreads = 0;
    QString m_lastError;
    const std::atomic<bool>* m_cancelled = nullptr;
    OverlayCache m_overlays;
};

}
