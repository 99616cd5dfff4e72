/*
 * Plays a list of frame files on a time-based clock. play() resets the run and starts a 0.1 s
 * timer whose ticks call playNextFrame(), which compares the frames played with the frames due
 * since the start time, records the frames it passes over and shows only the last due one. Sounds
 * go out through the delegate at a chosen frame. A sound-sync wait can hold the clock, then move
 * the start time to the sound's real start or to a reported failure. Shared state behind engine()
 * is created on first use.
 */
#include "animation/SoundAnimation.h"

#include "animation/FramePatchCache.h"
#include "animation/MemImageCache.h"
#include "platform/core/Bundle.h"
#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "timeline/AnimRecording.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace zolto {

namespace {

const QString kPngType = QStringLiteral("png");
const QString kJpgType = QStringLiteral("jpg");
// Byte limits for the shared image cache, picked by device when the cache is first created: 100
// MiB on tablets, 35 MiB otherwise.
constexpr int kTabletCacheBytes = 104857600;
constexpr int kPhoneCacheBytes = 36700160;

// Class-wide state, shared by all animations (main thread, except the retina flag).
struct EngineState {
    // Set only by getAnimationsFolder(); the loaders read it to choose scale 2.
    std::atomic<bool> retina { false };
    QString appId;
    QString startImagePath;
    QImage startImage;
    bool cacheEnabled = true;
    std::unique_ptr<MemImageCache> cache;
    // Character frames as patches on the start picture (made on first use).
    std::unique_ptr<FramePatchCache> patches;
};

// Room for the patches of the idle animations (about two full frames at the start picture's size).
constexpr int kPatchBudgetFrames = 2;

EngineState& engine()
{
    static EngineState state;
    return state;
}

double now()
{
    return platform::Clock::shared().now();
}

// The output's failed sound starts: how many so far, and when the last one was (main thread).
struct SoundStartFailures {
    std::uint64_t count = 0;
    double last = 0;
};

SoundStartFailures& soundStartFailures()
{
    static SoundStartFailures failures;
    return failures;
}

}

// ---- creation ----

SoundAnimation::SoundAnimation() = default;

SoundAnimation::SoundAnimation(const QString& folder, const SoundList& sounds, bool png, bool loadImagesPaths)
{
    m_loadPngImages = png;
    if (loadImagesPaths)
        m_images = getImagesFromFolder(folder);
    m_soundFilenames = sounds;
    // The resolved paths stay parallel to the names: same length and order, with a null entry
    // wherever a name is null.
    m_soundIDs = getSoundPathsFromNames(sounds);
    m_imagesFolderName = folder;
}

SoundAnimation::SoundAnimation(const QString& folder, int fromFrame, int toFrame, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
{
    // Clamps the range to the folder's frames, which the delegated constructor has already loaded;
    // e.g. 10 frames with 3..20 keeps frames 3 to 9 (mid(3, 7)), and a range wholly outside the
    // list leaves it empty.
    int from = std::max(fromFrame, 0);
    int to = std::min(toFrame, frameCount() - 1);
    m_images = from <= to ? m_images.mid(from, to - from + 1) : QStringList();
}

SoundAnimation::~SoundAnimation() = default;

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const QString& folder, const SoundEntry& sound)
{
    return std::make_shared<SoundAnimation>(folder, sound ? SoundList { sound } : SoundList {});
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const QString& folder, const SoundList& sounds)
{
    return std::make_shared<SoundAnimation>(folder, sounds);
}

std::shared_ptr<SoundAnimation> SoundAnimation::animationWithFolder(const QString& folder, int fromFrame, int toFrame,
    const SoundList& sounds)
{
    return std::make_shared<SoundAnimation>(folder, fromFrame, toFrame, sounds);
}

// ---- the frame clock ----

