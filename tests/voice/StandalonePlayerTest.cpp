/*
 * Exercises the stand-alone sound path. EAFRead reads and converts WAV files. AQPlayerBuffer holds
 * a sound in memory and can turn it into a higher, faster voice. AQSoundPlayer plays both into the
 * file backend's output, and the talk animations turn loudness into mouth frames. Samples come
 * from small generators and are written as mono WAVs in a temporary directory; what was played is
 * read back after the backend is reconfigured to close the output. The fixture logs each player
 * and interruption-listener notification with its sender and waits for them by running posted
 * tasks. Talk animations run against a temporary bundle of empty mouth images, and the recorded
 * paths are turned back into frame numbers.
 */
#include "VoiceFixtures.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Bundle.h"
#include "platform/core/NotificationCenter.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"
#include "voice/AQPlayer.h"
#include "voice/AQPlayerBuffer.h"
#include "voice/AQSoundPlayer.h"
#include "voice/EAFRead.h"
#include "voice/TalkAnimationFromBuffer.h"
#include "voice/TalkAnimationFromFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace zolto;
using namespace zolto::test;
using platform::AudioSession;

namespace {

// Gives a fixed sample for index i in -15000..14999, with a different value for each i from 0 to
// 29999; for example code(5) = 35 - 15000 = -14965.
std::int16_t code(std::int64_t i) { return std::int16_t((i * 7) % 30000 - 15000); }

// Builds length samples of code(i); a negative length gives an empty vector.
std::vector<std::int16_t> ramp(int length)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(std::max(length, 0)));
    for (int i = 0; i < length; ++i)
        s[std::size_t(i)] = code(i);
    return s;
}

// A constant loudness per 0.1 s chunk (every sample of a chunk in the same histogram bin).
std::vector<std::int16_t> chunks(const std::vector<int>& amplitudes, int tail = 0)
{
    // 2205 samples are 0.1 s at 22050 Hz. Alternating signs keep every sample of a chunk at the
    // same magnitude, and tail appends that many zeros after the last chunk.
    std::vector<std::int16_t> s;
    for (int amplitude : amplitudes)
        for (int i = 0; i < 2205; ++i)
            s.push_back(std::int16_t(i % 2 ? amplitude : -amplitude));
    s.insert(s.end(), std::size_t(tail), std::int16_t(0));
    return s;
}

class StandalonePlayerTest : public ::testing::Test {
protected:
    // Observes the three queue notifications and the interruption-listener one. Each lambda
    // captures its name, so every event is stored with its name and its sender.
    void SetUp() override
    {
        m_out = dir("out.wav");
        configure("pace=untimed");
        AnimRecording::releaseSharedRecording();
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char* name : { AQPlayer::kPlaybackQueueStartedNotification,
                 AQPlayer::kPlaybackQueueStoppedNotification, AQPlayer::kPlaybackQueueResumedNotification,
                 AQSoundPlayer::kInterruptionListenerChangedNotification }) {
            const QString n = QString::fromLatin1(name);
            center.addObserver(this, n, [this, n](const platform::Notification& note) {
                m_events.push_back({ n, note.object });
            });
        }
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        AudioSession::resetShared();
        platform::AudioBackend::configure("file:pace=untimed");
    }
    // Unlike the controller fixture, options come first and out= last, so callers pass bare
    // options such as pace=realtime.
    void configure(const QString& options)
    {
        AudioSession::resetShared();
        ASSERT_TRUE(platform::AudioBackend::configure("file:" + options + ",out=" + m_out));
    }
    QString dir(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString wav(const QString& name, const std::vector<std::int16_t>& samples)
    {
        const QString path = dir(name);
        EXPECT_TRUE(writeMono(path, samples));
        return path;
    }
    // Reconfigures the backend, which closes the output file, before reading the file back; call
    // it only once playback is over.
    std::vector<std::int16_t> played()
    {
        platform::AudioBackend::configure("file:pace=untimed"); // closes the output file
        return readMono(m_out);
    }
    // A null object counts events of that name from any sender; otherwise only events whose sender
    // is that object are counted.
    int count(const char* name, const void* object = nullptr) const
    {
        int n = 0;
        for (const auto& [event, sender] : m_events)
            if (event == QLatin1String(name) && (!object || sender == object))
                ++n;
        return n;
    }
    // Runs posted tasks until at least n events of that name have arrived from any sender, and
    // returns runPostedUntil's result.
    bool waitFor(const char* name, int n = 1)
    {
        return m_time.loop.runPostedUntil([&] { return count(name) >= n; });
    }

    TempHome m_home;
    ManualTime m_time;
    QTemporaryDir m_dir;
    QString m_out;
    std::vector<std::pair<QString, const void*>> m_events;
};

