/*
 * Keeps the process-wide recording timeline: a shared instance created on first use, image events
 * per layer stamped in recording time, and a fixed-capacity PCM track that the player's thread
 * appends to. startRecording drops or carries over sound heard just before the start. addImage and
 * addAudio then fill the timeline. stopRecording freezes the end time, cuts or pads the track to
 * the video's length, and resolves the events into one AnimLayeredImage per tenth of a second. The
 * MP4-or-AVI choice, and with it the limit and the track's capacity, is made once on first need by
 * chooseVideoPath. The last helpers manage the working folders under the caches path.
 */
#include "timeline/AnimRecording.h"
#include "platform/audio/AudioFormat.h"

#include "platform/core/Clock.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zolto {

namespace {

const char* const kEncodingFolderName = "vxarc";
const char* const kLayersFolderName = "vxarl";
const char* const kVideoFileMP4 = "AR_Video.mp4";
const char* const kVideoFileAVI = "AR_Video.avi";

// These are the limits in seconds for the MP4 and AVI paths. The countdown begins
// kCountdownBeforeLimit seconds before the limit, for example after 35 s of 45 or 10 s of 20.
constexpr int kLimitWithAAC = 45;
constexpr int kLimitWithoutAAC = 20;
constexpr int kCountdownBeforeLimit = 10;
// One frame at kFramesPerSecond, used by the one-frame seek.
constexpr double kFrameDuration = 0.1;
// See AnimRecordingImage: times that should sit on a frame boundary may fall a hair short of it.
constexpr double kFrameBoundaryTolerance = 1e-6;

std::mutex g_sharedMutex; // guards g_shared
std::unique_ptr<AnimRecording> g_shared;
// A separate lock, so that a query may itself reach the shared recording.
std::mutex g_hookMutex; // guards g_aacQuery and g_idleImagePath
std::function<bool()> g_aacQuery;
QString g_idleImagePath;

}

// The instance is built on the first call under g_sharedMutex, so concurrent first callers get the
// same object. The reference stays valid until releaseSharedRecording.
AnimRecording& AnimRecording::sharedRecording()
{
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared)
        g_shared = std::make_unique<AnimRecording>();
    return *g_shared;
}

void AnimRecording::releaseSharedRecording()
{
    // The instance is moved out under the lock but destroyed only when old leaves scope, after the
    // lock is released, so its destructor runs without g_sharedMutex held.
    std::unique_ptr<AnimRecording> old;
    {
        std::lock_guard lock(g_sharedMutex);
        old = std::move(g_shared);
    }
}

void AnimRecording::setAACEncoderAvailableQuery(std::function<bool()> query)
{
    std::lock_guard lock(g_hookMutex);
    g_aacQuery = std::move(query);
}

void AnimRecording::setIdleImagePath(const QString& path)
{
    std::lock_guard lock(g_hookMutex);
    g_idleImagePath = path;
}

QString AnimRecording::idleImagePath()
{
    std::lock_guard lock(g_hookMutex);
    return g_idleImagePath;
}

AnimRecording::AnimRecording()
{
    // Composed frames left by an earlier instance are removed at construction. The query is copied
    // under g_hookMutex, so a later setAACEncoderAvailableQuery does not affect this instance.
    deleteLayersDir();
    {
        std::lock_guard lock(g_hookMutex);
        m_encoderQuery = g_aacQuery;
    }
    // The encoder is asked when the answer is first needed (it may load the encoding module, which
    // start-up must not); until then the track has room for the longer limit.
    mNumberOfFramesMax = s_APP_RECORD_SAMPLE_RATE * (kLimitWithAAC + kAudioMarginSeconds);
    // Left unfilled: each recording clears what it uses at its start, and untouched pages cost no
    // memory while nobody records.
    mAudioBuffer = std::make_unique_for_overwrite<int16_t[]>(std::size_t(mNumberOfFramesMax));
    // Reserves 11 entries per second of the longer limit. For example, a 45 s recording resolves
    // to 460 frames, within the 495 reserved.
    mImagePaths.reserve(std::size_t(kLimitWithAAC) * 11);
}

