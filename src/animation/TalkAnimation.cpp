/*
 * Drives a talking mouth from audio loudness values. The audio chunk list is swapped under a mutex
 * and read as a shared snapshot. Each nextFramePath consumes the next value at the atomic
 * m_totalFramesPlayed and maps it to a mouth frame via frameIndexForValue. When the values run
 * out, it shows the closed mouth. play resets the counter.
 */
#include "animation/TalkAnimation.h"

#include "platform/core/Random.h"

#include <algorithm>

namespace zolto {

namespace {
constexpr int kQuietValue = 4000; // below it the mouth moves at random among frames 1 to 4
constexpr int kMidRangeTop = 10023;
constexpr int kLoudBase = 10024;
constexpr int kLoudStep = 4400;
constexpr int kLoudFirstFrame = 10;
}

TalkAnimation::TalkAnimation()
    : TalkAnimation(0, kDefaultFolder)
{
}

TalkAnimation::TalkAnimation(int imagesType, const QString& folder)
{
    setLoadPngImages(imagesType != 0);
    setRepeatCount(0);
    setImagesFolderName(folder);
    setImages(getImagesFromFolder(folder));
    mAudioChunks = std::make_shared<const std::vector<int>>();
}

void TalkAnimation::setAudioChunks(const int* chunks, int count, int chunksToRepeatAtEnd)
{
    // A count of 0 or less still takes the first value; with no values at all that value is silence.
    int n = std::max(count, 1);
    auto list = std::make_shared<std::vector<int>>();
    list->reserve(std::size_t(n + std::max(chunksToRepeatAtEnd, 0)));
    // Null chunks give zeros. For example, count 3 with a repeat of 2 yields [a, b, c, b, c].
    for (int i = 0; i < n; ++i)
        list->push_back(chunks ? chunks[i] : 0);
    if (chunksToRepeatAtEnd >= 1) {
        // The repeat is capped at the value count: repeating 5 of [a, b, c] appends all three
        // once.
        int k = std::min(chunksToRepeatAtEnd, n);
        for (int i = n - k; i < n; ++i)
            list->push_back((*list)[std::size_t(i)]);
    }
    setAudioChunks(std::shared_ptr<const std::vector<int>>(std::move(list)));
}

void TalkAnimation::setAudioChunks(std::shared_ptr<const std::vector<int>> chunks)
{
    // A null list is replaced by an empty one, so readers can always dereference the snapshot.
    if (!chunks)
        chunks = std::make_shared<const std::vector<int>>();
    std::lock_guard guard(m_chunksMutex);
    mAudioChunks = std::move(chunks);
}

std::shared_ptr<const std::vector<int>> TalkAnimation::audioChunks() const
{
    std::lock_guard guard(m_chunksMutex);
    return mAudioChunks;
}

int TalkAnimation::frameIndexForValue(int value)
{
    if (value < kQuietValue)
        return 1 + int(platform::Random::next() & 3);
    // Middle values scale linearly: 5000 / 1024 gives frame 4, and the range gives frames 3 to 9.
    if (value <= kMidRangeTop)
        return value / 1024;
    // For example, 20000 gives 10 + 9976 / 4400 = 12, capped at kLoudestFrame.
    return std::min(kLoudFirstFrame + (value - kLoudBase) / kLoudStep, kLoudestFrame);
}

QString TalkAnimation::nextFramePath()
{
    std::shared_ptr<const std::vector<int>> chunks = audioChunks();
    int played = m_totalFramesPlayed.load();
    // Past the last value the counter stops advancing, and the closed mouth is shown.
    if (played >= int(chunks->size()))
        return getImageAtIndex(kClosedMouthFrame);
    int frame = frameIndexForValue((*chunks)[std::size_t(played)]);
    m_totalFramesPlayed.store(played + 1);
    return getImageAtIndex(frame);
}

bool TalkAnimation::isTalkAnimationOutOfSoundBins() const
{
    return m_totalFramesPlayed.load() >= int(audioChunks()->size());
}

void TalkAnimation::resetTalkAnimation()
{
    m_totalFramesPlayed.store(0);
}

void TalkAnimation::play(platform::ImageView* view)
{
    resetTalkAnimation();
    SoundAnimation::play(view);
}

QString TalkAnimation::getImageAtIndex(int index) const
{
    // A folder with fewer mouth frames than levels shows its widest mouth for the louder levels.
    const QStringList& frames = images();
    if (frames.isEmpty())
        return QString();
    // The index is clamped into the folder's frames: asking for 12 with eight frames gives the
    // eighth, and a negative index gives the first.
    return frames[std::clamp(index, 0, int(frames.size()) - 1)];
}

}
