#include "voice/TalkAnimationFromFile.h"

#include "timeline/RecordingFormat.h"
#include "voice/EAFRead.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zolto {

TalkAnimationFromFile::TalkAnimationFromFile(const SoundList& sounds)
{
    setRepeatCount(1);
    if (!sounds.empty())
        setSoundNames(sounds);
}

void TalkAnimationFromFile::play(platform::ImageView* view)
{
    calcAudioChunks();
    TalkAnimation::play(view);
}

void TalkAnimationFromFile::calcAudioChunks()
{
    calcAudioChunksFromFile();
}

void TalkAnimationFromFile::calcAudioChunksFromFile()
{
    // A sound that cannot be read is measured as nothing, like an empty one: the mouth must not
    // move to the levels of an earlier sound.
    const SoundList& paths = soundIDs();
    EAFRead reader;
    if (paths.empty() || !paths.front()
        || reader.openFileForRead(*paths.front(), s_APP_RECORD_SAMPLE_RATE, 1) != platform::kAudioNoErr) {
        calcAudioChunksFromBuffer(nullptr, 0);
        return;
    }
    const int capacity = s_APP_RECORD_SAMPLE_RATE * kMaxSeconds;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(capacity));
    std::int16_t* channels[] = { samples.data() };
    const std::int64_t read = reader.readShortsConsecutive(capacity, channels);
    // A failed read answers its status, which is no count of samples.
    const bool failed = reader.lastStatus() != platform::kAudioNoErr || read < 0 || read > capacity;
    reader.closeFile();
    calcAudioChunksFromBuffer(samples.data(), failed ? 0 : int(read));
}

void TalkAnimationFromFile::calcAudioChunksFromBuffer(const std::int16_t* samples, int length)
{
    // Nothing to measure still gives the closing values: the levels of an earlier sound must not
    // move the mouth to this one.
    const int chunk = s_APP_RECORD_SAMPLE_RATE / 10;
    const int chunks = length >= 1 && samples ? length / chunk : 0;
    const int threshold = s_APP_RECORD_SAMPLE_RATE / 500;
    std::vector<int> values;
    values.reserve(std::size_t(chunks + kClosingChunks));
    for (int i = 0; i < chunks; ++i) {
        int histogram[kHistogramBins] = {};
        const std::int16_t* s = samples + std::size_t(i) * std::size_t(chunk);
        for (int j = 0; j < chunk; ++j)
            histogram[std::min(std::abs(int(s[j])) / 1024, kHistogramBins - 1)] += 1;
        int level = 0;
        for (int bin = kHistogramBins - 1; bin >= 0; --bin) {
            if (histogram[bin] > threshold) {
                level = bin;
                break;
            }
        }
        values.push_back(level * 1024);
    }
    values.insert(values.end(), kClosingChunks, 0);
    setAudioChunks(values.data(), int(values.size()), 0);
}

QString TalkAnimationFromFile::nextFramePath()
{
    // Pinned to 1: the run never reaches the end of the frame list, and the sound frame 0 comes
    // only once, at the start.
    setCurrentFrame(1);
    if (isTalkAnimationOutOfSoundBins())
        return QString();
    return TalkAnimation::nextFramePath();
}

}