void AnimRecording::chooseVideoPath() const
{
    // call_once runs this body only for the first caller among startRecording, isFFmpegVideo,
    // numberOfFramesMax and videoRecordingPath. Concurrent callers wait until it finishes. Without
    // AAC the limit becomes 20, the countdown starts after 10 s and the capacity becomes the
    // sample rate × 28 s.
    std::call_once(m_videoPathChosen, [this] {
        // An installed query takes precedence over the platform's encoder check.
        const bool mp4 = m_encoderQuery ? m_encoderQuery() : platform::AudioFormat::isAACEncoderAvailable();
        const int limit = mp4 ? kLimitWithAAC : kLimitWithoutAAC;
        // The query is asked before m_lock is taken; only the writes of its outcome happen under
        // the lock.
        std::lock_guard lock(m_lock);
        mIsFFmpegVideo = mp4;
        s_ANIM_RECORDING_COUNTDOWN_AFTER = limit - kCountdownBeforeLimit;
        s_ANIM_RECORDING_MAX_DURATION = limit;
        mNumberOfFramesMax = s_APP_RECORD_SAMPLE_RATE * (limit + kAudioMarginSeconds);
    });
}

bool AnimRecording::isFFmpegVideo() const
{
    chooseVideoPath();
    return mIsFFmpegVideo;
}

int AnimRecording::numberOfFramesMax() const
{
    chooseVideoPath();
    std::lock_guard lock(m_lock);
    return mNumberOfFramesMax;
}

AnimRecording::~AnimRecording() = default;

double AnimRecording::now() const
{
    return platform::Clock::shared().now();
}

// ---- recording control ----

void AnimRecording::startRecording()
{
    // This must run before the clamp and the fill below, so that mNumberOfFramesMax already has
    // its final value when the track is cleared up to it.
    chooseVideoPath();
    std::lock_guard lock(m_lock);
    // Sound heard before the first recording may have run past the limit chosen just now.
    mCurrentAudioFrame = std::min(mCurrentAudioFrame, mNumberOfFramesMax);
    m_isAnimationReplay.store(false);
    double start = now();
    mStartTime = start;

    // The flag and mPreRecSoundStartTime are set by addAudio when sound arrives while idle. Only
    // in that case does any of the buffer survive the start.
    if (m_didAddSoundWhileNotRecording && start - mPreRecSoundStartTime > 0) {
        double heardBefore = start - mPreRecSoundStartTime;
        if (m_addFullPreRecordingSound) {
            mStartTime = mPreRecSoundStartTime;
        } else {
            // The player writes ahead of what is heard: what it wrote beyond the start moment is
            // the beginning of the recording's sound.
            long long skip = std::min<long long>((long long)(heardBefore * s_APP_RECORD_SAMPLE_RATE), mCurrentAudioFrame);
            int remaining = int(mCurrentAudioFrame - skip);
            if (remaining > 0)
                std::memmove(mAudioBuffer.get(), mAudioBuffer.get() + skip, std::size_t(remaining) * sizeof(int16_t));
            mCurrentAudioFrame = std::max(remaining, 0);
        }
    } else {
        mCurrentAudioFrame = 0;
    }
    m_didAddSoundWhileNotRecording = false;

    // The buffer was allocated unfilled, so everything after the kept sound is zeroed up to
    // capacity.
    std::fill(mAudioBuffer.get() + mCurrentAudioFrame, mAudioBuffer.get() + mNumberOfFramesMax, int16_t(0));

    m_isRecording.store(true);
    mImagePaths.clear();
    if (!m_addFullPreRecordingSound)
        mAnimationLayers.clear();

    // Listening state starts empty: no listening start sample (-1) and no open listening interval.
    mStartListeningTime = start;
    mStartListeningAudioFrame = -1;
    mDidStartToListen = false;
    mEndTime.store(0);
    m_didAddSoundFromLastClearAudioRecBuffer = false;

    if (m_recordingPaused.load()) {
        // A paused recording starts with an open pause interval.
        m_recordingPaused.store(false);
        // markListeningStart returns early while paused, so the flag is lowered for this call and
        // raised again. Ending the pause later calls markListeningStop, which moves mStartTime
        // forward by the paused span.
        markListeningStart();
        m_recordingPaused.store(true);
    }

    // The last base image shown before recording began is added at recording time zero, so the
    // first frames have a picture. std::exchange empties the member so the image is used once.
    if (!m_lastPreRecBaseLayerImagePath.isNull()) {
        QString path = std::exchange(m_lastPreRecBaseLayerImagePath, QString());
        addImage(path);
    }
}

