#include "platform/audio/AudioFile.h"
#include "platform/audio/CAXException.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;

namespace {

QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

QByteArray le16(std::uint16_t v)
{
    QByteArray b(2, 0);
    b[0] = char(v);
    b[1] = char(v >> 8);
    return b;
}

QByteArray fmtChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
    std::uint16_t blockAlign)
{
    return "fmt " + le32(16) + le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign)
        + le16(bits);
}

QByteArray riff(const QByteArray& chunks, std::int64_t sizeDelta = 0)
{
    return "RIFF" + le32(std::uint32_t(4 + chunks.size() + sizeDelta)) + "WAVE" + chunks;
}

QString writeBytes(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

}

TEST(AudioFileTest, WritesAndReadsBackSamplesWithAHeaderThatIsRightAfterEveryWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.wav");
    OSStatus status = -1;
    auto file = AudioFile::create(path, AudioStreamBasicDescription::linearPCM(22050, 1, 16), &status);
    ASSERT_TRUE(file) << status;
    const std::int16_t first[3] = { 1, -2, 32767 };
    ASSERT_EQ(file->writePackets(first, 3), kAudioNoErr);
    // Readable while still open: the header already counts the three samples.
    auto partial = AudioFile::read16Bit(path);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->samples.size(), 3u);
    const std::int16_t second[2] = { -32768, 7 };
    ASSERT_EQ(file->writePackets(second, 2), kAudioNoErr);
    ASSERT_EQ(file->close(), kAudioNoErr);
    EXPECT_EQ(QFileInfo(path).size(), 44 + 10);

    auto back = AudioFile::open(path, &status);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->dataFormat().isMono16BitPCM());
    EXPECT_EQ(back->dataFormat().sampleRate, 22050);
    EXPECT_EQ(back->packetCount(), 5);
    std::int16_t got[8] = {};
    std::uint32_t n = 8;
    ASSERT_EQ(back->readPackets(1, &n, got), kAudioNoErr);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(got[0], -2);
    EXPECT_EQ(got[2], -32768);
    EXPECT_EQ(got[3], 7);
    // At and past the end: status 0 with no packets, never an error.
    n = 8;
    EXPECT_EQ(back->readPackets(5, &n, got), kAudioNoErr);
    EXPECT_EQ(n, 0u);
    n = 8;
    EXPECT_EQ(back->readPackets(-1, &n, got), kAudioParamError);
}

TEST(AudioFileTest, SkipsUnknownChunksAndReadsStereoWhenAsked)
{
    QTemporaryDir dir;
    const QByteArray samples = le16(5) + le16(6) + le16(7) + le16(8);
    const QByteArray list = "LIST" + le32(3) + "abc" + QByteArray(1, 0); // odd size, padded
    const QString path
        = writeBytes(dir, "s.wav", riff(fmtChunk(1, 2, 44100, 16, 4) + list + "data" + le32(8) + samples));
    auto file = AudioFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->packetCount(), 2);
    EXPECT_FALSE(AudioFile::read16Bit(path, true));
    auto stereo = AudioFile::read16Bit(path, false);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->samples, (std::vector<std::int16_t> { 5, 6, 7, 8 }));
}

