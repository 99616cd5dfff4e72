#pragma once

#include "timeline/AnimLayeredImage.h"
#include "timeline/AnimRecordingImage.h"
#include "timeline/ProcessedVoiceSource.h"
#include "timeline/RecordingFormat.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The process-wide recording timeline. While the user records, every frame an animation shows is
// noted per layer (path, recording time, position, opacity) and every buffer the player plays is
// appended to a PCM track; stopping resolves the events into one layered frame per 0.1 s. Recording
// time leaves out the time the character listens.
// Threads: frames, start, stop and the listening marks come from the main thread; the sound calls
// come from the player's thread as well. m_lock guards the track, its write position, the
// pre-recording flags and the clock fields; it is recursive because the public operations call one
// another under it. The encoder reads the resolved frames and the track from its own thread after
// the stop.
//
// The lock order of the audio path, written once here, at the lowest layer that takes part. A
// thread holding one of these locks takes only locks further down the list:
//   1. AnimRecording's m_lock (the recording copies a ready utterance into its track under it)
//   2. the voice processor's processing lock: TalkAnimation::lock() once the scene gave the
//      processor its talk animation, else the processor's own (recursive: its operations lock
//      themselves and call one another, and the recorder holds it around check-and-flush)
//   3. TalkAnimation's chunk mutex (the mouth levels handed over under the processing lock)
// Leaves, never held while any other lock is taken: AQPlayer's mix-list mutex, the audio queues'
// own mutexes, NotificationCenter's mutex, the run loop's ticket mutex. The queues are never
// stopped or disposed while one of the locks above is held (that would wait for a callback that
// waits for the lock).

namespace zolto {

// The recording limit in seconds (45 with an AAC encoder, else 20) and the moment from which the
// scene counts down (limit - 10). Fixed when the shared recording is created; main thread.
inline int s_ANIM_RECORDING_MAX_DURATION = 45;
inline int s_ANIM_RECORDING_COUNTDOWN_AFTER = 35;

class AnimRecording {
public:
    // Receives the encoder's progress (0 to 1) on the main thread.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void updateConvertProgress(float) { }
    };

    static constexpr int kFramesPerSecond = 10;
    // Sound kept beyond the limit, so that the tail of the last second and a late stop still fit.
    static constexpr int kAudioMarginSeconds = 8;

    AnimRecording();
    ~AnimRecording();
    AnimRecording(const AnimRecording&) = delete;
    AnimRecording& operator=(const AnimRecording&) = delete;

    static AnimRecording& sharedRecording();
    // Drops the shared instance; the next sharedRecording() builds a new one. Main thread, while no
    // other thread uses the recording.
    static void releaseSharedRecording();
    // Whether the device can encode AAC (the MP4 path and the 45 s limit); asked when an instance is
    // created. By default the platform's encoder query answers (a setting can force it off).
    static void setAACEncoderAvailableQuery(std::function<bool()> query);
    // The character's idle picture, used for a recording whose base layer holds no event. The
    // animation engine keeps it in step with its start image.
    static void setIdleImagePath(const QString& path);
    static QString idleImagePath();

    // Recording control (main thread).
    void startRecording();
    void stopRecording();
    void markRecordingStop();
    void reInitForNewRecording();
    void setRecordingPaused(bool paused);
    bool recordingPaused() const { return m_recordingPaused.load(); }
    bool isRecording() const { return m_isRecording.load(); }
    bool isEndTimeSet() const { return mEndTime.load() != 0; }
    bool isAnimationReplay() const { return m_isAnimationReplay.load(); }
    void setIsAnimationReplay(bool replay) { m_isAnimationReplay.store(replay); }
    // Seconds since the start, listening time left out; frozen once the stop is marked.
    double recordingTime() const;
    double listeningTime() const;
    double recordingTimeToTimeStamp(double time) const;
    void markListeningStart();
    void markListeningStop();
    void markListeningCancelled();
    void seekRecordingOneFrameForward();
    void seekRecordingForward(double seconds);

    // Frames (main thread). A null path on layer 0 is ignored; on another layer it hides the layer.
    // A NaN correction on an overlay layer stamps it with the time of the last base frame.
    void addImage(const QString& path, int layer, QPointF position, float opacity, double correction);
    void addImage(const QString& path, int layer, QPointF position, float opacity);
    void addImage(const QString& path, double correction);
    void addImage(const QString& path);
    void addCurrentImage() { }
    // The events of a layer in the order they were added; nullptr for a missing layer unless
    // createIfMissing.
    std::vector<AnimRecordingImage>* getAnimationLayer(int layer, bool createIfMissing);
    static QString getLayerKey(int layer);
    // All layer keys in ascending numeric order.
    QStringList getLayersKeys() const;
    const std::map<int, std::vector<AnimRecordingImage>>& animationLayers() const { return mAnimationLayers; }
    // The resolved frames, one per 0.1 s; valid after stopRecording().
    const std::vector<AnimLayeredImage>& imagePaths() const { return mImagePaths; }

