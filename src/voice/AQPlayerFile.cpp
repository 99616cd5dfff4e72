/*
 * Reads a 16-bit mono sound file and mixes it into the player's buffers, optionally around a
 * window of sample positions. openFilePath sets the window by file name and opens the file; any
 * failure closes it and marks it done. readSamples reads into a scratch buffer, either once or in
 * two pieces when a read crosses a window edge, advances the read position and adds the scratch
 * into the destination with mixAudioSamples. A zero read, a read error or a missing file ends the
 * sound, and the player then drops it from its mixing list.
 */
#include "voice/AQPlayerFile.h"

#include "platform/audio/CAXException.h"
#include "platform/core/Log.h"
#include "voice/AQPlayer.h"
#include "voice/SoundProcessing.h"

#include <QFileInfo>

#include <algorithm>

namespace zolto {

AQPlayerFile::AQPlayerFile() = default;

AQPlayerFile::AQPlayerFile(const QString& path)
{
    openFilePath(path);
}

AQPlayerFile::~AQPlayerFile()
{
    closeFile();
}

void AQPlayerFile::openFilePath(const QString& path)
{
    mFilePath = path;
    // Cleared first, so a failed open leaves no format from an earlier file.
    mDataFormat = {};
    const QString name = QFileInfo(path).fileName();
    // Only these two file names get a loop window, and each is enabled from the start.
    if (name == QLatin1String(kBlenderSoundName)) {
        m_loopingStartSample = kBlenderLoopStart;
        m_loopingEndSample = kBlenderLoopEnd;
        m_loopingStartEndEnabled = true;
    } else if (name == QLatin1String(kSpraysSoundName)) {
        m_loopingStartSample = kSpraysLoopStart;
        m_loopingEndSample = kSpraysLoopEnd;
        m_loopingStartEndEnabled = true;
    }
    try {
        platform::OSStatus status = platform::kAudioNoErr;
        auto file = platform::AudioFile::open(path, &status);
        platform::throwIfError(file ? platform::kAudioNoErr : status, "can't open file");
        mDataFormat = file->dataFormat();
        // Samples are mixed one for one into the player's buffers, so nothing else may come in.
        platform::throwIfError(AQPlayer::IsPlayableFileFormat(mDataFormat) ? platform::kAudioNoErr
                                                                          : platform::kAudioFormatUnsupportedError,
            "couldn't get file's data format");
        mAudioFile = std::move(file);
        // Cleared only after a successful open, so a failed open leaves the sound done.
        mIsDone = false;
    } catch (const platform::CAXException& e) {
        e.print();
        // A sound that cannot play is over before it starts: it must not keep the queue running.
        closeFile();
    }
}

void AQPlayerFile::closeFile()
{
    mAudioFile.reset();
    // Done is set even when no file was open, so readSamples returns 0 from then on.
    mIsDone.store(true, std::memory_order_release);
}

void AQPlayerFile::mixTwoBuffers(std::int16_t* destination, const std::int16_t* source, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        destination[i] = std::int16_t(mixAudioSamples(destination[i], source[i]));
}

bool AQPlayerFile::readAt(std::int64_t position, std::uint32_t count, std::uint32_t offset, std::uint32_t* got)
{
    *got = count;
    if (count == 0)
        return true;
    return mAudioFile->readPackets(position, got, m_scratch.data() + offset) == platform::kAudioNoErr;
}

std::uint32_t AQPlayerFile::readSamples(std::int16_t* destination, std::uint32_t n)
{
    if (isDone() || n == 0)
        return 0;
    if (!mAudioFile) {
        closeFile();
        return 0;
    }
    // The scratch buffer only grows.
    if (m_scratch.size() < n)
        m_scratch.resize(n);

    std::int64_t p = mCurrentPacket;
    const std::int64_t s = m_loopingStartSample;
    const std::int64_t e = m_loopingEndSample;
    // A window must exist for the looping flags to mean anything.
    const bool hasWindow = e > s && s >= 0;
    const bool looping = hasWindow
        && (m_loopingStartEndEnabled || m_loopingDoOneMoreLoop || m_loopingTouchUpTooEarly || m_loopingGoToStartLoop);

    std::uint32_t count = 0;
    bool ok = true;
    bool plain = true;
    std::int64_t next = 0;
    if (looping) {
        if (m_loopingTouchUpTooEarly)
            m_loopingTouchUpTooEarly = p + std::int64_t(n) < e - std::int64_t(n);
        // Jumping back to the window's start also drops a pending extra loop.
        if (m_loopingGoToStartLoop && p > s) {
            p = s;
            m_loopingDoOneMoreLoop = false;
        }
        m_loopingGoToStartLoop = false;
        // The whole buffer fits before the window's end.
        if (p < e - std::int64_t(n)) {
            ok = readAt(p, n, 0, &count);
        } else {
            // Past the end, the position is clamped to e. Example: s = 1000, e = 5000, p = 4500
            // and n = 1024 read 500 from 4500, then 524 from 1000, and the next read starts at
            // 1524.
            if (p > e)
                p = e;
            std::uint32_t first = 0, second = 0;
            ok = readAt(p, std::uint32_t(e - p), 0, &first);
            // The window's head follows what was really read, so a short file leaves no gap.
            if (ok)
                ok = readAt(s, n - first, first, &second);
            count = first + second;
            next = s + second;
            plain = false;
            m_loopingDoOneMoreLoop = false;
        }
    } else if (hasWindow && s >= 1 && p < s && s - p < std::int64_t(n)) {
        std::uint32_t first = 0, second = 0;
        ok = readAt(p, std::uint32_t(s - p), 0, &first);
        if (ok)
            ok = readAt(e, n - first, first, &second);
        count = first + second;
        next = e + second;
        plain = false;
    } else {
        ok = readAt(p, n, 0, &count);
    }

    // A zero count marks the natural end. A failed read is logged first and then ends the sound
    // the same way.
    if (!ok || count == 0) {
        // A read error ends the sound like its end does, so it cannot hold the queue open.
        if (!ok)
            platform::Log::print("AQPlayerFile: can't read %s\n", qPrintable(mFilePath));
        closeFile();
        return 0;
    }
    // Split reads set the position from where the second piece ended; plain reads advance by what
    // was read.
    mCurrentPacket = plain ? p + count : next;
    if (m_reduceLoudness) {
        for (std::uint32_t i = 0; i < count; ++i)
            m_scratch[i] = std::int16_t(m_scratch[i] >> 2);
    }
    mixTwoBuffers(destination, m_scratch.data(), count);
    return count;
}

}