void AnimRecording::stopRecording()
{
    std::lock_guard lock(m_lock);
    // m_isRecording falls first so that addImage stops accepting events. Replay is raised before
    // resolving, so addAudio refuses sound while the track is trimmed.
    m_isVideoProcessed.store(false);
    m_isRecording.store(false);
    // If markRecordingStop already ran, the end time it froze is kept rather than stamped again.
    if (mEndTime.load() == 0)
        markRecordingStop();
    m_isAnimationReplay.store(true);
    processImagesWithTime();
}

void AnimRecording::markRecordingStop()
{
    std::lock_guard lock(m_lock);
    mEndTime.store(now());
    // This clears a pending pause. markListeningStop moves mStartTime only while m_isRecording is
    // still set, so when called from stopRecording the pause flag is merely lowered.
    if (m_recordingPaused.load())
        setRecordingPaused(false);
}

// Clearing the end time and the replay flag lets addAudio accept sound again and makes
// recordingTime follow the clock.
void AnimRecording::reInitForNewRecording()
{
    std::lock_guard lock(m_lock);
    mEndTime.store(0);
    m_isAnimationReplay.store(false);
}

void AnimRecording::setRecordingPaused(bool paused)
{
    std::lock_guard lock(m_lock);
    if (paused) {
        markListeningStart();
        m_recordingPaused.store(true);
    } else {
        m_recordingPaused.store(false);
        markListeningStop();
    }
}

double AnimRecording::recordingTime() const
{
    std::lock_guard lock(m_lock);
    double end = mEndTime.load();
    // A zero end time means no stop has been marked. For example, a start at clock 100 and an end
    // stamped at 112.5 give 12.5. Listening and paused spans move mStartTime forward and seeks
    // move it back, which is how those spans are left out or added.
    return (end != 0 ? end : now()) - mStartTime;
}

double AnimRecording::listeningTime() const
{
    std::lock_guard lock(m_lock);
    double end = mEndTime.load();
    return (end != 0 ? end : now()) - mStartListeningTime;
}

double AnimRecording::recordingTimeToTimeStamp(double time) const
{
    std::lock_guard lock(m_lock);
    return time - mStartTime;
}

void AnimRecording::markListeningStart()
{
    std::lock_guard lock(m_lock);
    // No listening interval opens while paused or idle. The start sample is the track position at
    // that moment; 2 s into the recording it is the sample rate × 2.
    if (m_recordingPaused.load() || !m_isRecording.load())
        return;
    mDidStartToListen = true;
    double t = now();
    mStartListeningTime = t;
    mStartListeningAudioFrame = int((t - mStartTime) * s_APP_RECORD_SAMPLE_RATE);
}

void AnimRecording::markListeningStop()
{
    std::lock_guard lock(m_lock);
    if (m_recordingPaused.load() || !m_isRecording.load() || !mDidStartToListen)
        return;
    mDidStartToListen = false;
    // listeningTime runs from mStartListeningTime to now or to the frozen end. Adding it to
    // mStartTime removes the interval from recordingTime.
    double listened = listeningTime();
    if (listened > 0)
        mStartTime += listened;
}

void AnimRecording::markListeningCancelled()
{
    std::lock_guard lock(m_lock);
    // The open interval is dropped without shifting mStartTime, so the time listened stays in the
    // recording.
    mDidStartToListen = false;
}

void AnimRecording::seekRecordingOneFrameForward()
{
    seekRecordingForward(kFrameDuration);
}

void AnimRecording::seekRecordingForward(double seconds)
{
    std::lock_guard lock(m_lock);
    // Moving the start back makes recordingTime read larger; the one-frame seek adds 0.1 s.
    mStartTime -= seconds;
}

// ---- frames ----

