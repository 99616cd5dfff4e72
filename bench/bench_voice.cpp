// Runs a speech WAV through the voice processor the way the recorder feeds it (0.1 s buffers of
// 16-bit mono at 22050 Hz): every utterance it detects is finished, post-processed and its answer
// appended to the output WAV, then listening starts afresh. Used by bench/compare-voice.sh to
// compare the whole process with soundstretch on the same file.
//
//   bench_voice IN.wav OUT.wav [--slowed]

// It uses no Qt, so the process is the processor, SoundTouch and the WAV files only.
#define QT_NO_VERSION_TAGGING
#include "platform/audio/AudioFile.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace zolto;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN.wav OUT.wav [--slowed]\n", argv[0]);
        return 2;
    }
    platform::Log::setEnabled(false);
    platform::Random::seed(1); // the same repeats and tails on every run
    const bool slowed = argc > 3 && std::strcmp(argv[3], "--slowed") == 0;

    // The recorder's format: 16-bit mono at the recording rate.
    const auto format = platform::AudioStreamBasicDescription::linearPCM(s_APP_RECORD_SAMPLE_RATE, 1, 16);
    platform::OSStatus status = 0;
    auto in = platform::AudioFile::openNative(argv[1], &status);
    if (!in || !in->dataFormat().isMono16BitPCM() || in->dataFormat().sampleRate != s_APP_RECORD_SAMPLE_RATE) {
        std::fprintf(stderr, "%s: not a 16-bit mono %d Hz WAV (%d)\n", argv[1], s_APP_RECORD_SAMPLE_RATE, int(status));
        return 1;
    }
    auto out = platform::AudioFile::createNative(argv[2], format, &status);
    if (!out) {
        std::fprintf(stderr, "%s: can't create (%d)\n", argv[2], int(status));
        return 1;
    }
    // Like soundstretch, the header is written once, when the file is complete.
    out->setKeepsHeaderCurrent(false);

    SoundProcessing processor(std::uint32_t(15 * s_APP_RECORD_SAMPLE_RATE), 2048);
    processor.SetSoundMode(slowed ? SoundMode::Slowed : SoundMode::SpedUp);
    // The recorder's buffer: ceil(0.1 s x rate) frames, 2206 at 22050 Hz. The file is read 16 of them
    // at a time and the answers written 16384 samples at a time: fewer system calls for the harness,
    // the same buffers for the processor.
    const auto bufferFrames = std::uint32_t(std::ceil(double(AQRecorder::kBufferDurationSeconds) * format.sampleRate));
    constexpr std::uint32_t kBuffersPerRead = 16;
    std::vector<std::int16_t> block(std::size_t(bufferFrames) * kBuffersPerRead);
    std::vector<std::int16_t> buffer(bufferFrames);
    std::vector<std::int16_t> answer(16384);
    int utterances = 0;

    auto say = [&] {
        processor.FlushProcessingBuffer();
        for (std::uint32_t start = 0;;) {
            const std::uint32_t n = processor.ReadFromBuffer(answer.data(), start, int(answer.size()));
            if (n == 0)
                break;
            out->writePackets(answer.data(), n);
            start += n;
        }
        ++utterances;
        processor.requestClear();
    };

    std::int64_t position = 0;
    std::uint32_t blockFrames = 0;
    std::uint32_t blockUsed = 0;
    // After the file, silence as a quiet room would give, until a started utterance ends.
    for (int trailing = 0; trailing < 40;) {
        if (blockUsed == blockFrames) {
            blockFrames = std::uint32_t(block.size());
            in->readPackets(position, &blockFrames, block.data());
            position += blockFrames;
            blockUsed = 0;
        }
        const std::uint32_t n = std::min(bufferFrames, blockFrames - blockUsed);
        std::memcpy(buffer.data(), block.data() + blockUsed, n * sizeof(std::int16_t));
        blockUsed += n;
        if (n < bufferFrames) {
            std::memset(buffer.data() + n, 0, (bufferFrames - n) * sizeof(std::int16_t));
            if (!processor.speechStarted())
                break;
            ++trailing;
        }
        processor.Add16BitData(buffer.data(), bufferFrames);
        if (processor.utteranceDone())
            say();
    }
    if (out->close() != platform::kAudioNoErr) {
        std::fprintf(stderr, "%s: write failed\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "bench_voice: %d utterance(s), %lld samples in\n", utterances, static_cast<long long>(position));
    return 0;
}