void SoundAnimation::play(platform::ImageView* view)
{
    m_layerView = view;
    m_repeatCountCurrent = m_repeatCount;
    resetCurrentFrame();
    m_animationPaused = false;
    m_animationStart = true;
    m_animationFinished = false;
    m_waitingForSoundSync = false;
    m_animationStartTime = now();
    m_animationFrameCount = 0;
    // The timer starts only when it is not already running, so calling play() again adds no second
    // tick source.
    if (!m_timer.isRunning())
        m_timer.start(kFrameInterval, true, [this] { playNextFrame(); });
    // The first tick runs at once: one frame is due right at the start time, so the first frame
    // shows without waiting 0.1 s.
    playNextFrame();
}

int SoundAnimation::animationTimeFrameNumber() const
{
    // Rounds the elapsed tenths of a second and adds one; e.g. 0.34 s after play() gives
    // round(3.4) + 1 = 4 frames due.
    double due = std::round((now() - m_animationStartTime) * 10.0);
    return int(due + 1);
}

void SoundAnimation::playNextFrame()
{
    // A loop rather than a call per frame: after a long stall the clock may be hundreds of frames
    // behind. Every frame passed over still runs its hooks and reaches the recording.
    for (;;) {
        // A frozen animation ignores its ticks but keeps its timer; a paused one stops the timer,
        // and only play() starts it again.
        if (m_animationFrozen)
            return;
        if (m_animationPaused) {
            m_timer.stop();
            return;
        }
        if (m_waitingForSoundSync) {
            // A failure counted after the wait began ends the wait at the failure's time.
            // Otherwise the clock holds the current frame until the sound reports its start or
            // kSoundSyncWaitLimit passes, and then goes on from now.
            const SoundStartFailures& failures = soundStartFailures();
            if (failures.count != m_soundSyncFailuresSeen)
                doSoundSyncWithTimeInterval(failures.last);
            else if (now() - m_soundSyncWaitStart < kSoundSyncWaitLimit)
                return;
            else
                cancelSoundSyncWait();
        }
        int target = animationTimeFrameNumber();
        if (m_animationFrameCount >= target)
            return;
        // Checked before the frame is played, so the frame numbered m_stopAtFrame is never played,
        // and 0 turns the early stop off. A run already marked finished ends at the next pass that
        // has a frame due.
        if (m_animationFinished || (m_stopAtFrame >= 1 && m_stopAtFrame == m_currentFrame)) {
            finishAnimation();
            return;
        }
        if (m_currentFrame == m_soundFrameStart) {
            // m_soundStartedForFrame is set only around nextFramePath(), so a subclass can tell
            // that this tick has already started the sound.
            playSound();
            m_soundStartedForFrame = m_currentFrame;
        }
        QString path = nextFramePath();
        m_soundStartedForFrame.reset();
        shouldCallWillPlayFrame();
        m_currentFrame += 1;
        // May rewind m_currentFrame for a repeat or a loop; a false result still lets this frame
        // show, and the run ends at the next pass.
        bool more = shouldPlayNextFrame(path);
        m_animationFrameCount += 1;
        // A one-frame animation is drawn once after play(), not reloaded on every tick.
        bool show = !path.isNull() && (m_animationStart || m_images.size() != 1);
        if (!more)
            m_animationFinished = true;
        m_animationStart = false;
        // Frames due before the last one are recorded on their time grid but are neither loaded
        // nor drawn.
        if (m_animationFrameCount < target) {
            if (!path.isNull())
                addNewAnimationRecordingImage(path);
            continue;
        }
        if (m_animationFrameCount == target && show)
            showFrame(path);
        return;
    }
}

void SoundAnimation::showFrame(const QString& path)
{
    // A held frame (a listening pose, a mouth that keeps its level) is neither decoded nor redrawn
    // again while the view still shows what this animation put there.
    const bool shown = m_layerView && m_layerView == m_shownView && path == m_shownPath
        && m_layerView->imageChangeCount() == m_shownChangeCount;
    // The change count is sampled just after setImage(), so if anything else replaces the view's
    // image, the frame loads again even for the same path.
    if (!shown) {
        QImage image = loadImageWithPath(path);
        if (m_layerView) {
            m_layerView->setImage(image);
            m_shownView = m_layerView;
            m_shownPath = path;
            m_shownChangeCount = m_layerView->imageChangeCount();
        }
    }
    addNewAnimationRecordingImage(path);
}

