/*
 * Reads integer PCM files and delivers frames at the client's rate and channel count, as 16-bit or
 * normalized float planar arrays. openFileForRead stores the rate ratio and channel count. Each
 * read goes through readPlanar, which pulls the source frames it needs into m_source via
 * fillSource, converts channels in sourceFrame, and interpolates linearly at a fractional position
 * that m_position keeps across calls. The file handle is swapped and queried under m_fileLock.
 */
#include "voice/EAFRead.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolto {

namespace {

// One integer PCM sample of the file as a value on the 16-bit scale.
float decodeSample(const unsigned char* p, std::uint32_t bits)
{
    switch (bits) {
    case 8:
        return (float(p[0]) - 128.0f) * 256.0f; // 8-bit WAV samples are unsigned
    case 16:
        // Bytes are little-endian, and the 16-bit value is rebuilt and sign-extended through
        // int16_t.
        return float(std::int16_t(std::uint16_t(p[0] | (p[1] << 8))));
    case 24: {
        // The 24 bits go to the top of a 32-bit word so the sign lands in bit 31; dividing by
        // 65536 brings the value back to the 16-bit scale.
        std::int32_t v = std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24);
        return float(v) / 65536.0f;
    }
    default: {
        std::int32_t v = std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24);
        return float(double(v) / 65536.0);
    }
    }
}

}

EAFRead::EAFRead() = default;

EAFRead::~EAFRead()
{
    closeFile();
}

platform::OSStatus EAFRead::openFileForRead(const QString& path, double sampleRate, int channels)
{
    closeFile();
    // The end-of-file flag resets on every open, even one that fails.
    m_extAFReachedEOF = false;
    if (sampleRate <= 0 || channels < 1)
        return m_lastStatus = platform::kAudioParamError;
    platform::OSStatus status = platform::kAudioNoErr;
    auto file = platform::AudioFile::open(path, &status);
    if (!file)
        return m_lastStatus = status;
    const auto& format = file->dataFormat();
    // Only signed or 8-bit unsigned integer PCM decodes here; WAV carries nothing else we open.
    if (format.formatID != platform::kAudioFormatLinearPCM || format.channelsPerFrame < 1)
        return m_lastStatus = platform::kAudioFormatUnsupportedError;
    // The ratio is client rate over file rate, so 22050 from a 44100 file gives 0.5.
    m_extAFRateRatio = sampleRate / format.sampleRate;
    m_extAFNumChannels = channels;
    m_position = 0;
    m_sourceFirst = 0;
    m_source.clear();
    {
        std::lock_guard lock(m_fileLock);
        m_extAFRef = std::move(file);
    }
    return m_lastStatus = platform::kAudioNoErr;
}

void EAFRead::closeFile()
{
    std::lock_guard lock(m_fileLock);
    m_extAFRef.reset();
}

std::int64_t EAFRead::fileNumFrames() const
{
    std::lock_guard lock(m_fileLock);
    return m_extAFRef ? m_extAFRef->packetCount() : 0;
}

bool EAFRead::fillSource(std::int64_t first, std::int64_t count)
{
    const auto& format = m_extAFRef->dataFormat();
    const std::uint32_t frameBytes = format.bytesPerFrame;
    // The request is clipped to the frames left in the file; at or past the end nothing is read
    // and m_source becomes empty.
    const std::int64_t available = std::max<std::int64_t>(0, m_extAFRef->packetCount() - first);
    count = std::min(count, available);
    m_raw.resize(std::size_t(count) * frameBytes);
    std::uint32_t got = std::uint32_t(count);
    if (count > 0) {
        const platform::OSStatus status = m_extAFRef->readPackets(first, &got, m_raw.data());
        if (status != platform::kAudioNoErr) {
            m_lastStatus = status;
            return false;
        }
    } else {
        got = 0;
    }
    const std::uint32_t fileChannels = format.channelsPerFrame;
    const std::uint32_t sampleBytes = format.bitsPerChannel / 8;
    m_source.resize(std::size_t(got) * fileChannels);
    // Sample i starts i * sampleBytes into the raw bytes, so channels stay interleaved in
    // m_source.
    for (std::size_t i = 0; i < m_source.size(); ++i)
        m_source[i] = decodeSample(m_raw.data() + i * sampleBytes, format.bitsPerChannel);
    m_sourceFirst = first;
    return true;
}