TEST(AudioFileTest, RefusesFilesWhoseSizesOrFormatDoNotHoldAndSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray fmt = fmtChunk(1, 1, 22050, 16, 2);
    const QByteArray data = "data" + le32(4) + le16(1) + le16(2);
    struct Case {
        const char* name;
        QByteArray bytes;
        OSStatus status;
        const char* says;
    } cases[] = {
        { "empty", QByteArray(), kAudioFileInvalidError, "not a WAV file" },
        { "not riff", "RIFX" + riff(fmt + data).mid(4), kAudioFileInvalidError, "not a WAV file" },
        { "chunk size near 4 GB", riff(fmt + "JUNK" + le32(0xFFFFFFF0u) + data), kAudioFileInvalidError,
            "runs past the end" },
        { "fmt cut short", riff(fmt).left(30), kAudioFileInvalidError, "runs past the end" },
        { "fmt too short", riff("fmt " + le32(8) + QByteArray(8, 0) + data), kAudioFileInvalidError, "too short" },
        { "no data chunk", riff(fmt), kAudioFileInvalidError, "no data chunk" },
        { "no fmt chunk", riff(data), kAudioFileInvalidError, "no format chunk" },
        { "float samples", riff(fmtChunk(3, 1, 22050, 32, 4) + data), kAudioFormatUnsupportedError, "floating point" },
        { "block align wrong", riff(fmtChunk(1, 1, 22050, 16, 4) + data), kAudioFileInvalidError, "frame size" },
        { "zero channels", riff(fmtChunk(1, 0, 22050, 16, 0) + data), kAudioFormatUnsupportedError, "no channels" },
        { "nine channels", riff(fmtChunk(1, 9, 22050, 16, 18) + data), kAudioFormatUnsupportedError, "9 channels" },
        { "zero rate", riff(fmtChunk(1, 1, 0, 16, 2) + data), kAudioFormatUnsupportedError, "a sample rate of 0 Hz" },
        { "odd bit depth", riff(fmtChunk(1, 1, 22050, 12, 2) + data), kAudioFormatUnsupportedError, "12-bit samples" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(dir, "bad.wav", c.bytes);
        OSStatus status = 0;
        QString error;
        EXPECT_FALSE(AudioFile::open(path, &status, &error));
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        // Whoever reads the whole file hears the same reason.
        QString readError;
        EXPECT_FALSE(AudioFile::read16Bit(path, true, &readError));
        EXPECT_TRUE(readError.contains(c.says)) << readError.toStdString();
    }
    OSStatus status = 0;
    EXPECT_FALSE(AudioFile::open(dir.filePath("missing.wav"), &status));
    EXPECT_EQ(status, kAudioFileNotFoundError);
    EXPECT_FALSE(AudioFile::open(QString(), &status));
    EXPECT_EQ(status, kAudioParamError);
}

TEST(AudioFileTest, AFileCutShortOrStreamedGivesTheWholeFramesThatAreThere)
{
    QTemporaryDir dir;
    const QByteArray mono = fmtChunk(1, 1, 22050, 16, 2);
    const QByteArray stereo = fmtChunk(1, 2, 22050, 16, 4);
    const QByteArray three = le16(1) + le16(2) + le16(3);
    const QByteArray open = le32(0xFFFFFFFFu); // a stream's header: the size is not known yet
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::int16_t> samples;
    } cases[] = {
        { "whole", riff(mono + "data" + le32(6) + three), { 1, 2, 3 } },
        { "riff size past the file", riff(mono + "data" + le32(6) + three, 100), { 1, 2, 3 } },
        { "data size past the file", riff(mono + "data" + le32(4000) + three), { 1, 2, 3 } },
        { "streamed", "RIFF" + open + "WAVE" + mono + "data" + open + three, { 1, 2, 3 } },
        { "cut inside a sample", riff(mono + "data" + le32(4000) + three).chopped(1), { 1, 2 } },
        { "cut inside a stereo frame", "RIFF" + open + "WAVE" + stereo + "data" + open + three, { 1, 2 } },
        { "nothing after the header", "RIFF" + open + "WAVE" + mono + "data" + open, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(dir, "cut.wav", c.bytes);
        QString error;
        auto file = AudioFile::open(path, nullptr, &error);
        ASSERT_TRUE(file) << error.toStdString();
        const std::uint32_t channels = file->dataFormat().channelsPerFrame;
        EXPECT_EQ(file->packetCount(), std::int64_t(c.samples.size() / channels));
        std::vector<std::int16_t> got(8, -1);
        std::uint32_t n = 4;
        ASSERT_EQ(file->readPackets(0, &n, got.data()), kAudioNoErr);
        got.resize(n * channels);
        EXPECT_EQ(got, c.samples);
    }
}

TEST(AudioFileTest, StatusesPrintAsCodesNumbersOrHex)
{
    EXPECT_EQ(CAXException::formatError(kAudioFormatUnsupportedError), "'fmt?'");
    EXPECT_EQ(CAXException::formatError(-50), "-50");
    EXPECT_EQ(CAXException::formatError(199999), "199999");
    EXPECT_EQ(CAXException::formatError(300000), "0x493e0");
    EXPECT_EQ(CAXException::formatError(-200000), "0xfffcf2c0");
    const std::string longText(400, 'x');
    CAXException e(longText.c_str(), 1);
    EXPECT_EQ(std::strlen(e.what()), 255u);
}
