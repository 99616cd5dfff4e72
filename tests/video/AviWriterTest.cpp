// The AVI writer's byte layout and what FFmpeg makes of its files.
#include "support/media/MediaProbe.h"
#include "video/AviWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Reads a little-endian 32-bit field at a byte offset, which is how RIFF/AVI stores its numbers.
quint32 u32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray jpegBytes(int w, int h, int n)
{
    QTemporaryDir dir;
    // The bytes are read before dir goes out of scope and deletes the JPEG.
    return readAll(zolto::test::writeTestJpeg(dir.filePath("f.jpg"), w, h, n, 40));
}

}

TEST(AviWriter, HeaderLayoutWithAndWithoutSound)
{
    QTemporaryDir dir;
    for (bool sound : { true, false }) {
        QString path = dir.filePath(sound ? "s.avi" : "n.avi");
        AviWriter::Audio audio;
        // A null audio pointer makes a file with one video stream and no sound stream.
        auto writer = AviWriter::open(path, 240, 360, "MJPG", 10, sound ? &audio : nullptr);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->close());
        QByteArray b = readAll(path);
        EXPECT_EQ(b.mid(0, 4), "RIFF");
        EXPECT_EQ(u32(b, 4), quint32(b.size() - 8));
        EXPECT_EQ(b.mid(8, 4), "AVI ");
        EXPECT_EQ(b.mid(12, 4), "LIST");
        // Without sound: 4 ("hdrl") + 64 (avih) + 124 (video strl) = 192. The sound strl adds 8 +
        // 94, giving 294.
        EXPECT_EQ(u32(b, 16), sound ? 294u : 192u);
        EXPECT_EQ(b.mid(20, 8), "hdrlavih");
        EXPECT_EQ(u32(b, 28), 56u);
        EXPECT_EQ(u32(b, 32), 100000u); // microseconds per frame
        // 240 × 360 × 3 = 259200, the size of one 24-bit frame.
        EXPECT_EQ(u32(b, 36), 240u * 360 * 3);
        EXPECT_EQ(u32(b, 44), 16u); // has an index
        EXPECT_EQ(u32(b, 56), sound ? 2u : 1u);
        EXPECT_EQ(u32(b, 64), 240u);
        EXPECT_EQ(u32(b, 68), 360u);
        EXPECT_EQ(b.mid(88, 4), "LIST");
        // 4 ("strl") + 8 + 56 (strh) + 8 + 40 (strf) = 116.
        EXPECT_EQ(u32(b, 92), 116u);
        EXPECT_EQ(b.mid(96, 16), QByteArray("strlstrh\x38\0\0\0vids", 16));
        EXPECT_EQ(b.mid(112, 4), "MJPG");
        // The strh body starts at 108, so its rate field is at byte 24 of that body.
        EXPECT_EQ(u32(b, 108 + 24), 10u); // rate
        EXPECT_EQ(b.mid(164, 4), "strf");
        EXPECT_EQ(u32(b, 172), 40u);
        EXPECT_EQ(b.mid(172 + 16, 4), "MJPG");
        // The JUNK chunk starts where hdrl ends: 12 + 8 + 192 = 212, or 12 + 8 + 294 = 314 with
        // sound.
        const qsizetype junk = sound ? 314 : 212;
        if (sound) {
            EXPECT_EQ(b.mid(212, 4), "LIST");
            // 4 ("strl") + 64 (strh) + 8 + 18 (strf) = 94.
            EXPECT_EQ(u32(b, 216), 94u);
            EXPECT_EQ(b.mid(232, 4), "auds");
            EXPECT_EQ(u32(b, 236), 1u); // handler
            EXPECT_EQ(u32(b, 232 + 24), 22050u); // rate
            EXPECT_EQ(u32(b, 232 + 36), 44100u); // buffer size
            EXPECT_EQ(u32(b, 232 + 40), 0xffffffffu); // quality
            EXPECT_EQ(u32(b, 232 + 44), 2u); // sample size
            EXPECT_EQ(u32(b, 292), 18u);
            EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + 296), 1); // PCM
            EXPECT_EQ(u32(b, 300), 22050u);
            EXPECT_EQ(u32(b, 304), 44100u);
        }
        EXPECT_EQ(b.mid(junk, 4), "JUNK");
        // The padding makes movi start at byte 4096: 314 + 8 + 3774 = 212 + 8 + 3876 = 4096.
        EXPECT_EQ(u32(b, junk + 4), sound ? 3774u : 3876u);
        EXPECT_EQ(b.mid(junk + 8, 19), "JUNK IN THE CHUNK! ");
        EXPECT_EQ(b.mid(4096, 4), "LIST");
        EXPECT_EQ(b.mid(4104, 4), "movi");
        // The movi list's size counts only its 4-byte name, so no chunks were written.
        EXPECT_EQ(u32(b, 4100), 4u); // nothing in the movie list but its name
    }
}