void AnimRecording::addImage(const QString& path, int layer, QPointF position, float opacity, double correction)
{
    // A layer-0 path seen while not actively recording is remembered, a null path included, for
    // startRecording to replay. Nothing else is stored then.
    bool active = m_isRecording.load() && !m_recordingPaused.load();
    if (layer == 0 && !active)
        m_lastPreRecBaseLayerImagePath = path;
    if (!active)
        return;
    if (layer == 0 && path.isNull())
        return; // the character layer is never hidden

    // A base frame is stamped with recording time plus the correction, and that stamp becomes the
    // reference time. An overlay with a NaN correction takes the reference, so it lands on the
    // same frame as the last base image.
    double t;
    if (layer == 0) {
        t = recordingTime() + correction;
        m_lastBaseLayerTimestamp = t;
    } else if (std::isnan(correction)) {
        t = m_lastBaseLayerTimestamp;
    } else {
        t = recordingTime() + correction;
    }

    AnimRecordingImage image = AnimRecordingImage::animationImage(path, t);
    image.setImagePosition(position);
    image.setLayerIndex(layer);
    image.setImageOpacity(opacity);
    // Events are appended in call order. Resolving takes, for each frame, the event added last
    // among those at or before it, not the one with the latest time.
    getAnimationLayer(layer, true)->push_back(image);
}

void AnimRecording::addImage(const QString& path, int layer, QPointF position, float opacity)
{
    addImage(path, layer, position, opacity, 0.0);
}

void AnimRecording::addImage(const QString& path, double correction)
{
    addImage(path, 0, QPointF(0, 0), 1.0f, correction);
}

void AnimRecording::addImage(const QString& path)
{
    addImage(path, 0, QPointF(0, 0), 1.0f, 0.0);
}

// std::map keeps layers sorted by index, which gives the ascending order of the keys and of the
// overlays in each resolved frame.
std::vector<AnimRecordingImage>* AnimRecording::getAnimationLayer(int layer, bool createIfMissing)
{
    auto it = mAnimationLayers.find(layer);
    if (it != mAnimationLayers.end())
        return &it->second;
    if (!createIfMissing)
        return nullptr;
    return &mAnimationLayers[layer];
}

QString AnimRecording::getLayerKey(int layer)
{
    return QString::number(layer);
}

QStringList AnimRecording::getLayersKeys() const
{
    QStringList keys;
    for (const auto& [index, events] : mAnimationLayers)
        keys << getLayerKey(index);
    return keys;
}

int AnimRecording::frameCountForRecordingTime(double recordingTime)
{
    // The tolerance keeps 12.3 s, computed as 122.99999 frames, at 123. For example, 12.0 s gives
    // n=120 and 130 frames, 12.3 s gives 130, and 12.4 s gives 140. A negative time counts as 0
    // and yields 10 frames.
    int n = int(std::floor(std::max(0.0, recordingTime) * kFramesPerSecond + kFrameBoundaryTolerance));
    int r = n % 10;
    int nextTen = n - r + 10;
    if (r == 0)
        return n + 10;
    if (r <= 3)
        return nextTen;
    return nextTen + 10;
}

namespace {

// For every frame 0..frames-1, the index (in order of adding) of the newest event whose frame is at
// or before it; -1 where there is none. Linear in events plus frames.
std::vector<int> newestEventPerFrame(const std::vector<AnimRecordingImage>& events, int frames)
{
    // Each event is first stored at its own frame: negative times go to frame 0, and frames past
    // the end are dropped. When several events share a frame, the highest index is kept. The
    // second pass carries each frame's newest event forward, so events at frames 2 and 5 over 7
    // frames give -1,-1,0,0,0,1,1.
    std::vector<int> best(std::size_t(std::max(frames, 0)), -1);
    if (frames <= 0)
        return best;
    for (int i = 0; i < int(events.size()); ++i) {
        int frame = events[std::size_t(i)].frameForFPS(AnimRecording::kFramesPerSecond);
        if (frame >= frames)
            continue;
        frame = std::max(frame, 0);
        best[std::size_t(frame)] = std::max(best[std::size_t(frame)], i);
    }
    for (int f = 1; f < frames; ++f)
        best[std::size_t(f)] = std::max(best[std::size_t(f)], best[std::size_t(f - 1)]);
    return best;
}

}

