#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/AudioOutputQueue.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/core/Clock.h"
#include "support/ManualClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

using namespace platform;

namespace {

const auto kFormat = AudioStreamBasicDescription::linearPCM(22050, 1, 16);

// Collects what a queue reports, and lets the test wait for a condition without sleeping blindly.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> runningReports;
    std::vector<std::int16_t> samples;
    int callbacks = 0;

    template <typename Pred>
    bool waitFor(Pred pred)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), pred);
    }
};

class AudioQueueTest : public ::testing::Test {
protected:
    void configure(const QString& options)
    {
        ASSERT_TRUE(AudioBackend::configure("file:pace=untimed" + options));
    }
    void TearDown() override { AudioBackend::configure("file:pace=untimed"); }
    QString writeInput(const std::vector<std::int16_t>& samples)
    {
        const QString path = m_dir.filePath("in.wav");
        EXPECT_TRUE(AudioFile::write16Bit(path, samples.data(), samples.size(), 22050));
        return path;
    }
    QTemporaryDir m_dir;
};

}

TEST_F(AudioQueueTest, OutputPlaysEnqueuedBuffersInOrderIntoTheFileAndReportsRunningThenStopped)
{
    const QString out = m_dir.filePath("out.wav");
    configure(",out=" + out);
    Recorder r;
    std::unique_ptr<AudioOutputQueue> queue;
    queue = AudioOutputQueue::create(kFormat, [&](AudioOutputQueue& q, AudioQueueBufferRef) {
        std::lock_guard lock(r.mutex);
        if (++r.callbacks == 3)
            q.stop(false); // from the queue's own thread: returns at once, plays what is queued
        r.changed.notify_all();
    });
    ASSERT_TRUE(queue);
    queue->setIsRunningListener([&](AudioOutputQueue& q) {
        std::lock_guard lock(r.mutex);
        r.runningReports.push_back(q.isRunning());
        r.changed.notify_all();
    });
    for (int b = 0; b < 3; ++b) {
        AudioQueueBufferRef buffer = nullptr;
        ASSERT_EQ(queue->allocateBuffer(2048, &buffer), kAudioNoErr);
        auto* s = static_cast<std::int16_t*>(buffer->audioData);
        for (int i = 0; i < 100; ++i)
            s[i] = std::int16_t(b * 100 + i);
        buffer->audioDataByteSize = 200;
        ASSERT_EQ(queue->enqueueBuffer(buffer), kAudioNoErr); // before the start, as priming does
    }
    ASSERT_EQ(queue->start(), kAudioNoErr);
    ASSERT_TRUE(r.waitFor([&] { return r.runningReports.size() == 2; }));
    EXPECT_EQ(r.runningReports, (std::vector<bool> { true, false }));
    EXPECT_EQ(r.callbacks, 3);
    queue->dispose();

    auto written = AudioFile::read16Bit(out);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->samples.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(written->samples[i], i);
}

TEST_F(AudioQueueTest, AStartedOutputQueueAlwaysReportsRunningThenStoppedEvenWithNothingToPlay)
{
    configure("");
    enum class Stop { AsyncBeforeStart, AsyncAfterStart, Immediate };
    for (Stop how : { Stop::AsyncBeforeStart, Stop::AsyncAfterStart, Stop::Immediate }) {
        Recorder r;
        auto queue = AudioOutputQueue::create(kFormat, [](AudioOutputQueue&, AudioQueueBufferRef) {});
        ASSERT_TRUE(queue);
        queue->setIsRunningListener([&](AudioOutputQueue& q) {
            std::lock_guard lock(r.mutex);
            r.runningReports.push_back(q.isRunning());
            r.changed.notify_all();
        });
        if (how == Stop::AsyncBeforeStart)
            queue->stop(false);
        ASSERT_EQ(queue->start(), kAudioNoErr);
        if (how == Stop::AsyncAfterStart)
            queue->stop(false);
        if (how == Stop::Immediate) {
            queue->stop(true);
            // The stopped report came before stop() returned.
            std::lock_guard lock(r.mutex);
            EXPECT_EQ(r.runningReports, (std::vector<bool> { true, false }));
        }
        ASSERT_TRUE(r.waitFor([&] { return r.runningReports.size() == 2; })) << int(how);
        EXPECT_EQ(r.runningReports, (std::vector<bool> { true, false })) << int(how);
        EXPECT_FALSE(queue->isRunning());
        // The same queue starts again, however soon after it stopped.
        queue->stop(false);
        ASSERT_EQ(queue->start(), kAudioNoErr);
        ASSERT_TRUE(r.waitFor([&] { return r.runningReports.size() == 4; })) << int(how);
        EXPECT_EQ(r.runningReports, (std::vector<bool> { true, false, true, false })) << int(how);
    }
}