void SoundAnimation::finishAnimation()
{
    // Stops the timer and marks the run paused before the hooks run, so a play() called from
    // onAnimationFinished() or from the delegate starts a fresh timer and run.
    m_timer.stop();
    m_animationPaused = true;
    onAnimationFinished();
    if (m_delegate)
        m_delegate->animationDidFinish(this);
}

bool SoundAnimation::shouldPlayNextFrame(const QString& path)
{
    if (m_currentFrame != frameCount() && !path.isNull())
        return true;
    // With a repeat count, each pass ends by decrementing the copy set in play(); e.g. a count of
    // 2 rewinds once to frame 0 and stops after the second pass. A count of 0 loops without end,
    // and a multiframe listening animation stays on its last frame.
    if (m_repeatCount != 0) {
        m_repeatCountCurrent -= 1;
        if (m_repeatCountCurrent <= 0)
            return false;
        m_currentFrame = 0;
        return true;
    }
    m_currentFrame = m_isListeningAnimationMultiframe ? std::max(frameCount() - 1, 0) : 0;
    return true;
}

void SoundAnimation::doSoundSyncWithTimeInterval(double time)
{
    // The frame that started the sound has been played already; the frames after it follow the
    // sound from its real start, 0.1 s apart.
    m_animationStartTime = time - std::max(m_animationFrameCount - 1, 0) * kFrameInterval;
    m_waitingForSoundSync = false;
}

void SoundAnimation::cancelSoundSyncWait()
{
    if (m_waitingForSoundSync)
        doSoundSyncWithTimeInterval(now());
}

void SoundAnimation::setWaitingForSoundSync(bool waiting)
{
    // The start time and the failure count are taken only when a wait begins, so setting it again
    // while waiting neither extends the limit nor hides an earlier failure.
    if (waiting && !m_waitingForSoundSync) {
        m_soundSyncWaitStart = now();
        m_soundSyncFailuresSeen = soundStartFailures().count;
    }
    m_waitingForSoundSync = waiting;
}

void SoundAnimation::soundStartFailed()
{
    SoundStartFailures& failures = soundStartFailures();
    failures.count += 1;
    failures.last = now();
}

void SoundAnimation::resetCurrentFrame()
{
    m_currentFrame = m_animationStartFrame;
}

void SoundAnimation::resetFrameNumber()
{
    m_currentFrame = 0;
}

void SoundAnimation::resetAnimation()
{
    // The first frame into the animation's own view; the engine gives animations none.
}

QString SoundAnimation::baseFramePath() const
{
    // Any index outside the list, including any index into an empty list, gives a null text, which
    // ends the run in shouldPlayNextFrame().
    if (m_currentFrame < 0 || m_currentFrame >= frameCount())
        return QString();
    return m_images[m_currentFrame];
}

QString SoundAnimation::nextFramePath()
{
    return baseFramePath();
}

void SoundAnimation::onAnimationFinished() { }

void SoundAnimation::shouldCallWillPlayFrame()
{
    if (m_animationWillPlayFrameNumber != 0 && m_animationWillPlayFrameNumber == m_currentFrame && m_delegate)
        m_delegate->animationWillPlayFrame(this);
}

// ---- sounds ----

void SoundAnimation::playSound()
{
    if (m_soundFilenames.empty() || m_soundIDs.empty())
        return;
    if (m_usePermutationForSounds) {
        // The shuffle bag is built on first use over the resolved paths; setSoundNames() drops it,
        // so it is rebuilt over the new ones. An empty result from nextObject() becomes an entry
        // with no sound.
        if (!m_permutationForSounds)
            m_permutationForSounds = std::make_unique<PermutationGenerator<SoundEntry>>(m_soundIDs);
        audioQueuePlayFile(m_permutationForSounds->nextObject().value_or(std::nullopt));
        return;
    }
    audioQueuePlayFile(m_soundIDs[platform::Random::next() % std::uint32_t(m_soundIDs.size())]);
}