void AnimRecording::processImagesWithTime()
{
    std::lock_guard lock(m_lock);
    mImagePaths.clear();
    // With the end frozen, the forced clear moves the write position to the recording time and
    // zeroes the sound queued beyond it. Setting the position to the frame count then pads with
    // that silence; for example, 12.4 s of sound is extended to 14 s.
    clearAudioBufferFromRecordingTime(true);

    int frames = frameCountForRecordingTime(recordingTime());
    // The track is lengthened with silence or cut to the video's length, never past its capacity.
    setWritePosition((long long)frames * s_APP_RECORD_SAMPLE_RATE / kFramesPerSecond);

    std::vector<AnimRecordingImage>* baseLayer = getAnimationLayer(0, false);
    // addImage refuses events unless m_isRecording is set, so the flag is raised around this one
    // call. If the idle path is null, nothing is stored and every frame gets a null base path.
    if (!baseLayer || baseLayer->empty()) {
        // The character at rest for the whole video.
        m_isRecording.store(true);
        addImage(idleImagePath());
        m_isRecording.store(false);
        baseLayer = getAnimationLayer(0, false);
    }

    static const std::vector<AnimRecordingImage> kNoEvents;
    const std::vector<AnimRecordingImage>& base = baseLayer ? *baseLayer : kNoEvents;
    std::vector<int> baseBest = newestEventPerFrame(base, frames);

    struct Overlay {
        const std::vector<AnimRecordingImage>* events;
        std::vector<int> best;
    };
    std::vector<Overlay> overlays;
    for (const auto& [index, events] : mAnimationLayers) {
        if (index != 0)
            overlays.push_back({ &events, newestEventPerFrame(events, frames) });
    }

    mImagePaths.reserve(std::size_t(frames));
    // previous starts at 0, so frames before the first base event show the first-added one. The
    // idle image, stamped at the stop time, therefore covers the whole video.
    int previous = base.empty() ? -1 : 0;
    for (int i = 0; i < frames; ++i) {
        int chosen = baseBest[std::size_t(i)] >= 0 ? baseBest[std::size_t(i)] : previous;
        AnimLayeredImage frame(chosen >= 0 ? base[std::size_t(chosen)].imagePath() : QString());
        for (const Overlay& overlay : overlays) {
            int e = overlay.best[std::size_t(i)];
            // Hide events are added like any other overlay; hasLayers tells them apart by
            // isNullImage.
            if (e >= 0)
                frame.addLayeredImage((*overlay.events)[std::size_t(e)]);
        }
        mImagePaths.push_back(std::move(frame));
        previous = chosen;
    }
}

// ---- sound ----

void AnimRecording::setWritePosition(long long position)
{
    // The position is clamped to [0, capacity], so a long recording time or a negative value
    // cannot move the write position outside the track.
    mCurrentAudioFrame = int(std::clamp<long long>(position, 0, mNumberOfFramesMax));
}

int AnimRecording::addAudio(const int16_t* samples, int n)
{
    // Sound is refused once a stop is stamped or replay runs, which holds the track still for the
    // encoder. These two checks use atomics and run before the lock.
    if (m_isAnimationReplay.load() || mEndTime.load() != 0)
        return 0;
    if (!samples || n <= 0)
        return 0;
    std::lock_guard lock(m_lock);
    if (!m_isRecording.load() && !m_didAddSoundWhileNotRecording) {
        // The first buffer of a sound marks when it started.
        m_didAddSoundWhileNotRecording = true;
        mPreRecSoundStartTime = now();
    }
    // Writes are cut at capacity and the count actually stored is returned. For example, 1000
    // samples with room for 600 store 600.
    int count = std::max(0, std::min(n, mNumberOfFramesMax - mCurrentAudioFrame));
    if (count > 0)
        std::memcpy(mAudioBuffer.get() + mCurrentAudioFrame, samples, std::size_t(count) * sizeof(int16_t));
    mCurrentAudioFrame += count;
    return count;
}

void AnimRecording::clearAudioBufferFromRecordingTime(bool force)
{
    // Unless forced, a track frozen by a stop or a replay is left untouched.
    if (!force && (m_isAnimationReplay.load() || mEndTime.load() != 0))
        return;
    std::lock_guard lock(m_lock);
    if (m_isRecording.load() || force) {
        // Sound queued ahead of the present (not heard yet) is dropped; the next lands at the present.
        int old = mCurrentAudioFrame;
        updateAudioBufferFromRecordingTime(force);
        if (old > mCurrentAudioFrame)
            std::fill(mAudioBuffer.get() + mCurrentAudioFrame, mAudioBuffer.get() + old, int16_t(0));
        m_didAddSoundFromLastClearAudioRecBuffer = false;
    } else {
        // While idle, the sound gathered before recording is discarded. In the full pre-recording
        // mode the layers are cleared too and the clock restarts now.
        mCurrentAudioFrame = 0;
        m_didAddSoundWhileNotRecording = false;
        if (m_addFullPreRecordingSound) {
            mAnimationLayers.clear();
            mStartTime = now();
            mEndTime.store(0);
        }
    }
}