TEST_F(AudioQueueTest, NoCallbackRunsAfterStopOrDisposeHasReturned)
{
    configure("");
    std::atomic<bool> stopReturned { false };
    std::atomic<int> late { 0 };
    std::atomic<int> calls { 0 };
    for (int round = 0; round < 30; ++round) {
        stopReturned = false;
        auto output = AudioOutputQueue::create(kFormat, [&](AudioOutputQueue& q, AudioQueueBufferRef b) {
            if (stopReturned)
                ++late;
            ++calls;
            q.enqueueBuffer(b); // an endless stream
        });
        output->setIsRunningListener([&](AudioOutputQueue&) {
            if (stopReturned)
                ++late;
        });
        auto input = AudioInputQueue::create(kFormat, [&](AudioInputQueue& q, AudioQueueBufferRef b, std::uint32_t) {
            if (stopReturned)
                ++late;
            ++calls;
            q.enqueueBuffer(b);
        });
        for (int i = 0; i < 3; ++i) {
            AudioQueueBufferRef b = nullptr;
            output->allocateBuffer(2048, &b);
            b->audioDataByteSize = 2048;
            output->enqueueBuffer(b);
            input->allocateBuffer(4412, &b);
            input->enqueueBuffer(b);
        }
        ASSERT_EQ(output->start(), kAudioNoErr);
        ASSERT_EQ(input->start(), kAudioNoErr);
        if (round % 2 == 0) {
            output->stop(true);
            input->stop(true);
        } else {
            output->dispose();
            input->dispose();
        }
        stopReturned = true;
        output.reset();
        input.reset();
    }
    EXPECT_EQ(late.load(), 0);
    EXPECT_GT(calls.load(), 0);
}

TEST_F(AudioQueueTest, InputDeliversTheFileInFullBuffersThenSilence)
{
    std::vector<std::int16_t> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = std::int16_t(i + 1);
    configure(",in=" + writeInput(ramp));
    Recorder r;
    auto queue = AudioInputQueue::create(kFormat, [&](AudioInputQueue& q, AudioQueueBufferRef b, std::uint32_t n) {
        std::lock_guard lock(r.mutex);
        EXPECT_EQ(n, b->audioDataByteSize / 2);
        const auto* s = static_cast<const std::int16_t*>(b->audioData);
        r.samples.insert(r.samples.end(), s, s + n);
        ++r.callbacks;
        r.changed.notify_all();
        if (r.callbacks < 4)
            q.enqueueBuffer(b);
    });
    ASSERT_TRUE(queue);
    AudioQueueBufferRef b = nullptr;
    ASSERT_EQ(queue->allocateBuffer(4412, &b), kAudioNoErr);
    queue->enqueueBuffer(b);
    ASSERT_EQ(queue->start(), kAudioNoErr);
    ASSERT_TRUE(r.waitFor([&] { return r.callbacks == 4; }));
    queue->stop(true);
    ASSERT_EQ(r.samples.size(), 4u * 2206);
    for (std::size_t i = 0; i < r.samples.size(); ++i)
        ASSERT_EQ(r.samples[i], i < ramp.size() ? ramp[i] : 0) << i;
}

TEST_F(AudioQueueTest, KnobsReportNoInputAndFailStarts)
{
    OSStatus status = 0;
    configure(",noinput");
    EXPECT_FALSE(AudioBackend::inputAvailable());
    EXPECT_FALSE(AudioInputQueue::create(kFormat, nullptr, &status));
    EXPECT_EQ(status, kAudioNoDeviceError);

    configure(",failstart=both");
    auto input = AudioInputQueue::create(kFormat, nullptr, &status);
    auto output = AudioOutputQueue::create(kFormat, nullptr, &status);
    ASSERT_TRUE(input && output);
    EXPECT_EQ(input->start(), kAudioStartFailedError);
    EXPECT_FALSE(input->isRunning());
    bool reported = false;
    output->setIsRunningListener([&](AudioOutputQueue&) { reported = true; });
    EXPECT_EQ(output->start(), kAudioStartFailedError);
    EXPECT_FALSE(reported); // a failed start reports nothing

    // An input file in another format cannot feed the recording format.
    const QString stereo = m_dir.filePath("stereo.wav");
    const std::int16_t two[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE(AudioFile::write16Bit(stereo, two, 2, 22050, 2));
    configure(",in=" + stereo);
    EXPECT_FALSE(AudioInputQueue::create(kFormat, nullptr, &status));
    EXPECT_EQ(status, kAudioFormatUnsupportedError);

    EXPECT_FALSE(AudioBackend::configure("file:pace=sometimes"));
    EXPECT_FALSE(AudioBackend::configure("alsa"));
    auto parsed = AudioBackend::parse("file:in=/a.wav,out=/b.wav,pace=untimed,failstart=input");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->inPath, "/a.wav");
    EXPECT_EQ(parsed->outPath, "/b.wav");
    EXPECT_EQ(parsed->pace, AudioBackend::Pace::Untimed);
    EXPECT_TRUE(parsed->failInputStart);
    EXPECT_FALSE(parsed->failOutputStart);
    EXPECT_EQ(AudioBackend::parse("")->kind, AudioBackend::Kind::Device);
}