void SoundAnimation::audioQueuePlayFile(const SoundEntry& entry)
{
    if (!entry || !m_delegate)
        return;
    // The sync request is one-shot: the first sound actually handed to the delegate consumes it
    // and starts the wait.
    if (m_waitForSoundSync) {
        m_waitForSoundSync = false;
        setWaitingForSoundSync(true);
    }
    m_delegate->animationPlaySound(*entry);
}

void SoundAnimation::systemSoundPlayFile(const QString& name)
{
    // System sounds go through the same output mix as every other sound, without a sound sync.
    QString path = getSoundPath(name);
    if (path.isNull() || !m_delegate)
        return;
    m_delegate->animationPlaySound(path);
}

// ---- recording ----

double SoundAnimation::getTimestampCorrection() const
{
    // Frames played minus the exact frames due, in seconds; e.g. 5 frames played after 0.43 s
    // gives (5 − 5.3) / 10 = −0.03 s.
    return (m_animationFrameCount - ((now() - m_animationStartTime) * 10.0 + 1.0)) / 10.0;
}

void SoundAnimation::addNewAnimationRecordingImage(const QString& path)
{
    if (m_imagesFolderName == kListenFolderName || m_doNotRecord)
        return;
    double correction = getTimestampCorrection();
    AnimRecording& recording = AnimRecording::sharedRecording();
    // A nonzero layer index records an overlay at the view's position (the origin when the view is
    // gone); layer 0 records the base image.
    if (m_layerIndex != 0) {
        QPointF origin = m_layerView ? QPointF(m_layerView->pos()) : QPointF(0, 0);
        recording.addImage(path, m_layerIndex, origin, 1.0f, correction);
    } else {
        recording.addImage(path, correction);
    }
}

void SoundAnimation::addCurrentFrameToRecording()
{
    // Goes through the nextFramePath() hook, so any side effects a subclass has there, such as a
    // frame jump or a sound, run too.
    addNewAnimationRecordingImage(nextFramePath());
}

QImage SoundAnimation::loadImageWithPath(const QString& path)
{
    return m_isCachedAnimation ? loadCachedImageWithPath(path) : loadFrameImage(path);
}

QImage SoundAnimation::loadFrameImage(const QString& path)
{
    EngineState& state = engine();
    const double scale = state.retina.load() ? 2.0 : 1.0;
    if (!state.patches) {
        if (state.startImage.isNull())
            return loadImageFromPathRetina(path);
        // The patch base must be at the frame scale, so a start picture at another ratio is read
        // again from its path at that scale.
        QImage base = state.startImage.devicePixelRatio() == scale ? state.startImage
                                                                   : platform::ImageLoader::load(state.startImagePath, scale);
        const qsizetype budget = base.sizeInBytes() * kPatchBudgetFrames;
        state.patches = std::make_unique<FramePatchCache>(base, budget);
    }
    return state.patches->load(path, scale);
}

platform::ImageView* SoundAnimation::layerView() const
{
    return m_layerView.data();
}

// ---- resource lookup ----

QString SoundAnimation::getAnimationsFolder(const QString&)
{
    // Tablets are checked before retina, so on a tablet this never sets the retina flag and the
    // loaders stay at scale 1.
    if (platform::Device::isTablet())
        return QStringLiteral("AnimationsZoltoIpad/");
    if (platform::Device::isRetina()) {
        engine().retina.store(true);
        return QStringLiteral("AnimationsZolto/");
    }
    return QStringLiteral("AnimationsZoltoLow/");
}

QStringList SoundAnimation::getImagesFromFolder(const QString& name, const QString& imageType, const QString& appId)
{
    QStringList files = platform::Bundle::filesInFolder(getAnimationsFolder(appId) + name, "." + imageType);
    if (name == kListenFolderName && files.size() > 1)
        files = files.mid(0, 1);
    return files;
}

