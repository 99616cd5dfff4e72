#pragma once

#include "animation/PermutationGenerator.h"
#include "platform/core/RunLoop.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class ImageView;
}

// One animation: the frame list of a named folder played at 10 frames per second into an image
// view, with sounds that start at a chosen frame, repeat rules, an optional early stop and a
// delegate. The frame clock is time based: the frame due is worked out from the time since play(),
// and frames that were due but not shown still reach the recording timeline on their 0.1 s grid.
// Subclasses hook in through playSound(), nextFramePath(), shouldPlayNextFrame(),
// onAnimationFinished() and play(). Main thread only.

namespace zolto {

class SoundAnimation;
class RectCoord; // a sprite frame's rectangle, from the sprite animations' coordinate tables

// A sound list entry: a name or path, or nothing (an entry that plays no sound).
using SoundEntry = std::optional<QString>;
using SoundList = std::vector<SoundEntry>;

// What an animation tells its owner. Every callback is optional: the defaults do nothing.
class SoundAnimationDelegate {
public:
    virtual ~SoundAnimationDelegate() = default;
    // A sound is to start now; path is a sound file.
    virtual void animationPlaySound(const QString& path) { (void)path; }
    // Just before the frame numbered animationWillPlayFrameNumber() is played.
    virtual void animationWillPlayFrame(SoundAnimation* animation) { (void)animation; }
    // After the animation has ended and its onAnimationFinished() has run.
    virtual void animationDidFinish(SoundAnimation* animation) { (void)animation; }
    // Sprite animations: the rectangle of the frame about to be played (null when it has none).
    virtual void updateFrame(const RectCoord* rect) { (void)rect; }
};

class SoundAnimation {
public:
    using Delegate = SoundAnimationDelegate;

    static constexpr double kFrameInterval = 0.1;
    // A sound-sync wait ends with the playback start report, or at once when the start failed
    // (soundStartFailed()). This limit only guards against a start that never reports at all: the
    // output queue always reports a start it accepted (the device backend within 2 s of opening,
    // however slow the sound server), so the limit leaves a slow device ample time.
    static constexpr double kSoundSyncWaitLimit = 5.0;
    static inline const QString kListenFolderName = QStringLiteral("listen");
    static inline const QString kSoundsFolder = QStringLiteral("SoundsZolto");
    static inline const QString kSoundType = QStringLiteral("wav");

    // Paused, repeat count 1, no frames, no sounds.
    SoundAnimation();
    // The frames of the folder (".png" or ".jpg"), or an empty list to be filled by the editing
    // operations when loadImagesPaths is false; the sounds resolved to paths.
    SoundAnimation(const QString& folder, const SoundList& sounds, bool png = false, bool loadImagesPaths = true);
    // Only the frames from..to, both included.
    SoundAnimation(const QString& folder, int fromFrame, int toFrame, const SoundList& sounds);
    virtual ~SoundAnimation();
    SoundAnimation(const SoundAnimation&) = delete;
    SoundAnimation& operator=(const SoundAnimation&) = delete;

    // One sound name, or none for a silent animation.
    static std::shared_ptr<SoundAnimation> animationWithFolder(const QString& folder, const SoundEntry& sound);
    static std::shared_ptr<SoundAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<SoundAnimation> animationWithFolder(const QString& folder, int fromFrame, int toFrame,
        const SoundList& sounds);

    // ---- playing ----
    // Starts or restarts the animation in the view (which may be null) and shows the first frame.
    virtual void play(platform::ImageView* view);
    // One tick of the frame clock.
    void playNextFrame();
    // The sound the clock waits for started at time (seconds on the shared clock).
    void doSoundSyncWithTimeInterval(double time);
    // The sound the clock waits for will not start: the clock goes on from now.
    void cancelSoundSyncWait();
    // The output could not start a sound (main thread): every animation waiting for a sound start
    // goes on from this moment at its next tick, since the one output has no other start to report.
    static void soundStartFailed();
    virtual void resetCurrentFrame();
    void resetFrameNumber();
    void resetAnimation();

    // ---- hooks for subclasses ----
    virtual void playSound();
    // The path of the frame to play now; a null text ends the run.
    virtual QString nextFramePath();
    virtual void onAnimationFinished();
    // Asked after the frame number has advanced: whether the animation goes on after this frame.
    virtual bool shouldPlayNextFrame(const QString& path);
    virtual void shouldCallWillPlayFrame();
    // Hands a sound to the delegate; an entry that is not a path plays nothing.
    void audioQueuePlayFile(const SoundEntry& entry);
    void systemSoundPlayFile(const QString& name);