TEST_F(AudioQueueTest, DisposedQueuesAnswerParamError)
{
    configure("");
    auto output = AudioOutputQueue::create(kFormat, nullptr);
    AudioQueueBufferRef b = nullptr;
    ASSERT_EQ(output->allocateBuffer(64, &b), kAudioNoErr);
    output->dispose();
    EXPECT_EQ(output->enqueueBuffer(b), kAudioParamError);
    EXPECT_EQ(output->start(), kAudioParamError);
    EXPECT_EQ(output->stop(true), kAudioParamError);
    EXPECT_EQ(output->dispose(), kAudioParamError);
}

TEST_F(AudioQueueTest, RealTimePaceTakesAsLongAsTheSoundLasts)
{
    const QString out = m_dir.filePath("paced.wav");
    ASSERT_TRUE(AudioBackend::configure("file:pace=realtime,out=" + out));
    Recorder r;
    auto output = AudioOutputQueue::create(kFormat, [&](AudioOutputQueue& q, AudioQueueBufferRef) {
        std::lock_guard lock(r.mutex);
        if (++r.callbacks == 4)
            q.stop(false);
    });
    output->setIsRunningListener([&](AudioOutputQueue& q) {
        std::lock_guard lock(r.mutex);
        r.runningReports.push_back(q.isRunning());
        r.changed.notify_all();
    });
    for (int b = 0; b < 4; ++b) {
        AudioQueueBufferRef buffer = nullptr;
        output->allocateBuffer(4410, &buffer);
        buffer->audioDataByteSize = 4410; // 0.1 s
        output->enqueueBuffer(buffer);
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(output->start(), kAudioNoErr);
    ASSERT_TRUE(r.waitFor([&] { return r.runningReports.size() == 2; }));
    // Four 0.1 s buffers cannot have been played in less than 0.4 s (a lower bound only).
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(390));
    output->dispose();
    auto written = AudioFile::read16Bit(out);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->samples.size(), 4u * 2205);
}

TEST_F(AudioQueueTest, ClockPaceDeliversWhatTheSharedClockAllowsAndSaysWhenItCaughtUp)
{
    std::vector<std::int16_t> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = std::int16_t(i + 1);
    ASSERT_TRUE(AudioBackend::configure("file:pace=clock,in=" + writeInput(ramp)));
    zolto::test::ManualClock clock;
    clock.set(100.0);
    Clock::setShared(&clock);
    Recorder r;
    auto queue = AudioInputQueue::create(kFormat, [&](AudioInputQueue& q, AudioQueueBufferRef b, std::uint32_t n) {
        std::lock_guard lock(r.mutex);
        const auto* s = static_cast<const std::int16_t*>(b->audioData);
        r.samples.insert(r.samples.end(), s, s + n);
        ++r.callbacks;
        q.enqueueBuffer(b);
    });
    ASSERT_TRUE(queue);
    AudioQueueBufferRef b = nullptr;
    ASSERT_EQ(queue->allocateBuffer(4412, &b), kAudioNoErr); // 2206 frames
    queue->enqueueBuffer(b);
    ASSERT_EQ(queue->start(), kAudioNoErr);
    // Spins (no sleep) until the input has read everything the clock allows.
    auto caughtUp = [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!FileAudioDevice::shared().inputCaughtUp(clock.now()))
            if (std::chrono::steady_clock::now() > limit)
                return false;
        return true;
    };
    auto callbacks = [&] {
        std::lock_guard lock(r.mutex);
        return r.callbacks;
    };
    struct Step {
        double advance;
        int callbacks;
    };
    // 0.05 s is 1102 frames; 0.1 s is 2205, one short of a buffer; 0.101 s fills the first.
    for (const Step& step : { Step { 0, 0 }, Step { 0.05, 0 }, Step { 0.05, 0 }, Step { 0.001, 1 }, Step { 0.1, 2 } }) {
        SCOPED_TRACE(clock.now() + step.advance);
        clock.advance(step.advance);
        ASSERT_TRUE(caughtUp());
        EXPECT_EQ(callbacks(), step.callbacks);
    }
    queue->stop(true);
    Clock::setShared(nullptr);
    EXPECT_TRUE(FileAudioDevice::shared().inputCaughtUp(1e12)) << "no clock-paced input is open";
    ASSERT_EQ(r.samples.size(), 2u * 2206);
    for (std::size_t i = 0; i < r.samples.size(); ++i)
        ASSERT_EQ(r.samples[i], i < ramp.size() ? ramp[i] : 0) << i;
}