// Frame index of the file, converted to the client's channels; false past the end.
bool EAFRead::sourceFrame(std::int64_t index, float* out)
{
    const std::uint32_t fileChannels = m_extAFRef->dataFormat().channelsPerFrame;
    const std::int64_t local = index - m_sourceFirst;
    if (local < 0 || std::size_t(local) * fileChannels >= m_source.size())
        return false;
    const float* frame = m_source.data() + std::size_t(local) * fileChannels;
    for (int c = 0; c < m_extAFNumChannels; ++c) {
        // A mono client gets the average of all file channels. Otherwise client channel c takes
        // file channel c, and the last file channel repeats when the client has more channels.
        if (m_extAFNumChannels == 1 && fileChannels > 1) {
            float sum = 0;
            for (std::uint32_t k = 0; k < fileChannels; ++k)
                sum += frame[k];
            out[c] = sum / float(fileChannels);
        } else {
            out[c] = frame[std::min<std::uint32_t>(std::uint32_t(c), fileChannels - 1)];
        }
    }
    return true;
}

std::int64_t EAFRead::readPlanar(std::int64_t frames)
{
    m_lastStatus = platform::kAudioNoErr;
    const int channels = m_extAFNumChannels;
    // Output is planar, with channel c starting at c * frames, and zero-filled so frames past the
    // end read as silence.
    m_planar.assign(std::size_t(std::max<std::int64_t>(frames, 0)) * std::size_t(channels), 0.0f);
    if (frames <= 0)
        return 0;
    const double step = 1.0 / m_extAFRateRatio;
    const std::int64_t first = std::int64_t(std::floor(m_position));
    // Covers every source frame the interpolation touches, right neighbour included. At ratio 0.5
    // (step 2), position 0 and 4 frames: first is 0 and last is 7, so frames 0 to 7 are read and
    // the output takes frames 0, 2, 4 and 6 with weight 0.
    const std::int64_t last = std::int64_t(std::floor(m_position + double(frames - 1) * step)) + 1;
    if (!fillSource(first, last - first + 1))
        return -1;
    std::vector<float> a(static_cast<std::size_t>(channels));
    std::vector<float> b(static_cast<std::size_t>(channels));
    std::int64_t produced = 0;
    for (; produced < frames; ++produced) {
        const double p = m_position + double(produced) * step;
        const std::int64_t i = std::int64_t(std::floor(p));
        if (!sourceFrame(i, a.data()))
            break;
        const float w = float(p - double(i));
        // The last frame of the file has no right neighbour: it is held.
        const bool haveNext = w != 0.0f && sourceFrame(i + 1, b.data());
        for (int c = 0; c < channels; ++c)
            m_planar[std::size_t(c) * std::size_t(frames) + std::size_t(produced)]
                = haveNext ? a[std::size_t(c)] + (b[std::size_t(c)] - a[std::size_t(c)]) * w : a[std::size_t(c)];
    }
    // The fractional position carries over, so consecutive reads continue without a seam.
    m_position += double(produced) * step;
    if (produced < frames)
        m_extAFReachedEOF = true;
    return produced;
}

std::int64_t EAFRead::readShortsConsecutive(std::int64_t frames, std::int16_t* const* arrays)
{
    if (!m_extAFRef)
        return -1;
    const std::int64_t read = readPlanar(frames);
    if (read < 0)
        return m_lastStatus;
    for (int c = 0; c < m_extAFNumChannels; ++c) {
        const float* in = m_planar.data() + std::size_t(c) * std::size_t(frames);
        for (std::int64_t i = 0; i < frames; ++i)
            arrays[c][i] = std::int16_t(std::clamp(std::lround(in[i]), -32768L, 32767L));
    }
    return read;
}

std::int64_t EAFRead::readFloatsConsecutive(std::int64_t frames, float* const* arrays)
{
    if (!m_extAFRef)
        return -1;
    const std::int64_t read = readPlanar(frames);
    if (read < 0)
        return m_lastStatus;
    // Scales the 16-bit range down to roughly -1 to 1.
    constexpr float kScale = 1.0f / 32768.0f;
    for (int c = 0; c < m_extAFNumChannels; ++c) {
        const float* in = m_planar.data() + std::size_t(c) * std::size_t(frames);
        for (std::int64_t i = 0; i < frames; ++i)
            arrays[c][i] = in[i] * kScale;
    }
    return read;
}

}