    // ---- recording ----
    void addNewAnimationRecordingImage(const QString& path);
    void addCurrentFrameToRecording();
    // Seconds to add to the recording time so that the frame just played lands on its 0.1 s grid.
    double getTimestampCorrection() const;
    // The number of frames that should have been played by now.
    int animationTimeFrameNumber() const;
    virtual QImage loadImageWithPath(const QString& path);
    // A frame of the scene's animations: kept as a patch on the start picture once that is set (see
    // FramePatchCache), else read from its file.
    static QImage loadFrameImage(const QString& path);

    // ---- properties ----
    const QStringList& images() const { return m_images; }
    void setImages(const QStringList& images) { m_images = images; }
    const SoundList& soundFilenames() const { return m_soundFilenames; }
    void setSoundFilenames(const SoundList& names) { m_soundFilenames = names; }
    // Replaces the sound names together with their resolved paths (and the shuffle bag over them).
    void setSoundNames(const SoundList& names)
    {
        m_soundFilenames = names;
        m_soundIDs = getSoundPathsFromNames(names);
        m_permutationForSounds.reset();
    }
    const SoundList& soundIDs() const { return m_soundIDs; }
    const QString& imagesFolderName() const { return m_imagesFolderName; }
    void setImagesFolderName(const QString& name) { m_imagesFolderName = name; }
    int repeatCount() const { return m_repeatCount; }
    void setRepeatCount(int count) { m_repeatCount = count; }
    int repeatCountCurrent() const { return m_repeatCountCurrent; }
    int currentFrame() const { return m_currentFrame; }
    void setCurrentFrame(int frame) { m_currentFrame = frame; }
    bool animationPaused() const { return m_animationPaused; }
    void setAnimationPaused(bool paused) { m_animationPaused = paused; }
    bool animationFrozen() const { return m_animationFrozen; }
    void setAnimationFrozen(bool frozen) { m_animationFrozen = frozen; }
    bool animationFinished() const { return m_animationFinished; }
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    int soundFrameStart() const { return m_soundFrameStart; }
    void setSoundFrameStart(int frame) { m_soundFrameStart = frame; }
    bool waitForSoundSync() const { return m_waitForSoundSync; }
    void setWaitForSoundSync(bool wait) { m_waitForSoundSync = wait; }
    bool waitingForSoundSync() const { return m_waitingForSoundSync; }
    void setWaitingForSoundSync(bool waiting);
    int animationWillPlayFrameNumber() const { return m_animationWillPlayFrameNumber; }
    void setAnimationWillPlayFrameNumber(int frame) { m_animationWillPlayFrameNumber = frame; }
    bool isListeningAnimationMultiframe() const { return m_isListeningAnimationMultiframe; }
    void setIsListeningAnimationMultiframe(bool multiframe) { m_isListeningAnimationMultiframe = multiframe; }
    bool isCachedAnimation() const { return m_isCachedAnimation; }
    void setIsCachedAnimation(bool cached) { m_isCachedAnimation = cached; }
    bool loadPngImages() const { return m_loadPngImages; }
    void setLoadPngImages(bool png) { m_loadPngImages = png; }
    int layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int index) { m_layerIndex = index; }
    platform::ImageView* layerView() const;
    bool usePermutationForSounds() const { return m_usePermutationForSounds; }
    void setUsePermutationForSounds(bool use) { m_usePermutationForSounds = use; }
    bool doNotRecord() const { return m_doNotRecord; }
    void setDoNotRecord(bool doNotRecord) { m_doNotRecord = doNotRecord; }
    bool canListen() const { return m_canListen; }
    void setCanListen(bool canListen) { m_canListen = canListen; }
    int animationStartFrame() const { return m_animationStartFrame; }
    void setAnimationStartFrame(int frame) { m_animationStartFrame = frame; }
    int stopAtFrame() const { return m_stopAtFrame; }
    void setStopAtFrame(int frame) { m_stopAtFrame = frame; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    double animationStartTime() const { return m_animationStartTime; }
    int animationFrameCount() const { return m_animationFrameCount; }
    bool isTimerRunning() const { return m_timer.isRunning(); }

    // ---- resource lookup (class level; the application id is accepted and ignored) ----
    // "AnimationsZoltoIpad/", "AnimationsZolto/" (and the retina flag is set) or "AnimationsZoltoLow/".
    static QString getAnimationsFolder(const QString& appId = {});
    // The frame files of a folder, sorted by name (frames are numbered so that this is play order);
    // only the first for the folder named "listen".
    static QStringList getImagesFromFolder(const QString& name, const QString& imageType, const QString& appId = {});
    // With this animation's image type.
    QStringList getImagesFromFolder(const QString& name) const;
    // The path of SoundsZolto/name.type, or a null text when absent.
    static QString getSoundPath(const QString& name, const QString& type = kSoundType, const QString& appId = {});
    // Documents/name.wav, whether or not it exists.
    static QString getSoundPathInDocuments(const QString& name);
    static SoundList getSoundPathsFromNames(const SoundList& names, const QString& appId = {});
    static void setDefaultAppID(const QString& appId);
    static QString defaultAppID();
    // The file at path; at scale 2 once the retina folder has been chosen.
    static QImage loadImageFromPathRetina(const QString& path);
    static bool isRetinaFlagSet();

    // ---- class-level images ----
    // Also tells the recording timeline, which shows this picture in a recording without frames.
    static void setAnimationStartImagePath(const QString& path);
    static QString animationStartImagePath();
    static QImage animationStartImage();
    static QImage loadCachedImageWithPath(const QString& path);
    static void enableImageCache(bool enable);
    void loadAllImagesIntoCacheNow();
    // Releases the frame-image cache and the frame patches; the next load starts empty ones.
    static void clearStaticContent();

    // ---- frame-list editing: ranges are from (included) .. to (excluded) ----
    void extendAnimationAtFrame(int at, const SoundAnimation& other, int fromFrame, int toFrame);
    void extendAnimationAtBeginningWithAnimation(const SoundAnimation& other, int fromFrame, int toFrame);
    void extendAnimationAtEndWithAnimation(const SoundAnimation& other, int fromFrame, int toFrame);
    // other[frame] appended, or inserted at position at, count times.
    void extendAnimationAtEndWithAnimationFrame(const SoundAnimation& other, int frame, int count);
    void extendAnimationAtFrameWithAnimationFrame(int at, const SoundAnimation& other, int frame, int count);
    void extendAnimationAtBeginningWithAnimation(const SoundAnimation& other);
    void extendAnimationAtEndWithAnimation(const SoundAnimation& other);
    void extendAnimationAtEndWithReverseAnimation(const SoundAnimation& other);
    void extendAnimationAtEndWithLastFrames(int count, int repeat);
    void extendAnimationAtBeginningWithFrame(const QString& path, int count);
    void extendAnimationAtEndWithFrame(const QString& path, int count);
    void extendFrameAtIndex(int index, int repeatCount);
    // Keeps frames [0, count) and answers the removed ones.
    QStringList deleteAnimationFramesFrom(int count);

protected:
    // The frame at currentFrame(), or a null text outside the list.
    QString baseFramePath() const;
    int frameCount() const { return int(m_images.size()); }
    // Whether the frame clock has started this animation's own sound for frame in the tick now
    // running (so that a subclass does not start it a second time for the same frame).
    bool soundStartedByFrameClock(int frame) const { return m_soundStartedForFrame == frame; }

private:
    void finishAnimation();
    void showFrame(const QString& path);

    SoundList m_soundFilenames;
    SoundList m_soundIDs;
    QString m_imagesFolderName;
    QStringList m_images;
    int m_repeatCount = 1;
    int m_repeatCountCurrent = 0;
    int m_currentFrame = 0;
    bool m_animationPaused = true;
    bool m_animationFrozen = false;
    bool m_animationStart = false;
    bool m_animationFinished = false;
    Delegate* m_delegate = nullptr; // not owned; the owner clears it before it goes away
    platform::Timer m_timer; // the 0.1 s frame timer while playing; destroying the animation stops it
    int m_soundFrameStart = 0;
    bool m_isCachedAnimation = false;
    bool m_loadPngImages = false;
    int m_layerIndex = 0;
    // The view the frames go to and whose origin places an overlay in the recording; one view for
    // both, even when play() moves the animation to another view.
    QPointer<platform::ImageView> m_layerView;
    // The frame this animation last put into a view, and that view's change count just after.
    QPointer<platform::ImageView> m_shownView;
    QString m_shownPath;
    int m_shownChangeCount = -1;
    double m_animationStartTime = 0;
    int m_animationFrameCount = 0;
    bool m_waitForSoundSync = false;
    bool m_waitingForSoundSync = false;
    double m_soundSyncWaitStart = 0;
    // soundStartFailed()'s count when the wait began: a later failure ends the wait.
    std::uint64_t m_soundSyncFailuresSeen = 0;
    bool m_usePermutationForSounds = false;
    std::unique_ptr<PermutationGenerator<SoundEntry>> m_permutationForSounds;
    bool m_doNotRecord = false;
    bool m_canListen = false;
    bool m_isListeningAnimationMultiframe = false;
    int m_animationStartFrame = 0;
    int m_stopAtFrame = 0;
    int m_tag = 0;
    int m_animationWillPlayFrameNumber = 0;
    std::optional<int> m_soundStartedForFrame; // set only while nextFramePath() runs inside a tick
};

}