QStringList SoundAnimation::getImagesFromFolder(const QString& name) const
{
    return getImagesFromFolder(name, m_loadPngImages ? kPngType : kJpgType);
}

QString SoundAnimation::getSoundPath(const QString& name, const QString& type, const QString&)
{
    QString path = platform::Bundle::pathForResource(name, type, kSoundsFolder);
    return path.isEmpty() ? QString() : path;
}

QString SoundAnimation::getSoundPathInDocuments(const QString& name)
{
    return platform::Paths::documentsPath(name + "." + kSoundType);
}

SoundList SoundAnimation::getSoundPathsFromNames(const SoundList& names, const QString& appId)
{
    SoundList paths;
    paths.reserve(names.size());
    for (const SoundEntry& name : names) {
        if (!name) {
            paths.push_back(std::nullopt);
            continue;
        }
        QString path = getSoundPath(*name, kSoundType, appId);
        // A name not found in the bundle falls back to the documents path, which may not exist;
        // null entries keep their place.
        paths.push_back(path.isNull() ? getSoundPathInDocuments(*name) : path);
    }
    return paths;
}

void SoundAnimation::setDefaultAppID(const QString& appId)
{
    engine().appId = appId.isNull() ? QStringLiteral("") : appId;
}

QString SoundAnimation::defaultAppID()
{
    return engine().appId;
}

QImage SoundAnimation::loadImageFromPathRetina(const QString& path)
{
    return platform::ImageLoader::load(path, engine().retina.load() ? 2.0 : 1.0);
}

bool SoundAnimation::isRetinaFlagSet()
{
    return engine().retina.load();
}

// ---- class-level images ----

void SoundAnimation::setAnimationStartImagePath(const QString& path)
{
    EngineState& state = engine();
    // At the file's own scale: the start picture is not rescaled for the retina folder. The same
    // picture set again (the scene and the character both set it at launch) is not read twice.
    if (path != state.startImagePath || state.startImage.isNull())
        state.startImage = platform::ImageLoader::load(path);
    state.startImagePath = path;
    // The patches are made on the start picture, so every call discards them, and they are rebuilt
    // at the next frame load.
    engine().patches.reset();
    AnimRecording::setIdleImagePath(path);
}

QString SoundAnimation::animationStartImagePath()
{
    return engine().startImagePath;
}

QImage SoundAnimation::animationStartImage()
{
    return engine().startImage;
}

QImage SoundAnimation::loadCachedImageWithPath(const QString& path)
{
    EngineState& state = engine();
    if (!state.cacheEnabled)
        return loadImageFromPathRetina(path);
    QFileInfo info(path);
    // The parent folder's name plus the file name, so same-named frames in different folders stay
    // apart: /a/walk/001.png becomes walk001.png.
    QString key = info.dir().dirName() + info.fileName();
    if (!state.cache)
        state.cache = std::make_unique<MemImageCache>(platform::Device::isTablet() ? kTabletCacheBytes : kPhoneCacheBytes);
    QImage cached = state.cache->getImage(key);
    if (!cached.isNull())
        return cached;
    QImage image = loadImageFromPathRetina(path);
    if (!image.isNull())
        state.cache->addImage(image, key);
    return image;
}

void SoundAnimation::enableImageCache(bool enable)
{
    engine().cacheEnabled = enable;
}

void SoundAnimation::loadAllImagesIntoCacheNow()
{
    if (!m_isCachedAnimation)
        return;
    for (const QString& path : m_images)
        loadCachedImageWithPath(path);
}

void SoundAnimation::clearStaticContent()
{
    engine().cache.reset();
    engine().patches.reset();
}

// ---- frame-list editing ----