// 130 frames with a second of sound before every tenth frame, as the path writes them.
TEST(AviWriter, ChunksPaddingIndexAndLengths)
{
    QTemporaryDir dir;
    QString path = dir.filePath("AR_Video.avi");
    AviWriter::Audio audio;
    auto writer = AviWriter::open(path, 240, 360, "MJPG", 10, &audio);
    ASSERT_TRUE(writer);
    std::vector<std::int16_t> second = zolto::test::sineTone(22050, 440);
    QByteArray odd(1001, '\x55'); // stands in for a JPEG of 1,001 bytes in the size checks
    QByteArray jpeg = jpegBytes(240, 360, 1);
    for (int i = 0; i < 130; ++i) {
        if (i % 10 == 0)
            writer->addAudio(second.data(), 44100);
        const QByteArray& frame = i == 0 ? odd : jpeg;
        writer->addFrame(frame.constData(), int(frame.size()));
    }
    ASSERT_TRUE(writer->close());
    QByteArray b = readAll(path);

    EXPECT_EQ(u32(b, 32 + 16), 130u); // total frames
    EXPECT_EQ(u32(b, 108 + 32), 130u); // video length
    // 13 calls × 22050 samples = 286650.
    EXPECT_EQ(u32(b, 232 + 32), 286650u); // sound length in samples

    // The first chunk is the sound, the second the 1,001-byte frame stored as 1,004 bytes.
    EXPECT_EQ(b.mid(4108, 4), "01wb");
    EXPECT_EQ(u32(b, 4112), 44100u);
    // The frame chunk follows the sound chunk's 8-byte header and 44100 bytes: 48216.
    const qsizetype frame0 = 4108 + 8 + 44100;
    EXPECT_EQ(b.mid(frame0, 4), "00dc");
    // The size field holds the padded length, 1004, the next multiple of four above 1001.
    EXPECT_EQ(u32(b, frame0 + 4), 1004u);
    EXPECT_EQ(b.mid(frame0 + 8 + 1001, 3), QByteArray(3, '\0'));

    // The movi size counts from the "movi" name at 4104, so this sum gives the end of the list.
    const qsizetype moviEnd = 4104 + u32(b, 4100);
    EXPECT_EQ(b.mid(moviEnd, 4), "idx1");
    // 143 entries of 16 bytes: one for each of the 130 frames and 13 sound chunks.
    EXPECT_EQ(u32(b, moviEnd + 4), 16u * 143);
    const qsizetype idx = moviEnd + 8;
    EXPECT_EQ(b.mid(idx, 4), "01wb");
    // Flag 16 marks the chunk as a key frame.
    EXPECT_EQ(u32(b, idx + 4), 16u);
    // Offsets are measured from the "movi" name at 4104: the first chunk at 4108 gives 4, and the
    // frame at 48216 gives 44112.
    EXPECT_EQ(u32(b, idx + 8), 4u);
    EXPECT_EQ(u32(b, idx + 12), 44100u);
    EXPECT_EQ(b.mid(idx + 16, 4), "00dc");
    EXPECT_EQ(u32(b, idx + 16 + 8), 44112u);
    EXPECT_EQ(u32(b, idx + 16 + 12), 1004u);
    // The index is the last chunk: nothing follows it in the file.
    EXPECT_EQ(moviEnd + 8 + 16 * 143, b.size());

    zolto::test::expectMedia(path, { .format = "avi", .videoCodec = "mjpeg", .width = 240, .height = 360, .frames = 130,
                                       .audioCodec = "pcm_s16le", .audioDuration = 13.0, .durationTolerance = 0.01,
                                       .sampleRate = 22050 });
}

TEST(AviWriter, UnwritablePathGivesNoWriter)
{
    QTemporaryDir dir;
    // A folder that does not exist gives a null writer instead of one whose writes would fail
    // later.
    EXPECT_FALSE(AviWriter::open(dir.filePath("missing/AR_Video.avi"), 240, 360, "MJPG", 10, nullptr));
}

// Write errors are not ignored: a full disk makes close() report the file unusable.
TEST(AviWriter, AFullDiskIsReported)
{
    // /dev/full accepts the open but fails every write for lack of space; systems without it skip
    // the test.
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    auto writer = AviWriter::open("/dev/full", 240, 360, "MJPG", 10, nullptr);
    ASSERT_TRUE(writer);
    QByteArray frame(20000, 'x');
    for (int i = 0; i < 10; ++i)
        writer->addFrame(frame.constData(), int(frame.size()));
    // The 200000 bytes of frames fail to write, and the failure shows up only in close().
    EXPECT_FALSE(writer->close());
}