int AnimRecording::currentAudioFrame() const
{
    std::lock_guard lock(m_lock);
    return mCurrentAudioFrame;
}

int AnimRecording::readAudioFromBuffer(int16_t* dst, int start, int n)
{
    // Only the replay reads, while writers are refused; the lock is taken all the same because a
    // forced clear may still move the write position from another thread.
    std::lock_guard lock(m_lock);
    int current = mCurrentAudioFrame;
    // Reads at or past the write position return 0, as do negative starts and empty requests.
    if (!dst || n <= 0 || start < 0 || start >= current)
        return 0;
    int count = std::min(n, current - start);
    std::memcpy(dst, mAudioBuffer.get() + start, std::size_t(count) * sizeof(int16_t));
    return count;
}

void AnimRecording::updateAudioBufferFromRecordingTime(bool force)
{
    std::lock_guard lock(m_lock);
    if (m_isRecording.load() || force)
        setWritePosition((long long)(recordingTime() * s_APP_RECORD_SAMPLE_RATE));
}

int AnimRecording::addAudioFromSoundProcessingBufferToSoundStartMark(ProcessedVoiceSource& voice)
{
    std::lock_guard lock(m_lock);
    // The utterance overwrites the track from the sample where listening began. A mark of -1 means
    // no listening start, and nothing is copied. copyBuffer gets the room left before capacity,
    // and its answer is clamped to that room.
    int mark = mStartListeningAudioFrame;
    if (mark < 0 || mark >= mNumberOfFramesMax)
        return 0;
    int copied = voice.copyBuffer(mAudioBuffer.get() + mark, mNumberOfFramesMax - mark);
    return std::clamp(copied, 0, mNumberOfFramesMax - mark);
}

// ---- encoding state and folders ----

QString AnimRecording::processedVideoPath() const
{
    std::lock_guard lock(m_lock);
    return m_processedVideoPath;
}

void AnimRecording::setProcessedVideoPath(const QString& path)
{
    std::lock_guard lock(m_lock);
    m_processedVideoPath = path;
}

QString AnimRecording::documentsPathAR(const QString& component)
{
    // An empty component returns the folder itself.
    QString folder = platform::Paths::cachesPath(kEncodingFolderName);
    return component.isEmpty() ? folder : QDir(folder).filePath(component);
}

QString AnimRecording::layersPathAR(const QString& component)
{
    QString folder = platform::Paths::cachesPath(kLayersFolderName);
    return component.isEmpty() ? folder : QDir(folder).filePath(component);
}

void AnimRecording::deleteLayersDir()
{
    QDir(layersPathAR()).removeRecursively();
}

int AnimRecording::removeEncodingLeftovers(const QStringList& keep)
{
    int removed = 0;
    QDir layers(layersPathAR());
    if (layers.exists()) {
        // The folder's top-level entries are counted as removed before the folder is deleted
        // recursively.
        removed += int(layers.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
        layers.removeRecursively();
    }
    QSet<QString> kept;
    // Kept paths are compared in absolute form, so a relative entry in keep still matches. Empty
    // entries are ignored.
    for (const QString& path : keep) {
        if (!path.isEmpty())
            kept.insert(QFileInfo(path).absoluteFilePath());
    }
    QDir output(documentsPathAR());
    // Links are removed as links (never followed): the frame links point into the bundle.
    const QFileInfoList entries = output.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (kept.contains(entry.absoluteFilePath()))
            continue;
        // Real directories are removed recursively, while files and links go through
        // QFile::remove. Only successful removals are counted.
        const bool ok = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                            : QFile::remove(entry.absoluteFilePath());
        removed += ok ? 1 : 0;
    }
    return removed;
}

QString AnimRecording::videoRecordingPath() const
{
    // This calls isFFmpegVideo, so the first request for the path also fixes the limit and the
    // track's capacity.
    return documentsPathAR(isFFmpegVideo() ? kVideoFileMP4 : kVideoFileAVI);
}

}