void SoundAnimation::extendAnimationAtFrame(int at, const SoundAnimation& other, int fromFrame, int toFrame)
{
    // Inserts other's frames [from, to) before position at; e.g. [a, b, c] with at 1 and range [x,
    // y] gives [a, x, y, b, c]. An at equal to the length appends, an empty list takes them at 0,
    // and any other at outside the list inserts nothing.
    const QStringList& source = other.m_images;
    int from = std::max(fromFrame, 0);
    int to = std::min<int>(toFrame, int(source.size()));
    auto insertRange = [&](QStringList& out) {
        for (int j = from; j < to; ++j)
            out << source[j];
    };
    const QStringList own = m_images;
    QStringList result;
    int walk = std::max<int>(int(own.size()), 1);
    for (int i = 0; i < walk; ++i) {
        if (i == at)
            insertRange(result);
        if (!own.isEmpty())
            result << own[i];
    }
    if (at >= 1 && at == own.size())
        insertRange(result);
    m_images = result;
}

void SoundAnimation::extendAnimationAtBeginningWithAnimation(const SoundAnimation& other, int fromFrame, int toFrame)
{
    extendAnimationAtFrame(0, other, fromFrame, toFrame);
}

void SoundAnimation::extendAnimationAtEndWithAnimation(const SoundAnimation& other, int fromFrame, int toFrame)
{
    extendAnimationAtFrame(frameCount(), other, fromFrame, toFrame);
}

void SoundAnimation::extendAnimationAtEndWithAnimationFrame(const SoundAnimation& other, int frame, int count)
{
    extendAnimationAtFrameWithAnimationFrame(frameCount(), other, frame, count);
}

void SoundAnimation::extendAnimationAtFrameWithAnimationFrame(int at, const SoundAnimation& other, int frame, int count)
{
    // An index outside either list leaves the frames as they are.
    if (frame < 0 || frame >= other.frameCount() || at < 0 || at > frameCount() || count <= 0)
        return;
    QStringList result = m_images;
    for (int k = 0; k < count; ++k)
        result.insert(at, other.m_images[frame]);
    m_images = result;
}

void SoundAnimation::extendAnimationAtBeginningWithAnimation(const SoundAnimation& other)
{
    m_images = other.m_images + m_images;
}

void SoundAnimation::extendAnimationAtEndWithAnimation(const SoundAnimation& other)
{
    m_images = m_images + other.m_images;
}

void SoundAnimation::extendAnimationAtEndWithReverseAnimation(const SoundAnimation& other)
{
    QStringList result = m_images;
    for (auto it = other.m_images.crbegin(); it != other.m_images.crend(); ++it)
        result << *it;
    m_images = result;
}

void SoundAnimation::extendAnimationAtEndWithLastFrames(int count, int repeat)
{
    int c = frameCount();
    // E.g. [a, b, c, d, e] with count 2 and repeat 3 appends d, e three times; a count above the
    // length repeats the whole list.
    int n = std::min(count, c);
    if (n <= 0 || repeat <= 0)
        return;
    QStringList tail = m_images.mid(c - n, n);
    QStringList result = m_images;
    for (int k = 0; k < repeat; ++k)
        result += tail;
    m_images = result;
}

void SoundAnimation::extendAnimationAtBeginningWithFrame(const QString& path, int count)
{
    QStringList result;
    for (int k = 0; k < count; ++k)
        result << path;
    m_images = result + m_images;
}

void SoundAnimation::extendAnimationAtEndWithFrame(const QString& path, int count)
{
    QStringList result = m_images;
    for (int k = 0; k < count; ++k)
        result << path;
    m_images = result;
}

void SoundAnimation::extendFrameAtIndex(int index, int repeatCount)
{
    if (index < 0 || index >= frameCount() || repeatCount <= 0)
        return;
    QStringList result = m_images;
    // E.g. index 1 of [a, b, c] with repeatCount 2 gives [a, b, b, b, c].
    for (int k = 0; k < repeatCount; ++k)
        result.insert(index, m_images[index]);
    m_images = result;
}

QStringList SoundAnimation::deleteAnimationFramesFrom(int count)
{
    int keep = std::clamp(count, 0, frameCount());
    QStringList removed = m_images.mid(keep);
    m_images = m_images.mid(0, keep);
    return removed;
}

}