    // Sound (any thread).
    int addAudio(const int16_t* samples, int n);
    void clearAudioBufferFromRecordingTime(bool force);
    int readAudioFromBuffer(int16_t* dst, int start, int n);
    void updateAudioBufferFromRecordingTime(bool force);
    int addAudioFromSoundProcessingBufferToSoundStartMark(ProcessedVoiceSource& voice);

    // The track for the encoder: mCurrentAudioFrame samples of audioBuffer() are the recording's
    // sound after the stop.
    const int16_t* audioBuffer() const { return mAudioBuffer.get(); }
    int currentAudioFrame() const;
    int numberOfFramesMax() const;
    int startListeningAudioFrame() const { return mStartListeningAudioFrame; }

    // Options nothing in the app switches on, kept for completeness.
    bool addFullPreRecordingSound() const { return m_addFullPreRecordingSound; }
    void setAddFullPreRecordingSound(bool keep) { m_addFullPreRecordingSound = keep; }

    // Encoding state (used by the encoder and the sharing screens).
    // MP4 (an AAC encoder exists) or AVI; asked once, on first need, which also fixes the limit.
    bool isFFmpegVideo() const;
    bool isVideoProcessed() const { return m_isVideoProcessed.load(); }
    void setIsVideoProcessed(bool processed) { m_isVideoProcessed.store(processed); }
    QString processedVideoPath() const;
    void setProcessedVideoPath(const QString& path);
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    float progressBarBase() const { return m_progressBarBase; }
    void setProgressBarBase(float base) { m_progressBarBase = base; }
    float progressBarCurrentFactor() const { return m_progressBarCurrentFactor; }
    void setProgressBarCurrentFactor(float factor) { m_progressBarCurrentFactor = factor; }
    QString currentImagePath() const { return m_currentImagePath; }
    void setCurrentImagePath(const QString& path) { m_currentImagePath = path; }

    // Working folders: Caches/"vxarc"[/component] holds the encoding output, Caches/"vxarl" the
    // composed frames.
    static QString documentsPathAR(const QString& component = {});
    static QString layersPathAR(const QString& component = {});
    void deleteLayersDir();
    QString videoRecordingPath() const;
    // At launch: an encoding cut short by quitting leaves composed frames, sound and links behind.
    // Removes the composed-frames folder and everything in the output folder but the files named
    // in keep (a share that resumes after a restart still needs its video). Answers the number of
    // entries removed.
    static int removeEncodingLeftovers(const QStringList& keep);

    // The number of resolved frames for a recording time: whole seconds, with a tail of more than
    // 0.6 s and at most 1.6 s.
    static int frameCountForRecordingTime(double recordingTime);

private:
    void processImagesWithTime();
    void setWritePosition(long long position);
    // Asks the encoder query once and fixes the path, the limit and the track's capacity.
    void chooseVideoPath() const;
    double now() const;

    std::atomic<double> mEndTime { 0 };
    double mStartTime = 0; // guarded by m_lock when written
    double mStartListeningTime = 0;
    int mStartListeningAudioFrame = -1;
    bool mDidStartToListen = false;
    std::map<int, std::vector<AnimRecordingImage>> mAnimationLayers; // main thread
    QString m_currentImagePath;
    std::vector<AnimLayeredImage> mImagePaths; // main thread; read by the encoder after the stop
    mutable int mNumberOfFramesMax = 0; // guarded by m_lock; lowered once by chooseVideoPath()
    int mCurrentAudioFrame = 0; // guarded by m_lock
    std::unique_ptr<int16_t[]> mAudioBuffer; // guarded by m_lock
    std::atomic<bool> m_isRecording { false };
    bool m_didAddSoundWhileNotRecording = false; // guarded by m_lock
    double mPreRecSoundStartTime = 0; // guarded by m_lock
    std::atomic<bool> m_isAnimationReplay { false };
    bool m_didAddSoundFromLastClearAudioRecBuffer = false;
    std::atomic<bool> m_recordingPaused { false };
    bool m_addFullPreRecordingSound = false;
    float m_progressBarBase = 0;
    float m_progressBarCurrentFactor = 0;
    std::atomic<bool> m_isVideoProcessed { false };
    QString m_processedVideoPath; // guarded by m_lock
    mutable bool mIsFFmpegVideo = true; // set once by chooseVideoPath()
    std::function<bool()> m_encoderQuery;
    mutable std::once_flag m_videoPathChosen;
    Delegate* m_delegate = nullptr;
    double m_lastBaseLayerTimestamp = 0;
    QString m_lastPreRecBaseLayerImagePath; // main thread

    mutable std::recursive_mutex m_lock;
};

}
