#include "VoiceFixtures.h"

#include "voice/AQPlayerFile.h"
#include "voice/SoundProcessing.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Sample i holds i mod 32000, so positions can be read back from what is mixed.

class AQPlayerFileTest : public ::testing::Test {
protected:
    QString ramp(const QString& name, int length)
    {
        const QString path = writeRamp(m_dir.path(), name, length);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }
    // One read of n samples into silence; the samples read, as mixed.
    static std::vector<std::int16_t> read(AQPlayerFile& file, std::uint32_t n = 1024)
    {
        std::vector<std::int16_t> out(n, 0);
        out.resize(file.readSamples(out.data(), n));
        return out;
    }
    // Expects the next reads to produce exactly the positions given, as consecutive runs.
    static void expectPositions(AQPlayerFile& file, const std::vector<std::pair<std::int64_t, std::int64_t>>& runs)
    {
        std::vector<std::int16_t> expected;
        for (auto [from, to] : runs)
            for (std::int64_t i = from; i < to; ++i)
                expected.push_back(rampSample(i));
        std::vector<std::int16_t> got;
        while (got.size() < expected.size()) {
            const auto chunk = read(file);
            ASSERT_FALSE(chunk.empty()) << "ended after " << got.size();
            got.insert(got.end(), chunk.begin(), chunk.end());
        }
        got.resize(expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "sample " << i;
    }
    QTemporaryDir m_dir;
};

}

TEST_F(AQPlayerFileTest, TheBlenderPlaysOnceThenLoopsItsWindowWithoutAGap)
{
    AQPlayerFile blender(ramp("blender.wav", 90000));
    EXPECT_TRUE(blender.loopingStartEndEnabled());
    EXPECT_EQ(blender.loopingStartSample(), 12943);
    EXPECT_EQ(blender.loopingEndSample(), 82548);
    expectPositions(blender, { { 0, 82548 }, { 12943, 82548 }, { 12943, 82548 }, { 12943, 13000 } });
    EXPECT_FALSE(blender.isDone());
}

TEST_F(AQPlayerFileTest, WithTheFlagsClearedTheSpraysJumpOverTheirWindowAndEnd)
{
    AQPlayerFile sprays(ramp("zolto_sprays.wav", 44100));
    sprays.setLoopingStartEndEnabled(false);
    expectPositions(sprays, { { 0, 24256 }, { 37486, 44100 } });
    EXPECT_TRUE(read(sprays).empty());
    EXPECT_TRUE(sprays.isDone());
}

TEST_F(AQPlayerFileTest, LoopingFlagsClearThemselvesWhereTheyShould)
{
    // A touch that ended too early: loops on until the window end is one read away, then plays out.
    AQPlayerFile sprays(ramp("zolto_sprays.wav", 44100));
    sprays.setLoopingStartEndEnabled(false);
    sprays.setLoopingTouchUpTooEarly(true);
    sprays.seek(30000);
    for (std::int64_t p = 30000; p < 36144; p += 1024) {
        read(sprays);
        EXPECT_TRUE(sprays.loopingTouchUpTooEarly()) << p;
    }
    read(sprays); // at 36144: the flag clears, still a plain read
    EXPECT_FALSE(sprays.loopingTouchUpTooEarly());
    EXPECT_EQ(sprays.currentPacket(), 37168);
    expectPositions(sprays, { { 37168, 44100 } });

    // Go-to-start before the window only clears itself; inside it jumps back to the window start.
    AQPlayerFile jump(ramp("zolto_sprays.wav", 44100));
    jump.setLoopingStartEndEnabled(false);
    jump.seek(20000);
    jump.setLoopingGoToStartLoop(true);
    jump.setLoopingDoOneMoreLoop(false);
    read(jump);
    EXPECT_FALSE(jump.loopingGoToStartLoop());
    EXPECT_EQ(jump.currentPacket(), 21024);
    jump.seek(30000);
    jump.setLoopingGoToStartLoop(true);
    jump.setLoopingDoOneMoreLoop(true);
    expectPositions(jump, { { 24256, 25280 } });
    EXPECT_FALSE(jump.loopingDoOneMoreLoop());

    // One more loop: wraps once, then (with nothing else set) plays on past the window.
    AQPlayerFile once(ramp("zolto_sprays.wav", 44100));
    once.setLoopingStartEndEnabled(false);
    once.setLoopingDoOneMoreLoop(true);
    once.seek(36000);
    expectPositions(once, { { 36000, 37486 }, { 24256, 44100 } });
}

TEST_F(AQPlayerFileTest, ReducedLoudnessMixingAndTheEndOfTheFile)
{
    const QString path = QDir(m_dir.path()).filePath("quiet.wav");
    ASSERT_TRUE(writeMono(path, { -3, 32767, 100, 4 }));
    AQPlayerFile quiet(path);
    quiet.setReduceLoudness(true);
    std::vector<std::int16_t> dst = { 0, 0, 16384, 0, 555 };
    EXPECT_EQ(quiet.readSamples(dst.data(), 5), 4u); // a short read at the end
    EXPECT_EQ(dst[0], -1);
    EXPECT_EQ(dst[1], 8191);
    EXPECT_EQ(dst[2], mixAudioSamples(16384, 25));
    EXPECT_EQ(dst[3], 1);
    EXPECT_EQ(dst[4], 555); // untouched past what was read
    EXPECT_FALSE(quiet.isDone());
    EXPECT_EQ(quiet.readSamples(dst.data(), 5), 0u);
    EXPECT_TRUE(quiet.isDone());
}

TEST_F(AQPlayerFileTest, FilesThatCannotBeMixedAreDoneAtOnce)
{
    const QString stereo = QDir(m_dir.path()).filePath("stereo.wav");
    const std::int16_t two[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE(platform::AudioFile::write16Bit(stereo, two, 2, 22050, 2));
    const QString fast = QDir(m_dir.path()).filePath("fast.wav");
    ASSERT_TRUE(platform::AudioFile::write16Bit(fast, two, 4, 44100, 1));
    const QString broken = QDir(m_dir.path()).filePath("broken.wav");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF\x10\0\0\0WAVEjunk", 16);
    f.close();
    for (const QString& path : { stereo, fast, broken, QDir(m_dir.path()).filePath("missing.wav") }) {
        AQPlayerFile file(path);
        EXPECT_TRUE(file.isDone()) << qPrintable(path);
        std::vector<std::int16_t> dst(1024, 9);
        EXPECT_EQ(file.readSamples(dst.data(), 1024), 0u);
        EXPECT_EQ(dst[0], 9);
    }
}