// A bundle with the talk folder's mouth frames and one sound.
class TalkBundle {
public:
    // Points the bundle root at a temporary directory for the object's lifetime. It creates
    // sixteen empty images, talk_0000.jpg to talk_0015.jpg, in each of the three talk folders,
    // plus an empty sound folder. The images only need to exist, because frames are compared by
    // name.
    TalkBundle()
        : m_previous(platform::Bundle::root())
    {
        platform::Bundle::setRoot(m_dir.path());
        for (const char* top : { "AnimationsZoltoIpad/talk", "AnimationsZolto/talk", "AnimationsZoltoLow/talk" }) {
            QDir(m_dir.path()).mkpath(top);
            for (int i = 0; i < 16; ++i) {
                QFile f(QDir(m_dir.filePath(top)).filePath(QString("talk_%1.jpg").arg(i, 4, 10, QChar('0'))));
                f.open(QIODevice::WriteOnly);
            }
        }
        QDir(m_dir.path()).mkpath("SoundsZolto");
    }
    // Restores the previous root so later tests see the bundle they had before.
    ~TalkBundle() { platform::Bundle::setRoot(m_previous); }
    // Writes under SoundsZolto, where an animation finds a sound by its bare name.
    QString sound(const QString& name, const std::vector<std::int16_t>& samples)
    {
        const QString path = m_dir.filePath("SoundsZolto/" + name + ".wav");
        EXPECT_TRUE(writeMono(path, samples));
        return path;
    }
    // talk_0012.jpg has the base name talk_0012; dropping the five characters of talk_ leaves
    // 0012, which reads as 12.
    static int frameIndex(const QString& path) { return QFileInfo(path).baseName().mid(5).toInt(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Notes each played sound path, each finish and each memory sound handed over; when player is set,
// it also mixes each memory sound into that player.
class TalkSpy : public SoundAnimationDelegate, public TalkAnimationFromBuffer::Delegate {
public:
    void animationPlaySound(const QString& path) override { sounds << path; }
    void animationDidFinish(SoundAnimation*) override { ++finishes; }
    void animationPlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& file) override
    {
        files.push_back(file);
        if (player)
            player->AddFile(file);
    }
    QStringList sounds;
    std::vector<std::shared_ptr<AQPlayerFile>> files;
    int finishes = 0;
    AQPlayer* player = nullptr;
};

// Plays a talk animation to its end, one frame per 0.1 s; answers the mouth frames shown.
std::vector<int> talk(SoundAnimation& animation, ManualClock& clock, int maxTicks = 400)
{
    // Starts from a fresh shared recording, so only this animation's frames are read back.
    AnimRecording::releaseSharedRecording();
    AnimRecording::sharedRecording().startRecording();
    animation.play(nullptr);
    // Plays one frame per 0.1 s of manual clock until the animation pauses at its end; maxTicks
    // (40 s by default) caps the loop.
    for (int tick = 0; tick < maxTicks && !animation.animationPaused(); ++tick) {
        clock.advance(0.1);
        animation.playNextFrame();
    }
    std::vector<int> frames;
    // A null layer means nothing was recorded and gives an empty list.
    auto* events = AnimRecording::sharedRecording().getAnimationLayer(0, false);
    if (events)
        for (const auto& e : *events)
            frames.push_back(TalkBundle::frameIndex(e.imagePath()));
    AnimRecording::releaseSharedRecording();
    return frames;
}

}

// ---- the file reader ----

TEST_F(StandalonePlayerTest, FileReaderConvertsRateAndChannelsAndZeroFillsAtTheEnd)
{
    // Stereo 16-bit at 11025 Hz: left 100*i, right -100*i + 50.
    std::vector<std::int16_t> stereo;
    for (int i = 0; i < 100; ++i) {
        stereo.push_back(std::int16_t(100 * i));
        stereo.push_back(std::int16_t(-100 * i + 50));
    }
    const QString stereoPath = dir("stereo.wav");
    // Writes 100 frames of 2 channels at 11025 Hz.
    ASSERT_TRUE(platform::AudioFile::write16Bit(stereoPath, stereo.data(), 100, 11025, 2));
    const QString monoPath = wav("mono.wav", ramp(1000));

    // ask is the number of frames requested per channel, got is the count the read must return,
    // and head holds the expected first samples of each channel.
    struct Case {
        const char* name;
        QString path;
        double rate;
        int channels;
        std::int64_t ask;
        std::int64_t got;
        std::vector<std::vector<std::int16_t>> head; // the first samples of each channel
    };
    // For stereo to mono, (100*i + (-100*i + 50)) / 2 = 25 for every frame. For upsampling, left
    // 0, 100, 200 becomes 0, 50, 100, 150, and right 50, -50, -150 becomes 50, 0, -50, -100. Past
    // the end, 1500 are asked of a 1000-sample file.
    const Case cases[] = {
        // The same rate and channels: the samples as they are.
        { "mono as is", monoPath, 22050, 1, 400, 400, { { code(0), code(1), code(2), code(3) } } },
        // Down to one channel: the average of both.
        { "stereo to mono", stereoPath, 11025, 1, 50, 50, { { 25, 25, 25, 25 } } },
        // Twice the rate: every second sample lies halfway between two of the file's.
        { "stereo upsampled", stereoPath, 22050, 2, 10, 10, { { 0, 50, 100, 150 }, { 50, 0, -50, -100 } } },
        // One channel up to two: copied.
        { "mono to stereo", monoPath, 22050, 2, 3, 3, { { code(0), code(1), code(2) }, { code(0), code(1), code(2) } } },
        // Past the end: what was left, the rest silence.
        { "past the end", monoPath, 22050, 1, 1500, 1000, { { code(0), code(1) } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EAFRead reader;
        ASSERT_EQ(reader.openFileForRead(c.path, c.rate, c.channels), platform::kAudioNoErr);
        // Every slot starts at 7, so a zero after got shows that the reader filled the slot rather
        // than leaving it alone.
        std::vector<std::vector<std::int16_t>> out(std::size_t(c.channels), std::vector<std::int16_t>(std::size_t(c.ask), 7));
        std::vector<std::int16_t*> arrays;
        for (auto& o : out)
            arrays.push_back(o.data());
        EXPECT_EQ(reader.readShortsConsecutive(c.ask, arrays.data()), c.got);
        // EOF is reported exactly when fewer frames came back than were asked for.
        EXPECT_EQ(reader.extAFReachedEOF(), c.got < c.ask);
        for (std::size_t ch = 0; ch < c.head.size(); ++ch) {
            for (std::size_t i = 0; i < c.head[ch].size(); ++i)
                EXPECT_EQ(out[ch][i], c.head[ch][i]) << "channel " << ch << " sample " << i;
            for (std::int64_t i = c.got; i < c.ask; ++i)
                ASSERT_EQ(out[ch][std::size_t(i)], 0) << "channel " << ch << " sample " << i;
        }
    }

    // Reads go on where the last one stopped, and floats are on the -1..1 scale.
    EAFRead reader;
    ASSERT_EQ(reader.openFileForRead(monoPath, 22050, 1), platform::kAudioNoErr);
    EXPECT_EQ(reader.fileNumFrames(), 1000);
    EXPECT_DOUBLE_EQ(reader.extAFRateRatio(), 1.0);
    std::vector<float> first(600), second(600);
    float* a[] = { first.data() };
    float* b[] = { second.data() };
    // The 1000-sample file is read as 600 frames and then as the 400 that remain; the rest of the
    // second read is zero-filled.
    EXPECT_EQ(reader.readFloatsConsecutive(600, a), 600);
    EXPECT_FALSE(reader.extAFReachedEOF());
    EXPECT_EQ(reader.readFloatsConsecutive(600, b), 400);
    EXPECT_TRUE(reader.extAFReachedEOF());
    // Floats are sample / 32768, so code(5) = -14965 gives about -0.4567.
    EXPECT_FLOAT_EQ(first[5], code(5) / 32768.0f);
    EXPECT_FLOAT_EQ(second[0], code(600) / 32768.0f);
    EXPECT_FLOAT_EQ(second[399], code(999) / 32768.0f);
    EXPECT_EQ(second[400], 0.0f);
    // After closeFile the reader reports no frames, and a read returns -1.
    reader.closeFile();
    EXPECT_EQ(reader.fileNumFrames(), 0);
    EXPECT_EQ(reader.readFloatsConsecutive(10, a), -1);
}

// Three failed opens, each with its own status: a file that cannot be parsed, a missing path and
// an empty path. After any of them, a read returns -1 and the frame count is 0.
TEST_F(StandalonePlayerTest, FileReaderRefusesWhatItCannotRead)
{
    QFile broken(dir("broken.wav"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Writes 20 bytes that start like a WAV file, which the reader must reject as invalid.
    broken.write(QByteArray("RIFF\x10\x00\x00\x00WAVEjunkjunk", 20));
    broken.close();
    struct Case {
        QString path;
        platform::OSStatus status;
    };
    for (const Case& c : { Case { dir("broken.wav"), platform::kAudioFileInvalidError },
             Case { dir("missing.wav"), platform::kAudioFileNotFoundError }, Case { QString(), platform::kAudioParamError } }) {
        EAFRead reader;
        EXPECT_EQ(reader.openFileForRead(c.path, 22050, 1), c.status) << c.path.toStdString();
        std::int16_t sample = 0;
        std::int16_t* arrays[] = { &sample };
        EXPECT_EQ(reader.readShortsConsecutive(1, arrays), -1);
        EXPECT_EQ(reader.fileNumFrames(), 0);
    }
}

TEST_F(StandalonePlayerTest, FileReaderAnswersTheReadStatusWhenTheFileFailsUnderIt)
{
    // The file is cut short after it was opened: a read past what is left fails, and says how.
    const QString path = wav("cut.wav", ramp(100000));
    EAFRead reader;
    ASSERT_EQ(reader.openFileForRead(path, 22050, 1), platform::kAudioNoErr);
    // Cuts the file to 44 + 100 bytes while the reader still expects 100000 samples.
    ASSERT_TRUE(QFile::resize(path, 44 + 100));
    std::vector<std::int16_t> shorts(20000, 7);
    std::int16_t* shortArrays[] = { shorts.data() };
    // A read that runs past the cut returns the error status itself, not a frame count, and
    // lastStatus keeps it; the float read does the same.
    EXPECT_EQ(reader.readShortsConsecutive(20000, shortArrays), platform::kAudioFileIOError);
    EXPECT_EQ(reader.lastStatus(), platform::kAudioFileIOError);
    std::vector<float> floats(20000, 7);
    float* floatArrays[] = { floats.data() };
    EXPECT_EQ(reader.readFloatsConsecutive(20000, floatArrays), platform::kAudioFileIOError);
    // What is still there reads, and the status says so again.
    EXPECT_EQ(reader.readShortsConsecutive(40, shortArrays), 40);
    EXPECT_EQ(reader.lastStatus(), platform::kAudioNoErr);
    // shorts[39] equals code(39), so the failed reads did not move the read position.
    EXPECT_EQ(shorts[39], code(39));
}

// ---- the memory sound ----

TEST_F(StandalonePlayerTest, MemorySoundHandsOutItsSamplesAndThenIsDone)
{
    const auto samples = ramp(3000);
    AQPlayerBuffer buffer(samples.data(), 3000);
    EXPECT_TRUE(buffer.isReady());
    std::vector<std::int16_t> mixed;
    // 3000 samples in reads of 1024: 1024, 1024, then 3000 - 2048 = 952, then 0 once the buffer is
    // exhausted.
    for (std::uint32_t expected : { 1024u, 1024u, 952u, 0u }) {
        std::vector<std::int16_t> out(1024, 0);
        EXPECT_EQ(buffer.readSamples(out.data(), 1024), expected);
        mixed.insert(mixed.end(), out.begin(), out.begin() + expected);
    }
    EXPECT_TRUE(buffer.isDone());
    EXPECT_EQ(mixed, samples); // mixed into silence: the samples themselves
    std::int16_t one = 0;
    EXPECT_EQ(buffer.readSamples(&one, 1), 0u);

    // An empty buffer is done from the start and hands out nothing.
    AQPlayerBuffer empty(nullptr, 0);
    EXPECT_EQ(empty.audioBufferLen(), 0);
    EXPECT_EQ(empty.readSamples(&one, 1), 0u);
    EXPECT_TRUE(empty.isDone());
}

TEST_F(StandalonePlayerTest, MemorySoundBecomesAHigherFasterVoiceUnlessCancelled)
{
    // A buffer cancelled before conversion is neither processed nor ready after the wait, and it
    // keeps the original samples. waitForProcessing is called before any result is read.
    const auto tone = sine(150, 1.0, 12000);
    AQPlayerBuffer cancelled(tone.data(), int(tone.size()));
    cancelled.cancelProcessing();
    cancelled.convertAudioToMosksVoice();
    cancelled.waitForProcessing();
    EXPECT_FALSE(cancelled.isProcessed());
    EXPECT_FALSE(cancelled.isReady());
    EXPECT_EQ(std::vector<std::int16_t>(cancelled.audioBuffer(), cancelled.audioBuffer() + cancelled.audioBufferLen()),
        tone);

    AQPlayerBuffer voice(tone.data(), int(tone.size()));
    voice.convertAudioToMosksVoice();
    voice.waitForProcessing();
    ASSERT_TRUE(voice.isProcessed());
    EXPECT_TRUE(voice.isReady());
    const std::vector<std::int16_t> out(voice.audioBuffer(), voice.audioBuffer() + voice.audioBufferLen());
    // 15 % faster: about 1/1.15 of the length (SoundTouch keeps back a little at the end).
    EXPECT_NEAR(double(out.size()), tone.size() / 1.15, 0.05 * tone.size());
    // Normalised to a peak of 25000.
    int peak = 0;
    for (std::int16_t s : out)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak, 25000, 2);
    // 8 semitones up and played 15 % faster: 150 Hz becomes about 150 * 1.587 * 1.15 Hz.
    EXPECT_NEAR(fundamentalFrequency(out, 2000, 8000), 150 * std::pow(2.0, 8.0 / 12.0) * 1.15, 10.0);
    // A second request does nothing: it was converted once.
    voice.convertAudioToMosksVoice();
    EXPECT_FALSE(voice.isProcessing());
    EXPECT_EQ(voice.audioBufferLen(), int(out.size()));
}

// ---- the stand-alone player ----

TEST_F(StandalonePlayerTest, PlaysAFileAndAMemorySoundIntoTheOutputAndReportsTheStop)
{
    const auto fileSamples = ramp(5000);
    const QString path = wav("plain.wav", fileSamples);
    // Building the player activates the session and registers an interruption listener, announced
    // once with the player as sender.
    AQSoundPlayer player;
    EXPECT_TRUE(player.audioSessionActive());
    EXPECT_TRUE(AudioSession::shared().isActive());
    EXPECT_EQ(count(AQSoundPlayer::kInterruptionListenerChangedNotification, &player), 1);

    // Starting a file posts a resumed notification with the player as sender; the stopped
    // notification follows when the file runs out.
    ASSERT_EQ(player.playSoundFromFile(path), platform::kAudioNoErr);
    EXPECT_EQ(count(AQPlayer::kPlaybackQueueResumedNotification, &player), 1);
    ASSERT_TRUE(waitFor(AQPlayer::kPlaybackQueueStoppedNotification));
    EXPECT_EQ(count(AQPlayer::kPlaybackQueueStartedNotification), 1);
    EXPECT_FALSE(player.isPlaying());

    // A memory sound through the same player, appended to the same output.
    const auto memory = ramp(3000);
    auto buffer = std::make_shared<AQPlayerBuffer>(memory.data(), 3000);
    player.player().AddFile(buffer);
    // The second stop comes from the memory sound. The output then holds the 5000 file samples
    // followed by the 3000 memory samples.
    ASSERT_TRUE(waitFor(AQPlayer::kPlaybackQueueStoppedNotification, 2));
    EXPECT_TRUE(buffer->isDone());

    auto expected = fileSamples;
    expected.insert(expected.end(), memory.begin(), memory.end());
    EXPECT_EQ(played(), expected);
}

TEST_F(StandalonePlayerTest, RefusesABrokenFileWithAClearStatus)
{
    QFile broken(dir("broken.wav"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("RIFF\xff\xff\x00\x00WAVEfmt ", 16));
    broken.close();
    const QString stereo = dir("stereo.wav");
    const std::int16_t two[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE(platform::AudioFile::write16Bit(stereo, two, 2, 22050, 2));
    struct Case {
        QString path;
        platform::OSStatus status;
    };
    // Each of the three refusals, including a readable stereo file the player does not take,
    // leaves an error message and no started queue.
    AQSoundPlayer player;
    for (const Case& c : { Case { dir("broken.wav"), platform::kAudioFileInvalidError },
             Case { dir("missing.wav"), platform::kAudioFileNotFoundError },
             Case { stereo, platform::kAudioFormatUnsupportedError } }) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(player.playSoundFromFile(c.path), c.status);
        EXPECT_FALSE(player.lastError().isEmpty());
        EXPECT_FALSE(player.player().WasQueueStarted());
    }
    // Runs posted tasks so that any notification queued by a refusal would be counted.
    m_time.loop.runPosted();
    EXPECT_EQ(count(AQPlayer::kPlaybackQueueStartedNotification), 0);
    EXPECT_EQ(count(AQPlayer::kPlaybackQueueResumedNotification), 0);

    // A good file afterwards plays as usual.
    ASSERT_EQ(player.playSoundFromFile(wav("good.wav", ramp(100))), platform::kAudioNoErr);
    // A successful start clears lastError.
    EXPECT_TRUE(player.lastError().isEmpty());
    ASSERT_TRUE(waitFor(AQPlayer::kPlaybackQueueStoppedNotification));
}

TEST_F(StandalonePlayerTest, PausesTogglesAndSurvivesAnInterruption)
{
    // Real-time pacing keeps the 30 s file (661500 samples) playing while the test pauses, toggles
    // and interrupts it, so only part of it reaches the output.
    configure("pace=realtime");
    const QString path = wav("long.wav", ramp(22050 * 30));
    AQSoundPlayer player;
    ASSERT_EQ(player.playSoundFromFile(path, 0.5f), platform::kAudioNoErr);
    ASSERT_TRUE(m_time.loop.runPostedUntil([&] { return player.isPlaying(); }));
    // On a loaded machine the output thread may not have run yet: let it write a little first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(m_out).size() >= 8192; }, 20000));

    player.pausePlayQueue();
    EXPECT_TRUE(player.playbackWasPaused());
    player.playToggle(); // resumes a paused queue
    EXPECT_FALSE(player.playbackWasPaused());
    EXPECT_TRUE(player.isPlaying());

    // The interruption stops the queue once, with the player as sender, and sets the interrupted
    // flag; its end clears the flag.
    AudioSession::shared().simulateInterruption(true);
    EXPECT_TRUE(player.playbackWasInterrupted());
    EXPECT_EQ(count(AQPlayer::kPlaybackQueueStoppedNotification, &player), 1);
    AudioSession::shared().simulateInterruption(false);
    EXPECT_FALSE(player.playbackWasInterrupted());

    player.playToggle(); // stops a running queue
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.player().IsInitialized());
    // The second stop is the one caused by the toggle.
    ASSERT_TRUE(waitFor(AQPlayer::kPlaybackQueueStoppedNotification, 2));
    // Some of the file was played, not all of it.
    const auto out = played();
    EXPECT_FALSE(out.empty());
    EXPECT_LT(out.size(), std::size_t(22050 * 30));
}

// ---- talk animations from a file or a memory sound ----

TEST_F(StandalonePlayerTest, TalkAnimationFromAFileFollowsItsLoudness)
{
    TalkBundle bundle;
    // Chunks of silence, loud, medium, louder, then half a chunk that is not measured.
    bundle.sound("speech", chunks({ 0, 20000, 6000, 12000, 32767 }, 1102));
    // The animation looks the sound up by name in the bundle written above.
    TalkAnimationFromFile animation(SoundList { "speech" });
    TalkSpy spy;
    animation.setDelegate(&spy);
    const auto frames = talk(animation, m_time.clock);
    // 5 measured chunks and 3 closing values, then the run ends.
    ASSERT_EQ(frames.size(), 8u);
    const auto values = *animation.audioChunks();
    // Each level is the chunk's bin times 1024. 20000 / 1024 = 19.5 gives 19; 6000 gives 5, 12000
    // gives 11 and 32767 gives 31. The half chunk is dropped, and three zeros close the list.
    EXPECT_EQ(values, (std::vector<int> { 0, 19 * 1024, 5 * 1024, 11 * 1024, 31 * 1024, 0, 0, 0 }));
    // Loud chunks pick their mouth frame; quiet ones (and the closing values) move it at random
    // among frames 1 to 4.
    EXPECT_EQ(frames[1], 12);
    EXPECT_EQ(frames[2], 5);
    EXPECT_EQ(frames[3], 10);
    EXPECT_EQ(frames[4], 14);
    for (int i : { 0, 5, 6, 7 }) {
        EXPECT_GE(frames[std::size_t(i)], 1);
        EXPECT_LE(frames[std::size_t(i)], 4);
    }
    EXPECT_EQ(spy.sounds, QStringList { SoundAnimation::getSoundPath("speech") }); // once, at the start
    EXPECT_EQ(spy.finishes, 1);
}

TEST_F(StandalonePlayerTest, LoudnessIsMeasuredPerWholeTenthOfASecond)
{
    TalkBundle bundle;
    TalkAnimationFromFile animation;
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        std::vector<int> values;
    };
    // 45 samples in bin 5 and 44 in each higher bin: level 5.
    std::vector<std::int16_t> threshold(2205, 0);
    // Bin 5 gets 45 samples of 5123. Bins 6 to 31 get 44 samples each, with alternating sign and
    // capped at 32767: 45 + 26 * 44 = 1189 samples. The other 1016 samples stay 0, and the
    // expected level is 5 * 1024 = 5120.
    for (int i = 0; i < 45; ++i)
        threshold[std::size_t(i)] = 5 * 1024 + 3;
    for (int bin = 6; bin < 32; ++bin)
        for (int i = 0; i < 44; ++i)
            threshold[std::size_t(45 + (bin - 6) * 44 + i)] = std::int16_t(std::min(bin * 1024 + 3, 32767) * (i % 2 ? 1 : -1));
    std::vector<std::int16_t> lowest(2205, -32768); // the cap: bin 31
    // The ten chunks of 8000 each sit in bin 7 (8000 / 1024 = 7.8), giving 7168, and the half
    // chunk after them is ignored. 2204 samples are one short of a chunk, so only the three
    // closing zeros remain.
    const Case cases[] = {
        { "1.05 s", chunks({ 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000 }, 1102),
            { 7168, 7168, 7168, 7168, 7168, 7168, 7168, 7168, 7168, 7168, 0, 0, 0 } },
        { "threshold", threshold, { 5120, 0, 0, 0 } },
        { "most negative", lowest, { 31 * 1024, 0, 0, 0 } },
        { "shorter than a chunk", std::vector<std::int16_t>(2204, 30000), { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One animation is reused across the cases, so each case also shows that a new measurement
        // replaces the earlier list.
        animation.calcAudioChunksFromBuffer(c.samples.data(), int(c.samples.size()));
        EXPECT_EQ(*animation.audioChunks(), c.values);
    }
    // Nothing to measure replaces the earlier levels rather than replaying them.
    animation.calcAudioChunksFromBuffer(nullptr, 0);
    EXPECT_EQ(*animation.audioChunks(), (std::vector<int> { 0, 0, 0 }));
    // A file that is not there (or no sound at all) measures as silence, not as the last levels.
    TalkAnimationFromFile missing(SoundList { "nothing" });
    // Measuring from a buffer first fills in levels, so the zeros afterwards show that
    // calcAudioChunks replaced them.
    missing.calcAudioChunksFromBuffer(chunks({ 20000 }).data(), 2205);
    missing.calcAudioChunks();
    EXPECT_EQ(*missing.audioChunks(), (std::vector<int> { 0, 0, 0 }));
    TalkAnimationFromFile silent;
    silent.calcAudioChunks();
    EXPECT_EQ(*silent.audioChunks(), (std::vector<int> { 0, 0, 0 }));
}

TEST_F(StandalonePlayerTest, TalkAnimationFromAMemorySoundMixesItThroughItsDelegate)
{
    TalkBundle bundle;
    const auto samples = chunks({ 20000, 20000 });
    auto buffer = std::make_shared<AQPlayerBuffer>(samples.data(), int(samples.size()));
    AQSoundPlayer player;

    TalkAnimationFromBuffer animation;
    animation.setPlayerBuffer(buffer);
    animation.setWaitForSoundSync(true);
    TalkSpy spy;
    // The spy forwards the buffer into this player, which is how the samples reach the output.
    spy.player = &player.player();
    animation.setDelegate(&spy);
    AnimRecording::sharedRecording().startRecording();
    animation.play(nullptr);
    // The buffer went to the delegate at the first frame and the clock waits for its start.
    ASSERT_EQ(spy.files.size(), 1u);
    EXPECT_EQ(spy.files[0], buffer);
    EXPECT_TRUE(animation.waitingForSoundSync());
    // The two chunks at 20000 each give 19 * 1024, followed by the three closing zeros.
    EXPECT_EQ(*animation.audioChunks(), (std::vector<int> { 19 * 1024, 19 * 1024, 0, 0, 0 }));
    ASSERT_TRUE(waitFor(AQPlayer::kPlaybackQueueStoppedNotification));
    EXPECT_EQ(played(), samples);

    // A delegate that cannot mix memory sounds gets nothing, and nothing waits for it.
    struct Plain : SoundAnimationDelegate {
    } plain;
    TalkAnimationFromBuffer quiet;
    quiet.setPlayerBuffer(std::make_shared<AQPlayerBuffer>(samples.data(), int(samples.size())));
    quiet.setWaitForSoundSync(true);
    // Plain only implements the base delegate, so it cannot take the buffer, and the animation
    // does not wait for sound sync.
    quiet.setDelegate(&plain);
    quiet.play(nullptr);
    EXPECT_FALSE(quiet.waitingForSoundSync());

    // A buffer still being converted (or cancelled) keeps the mouth closed.
    auto cancelled = std::make_shared<AQPlayerBuffer>(samples.data(), int(samples.size()));
    // Cancelled before any conversion, the buffer is not ready, so calcAudioChunks gives only the
    // three closing zeros despite the loud samples.
    cancelled->cancelProcessing();
    TalkAnimationFromBuffer closed;
    closed.setPlayerBuffer(cancelled);
    closed.calcAudioChunks();
    EXPECT_EQ(*closed.audioChunks(), (std::vector<int> { 0, 0, 0 }));
}
