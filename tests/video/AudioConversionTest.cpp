// The sound side of the MP4 path: the encoder test and its override, the WAV writer, and WAV to
// AAC in a CAF file that FFmpeg reads back and decodes.
#include "support/media/MediaProbe.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/CafWriter.h"
#include "support/TempHome.h"
#include "video/ConvertAudioUtils.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace zolto;

namespace {

// Decodes every sound packet of a file; answers the decoded sample count and their RMS level.
struct Decoded {
    // Becomes true only once the read loop and the final flush have run, so it stays false when
    // the file cannot be opened or holds no audio stream.
    bool ok = false;
    long long samples = 0;
    double rms = 0;
};

Decoded decodeAll(const QString& path)
{
    Decoded d;
    AVFormatContext* ctx = nullptr;
    // The "file:" prefix makes libavformat treat the whole string as a local path, so a colon
    // inside the temporary folder name is not taken as a protocol name.
    QByteArray url = "file:" + path.toUtf8();
    if (avformat_open_input(&ctx, url.constData(), nullptr, nullptr) < 0)
        return d;
    avformat_find_stream_info(ctx, nullptr);
    // A negative index means the file has no audio stream; the context is closed and the result is
    // returned with ok still false.
    int si = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (si < 0) {
        avformat_close_input(&ctx);
        return d;
    }
    const AVCodec* codec = avcodec_find_decoder(ctx->streams[si]->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, ctx->streams[si]->codecpar);
    avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double sum = 0;
    // Pulls every frame the decoder has ready. avcodec_receive_frame goes negative when it needs
    // more input or has finished, which ends the loop without treating either case as an error.
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            d.samples += frame->nb_samples;
            // Only planar float frames add to the sum, and only channel 0 (data[0]) is read.
            // Frames in any other format still count towards samples, so they would pull the RMS
            // down.
            if (frame->format == AV_SAMPLE_FMT_FLTP)
                for (int i = 0; i < frame->nb_samples; ++i) {
                    // Scales the float sample to the 16-bit range of the written tone, so a float
                    // of 0.25 counts as 8192.
                    double v = reinterpret_cast<float*>(frame->data[0])[i] * 32768.0;
                    sum += v * v;
                }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ctx, pkt) >= 0) {
        // Packets from other streams are skipped, and a packet the decoder refuses is not drained.
        if (pkt->stream_index == si && avcodec_send_packet(dec, pkt) >= 0)
            drain();
        av_packet_unref(pkt);
    }
    // A null packet puts the decoder into draining mode, so the frames it still holds come out in
    // the following drain.
    avcodec_send_packet(dec, nullptr);
    drain();
    d.ok = true;
    // When nothing was decoded the RMS is 0, which avoids dividing by zero.
    d.rms = d.samples ? std::sqrt(sum / double(d.samples)) : 0;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&ctx);
    return d;
}

}

TEST(AudioFormat, AACEncoderAnsweredFromLibavcodecAndOverriddenBySetting)
{
    zolto::test::TempHome home;
    EXPECT_TRUE(platform::AudioFormat::isAACEncoderAvailable());
    EXPECT_TRUE(ConvertAudioUtils::isAACAudioEncoderAvailable());
    // The test expects this arbitrary format code to be reported as having no encoder.
    EXPECT_FALSE(platform::AudioFormat::isEncoderAvailable(0x3f3f3f3f));

    // The setting only hides AAC: linear PCM is still reported as available while it is set.
    qputenv("ZOLTO_SETTING_FORCENOAACENCODER", "1");
    EXPECT_FALSE(ConvertAudioUtils::isAACAudioEncoderAvailable());
    EXPECT_TRUE(ConvertAudioUtils::isAudioEncoderAvailable(platform::AudioFormat::kFormatLinearPCM));
    qunsetenv("ZOLTO_SETTING_FORCENOAACENCODER");
    // After the variable is removed AAC is available again, so the setting is read on each call
    // rather than once.
    EXPECT_TRUE(ConvertAudioUtils::isAACAudioEncoderAvailable());
}

TEST(ConvertAudioUtils, WavHeaderAndSamples)
{
    QTemporaryDir dir;
    auto tone = zolto::test::sineTone(1001, 440);
    QString path = dir.filePath("t.wav");
    ASSERT_TRUE(ConvertAudioUtils::writeMonoWAV(path, tone.data(), qint64(tone.size()), 22050));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray b = f.readAll();
    // 1001 mono 16-bit samples make 2002 data bytes, which follow a 44-byte header.
    ASSERT_EQ(b.size(), 44 + 2002);
    EXPECT_EQ(b.left(4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 2046 - 8 = 36 + 2002.
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 4), 36u + 2002u);
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + 22), 1); // mono
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 24), 22050u);
    // The byte rate is 22050 Hz × 1 channel × 2 bytes = 44100.
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 28), 44100u);
    EXPECT_EQ(b.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 40), 2002u);
    // Sample 10 starts at byte 44 + 2 × 10 = 64 and must match the tone sample for sample.
    EXPECT_EQ(qFromLittleEndian<qint16>(b.constData() + 44 + 2 * 10), tone[10]);

    auto probe = zolto::test::probeMedia(path);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.streams.at(0).codec, "pcm_s16le");

    // A destination folder that does not exist makes the write fail; the folder is not created.
    EXPECT_FALSE(ConvertAudioUtils::writeMonoWAV(dir.filePath("missing/t.wav"), tone.data(), 10, 22050));
}

TEST(ConvertAudioUtils, AacInCafIsReadAndDecodedByFFmpeg)
{
    QTemporaryDir dir;
    // 66927 samples is not a multiple of 1024, so the last AAC packet is only partly filled.
    const int samples = 3 * 22050 + 777;
    auto tone = zolto::test::sineTone(samples, 440);
    QString wav = dir.filePath("AR_Audio.wav");
    QString caf = dir.filePath("AR_Audio.caf");
    ASSERT_TRUE(ConvertAudioUtils::writeMonoWAV(wav, tone.data(), samples, 22050));
    QString error;
    ASSERT_TRUE(ConvertAudioUtils::convertToAAC(wav, caf, &error)) << qPrintable(error);

    zolto::test::expectMedia(caf, { .format = "caf", .audioCodec = "aac", .sampleRate = 22050, .channels = 1 });
    const auto probed = zolto::test::probeMedia(caf);
    const auto* audio = probed.stream("audio");
    ASSERT_NE(audio, nullptr);

    auto table = platform::CafWriter::readPacketTable(caf);
    ASSERT_TRUE(table);
    // The packet table keeps the exact input length, even though the packets hold more frames than
    // that.
    EXPECT_EQ(table->validFrames, samples);
    EXPECT_EQ(table->primingFrames, 1024);
    // For example, 66927 valid and 1024 priming frames give 67951, and 67 packets of 1024 (68608)
    // leave 657 remainder frames.
    EXPECT_EQ(table->packets * 1024, table->validFrames + table->primingFrames + table->remainderFrames);
    EXPECT_EQ(audio->packets, table->packets);

    // The decoder gets every packet's samples and hears the tone (RMS of a sine of 8000: ~5657).
    auto decoded = decodeAll(caf);
    ASSERT_TRUE(decoded.ok);
    // The decoder outputs the priming and padding frames as well, so the count is whole packets,
    // not the input length.
    EXPECT_EQ(decoded.samples, table->packets * 1024);
    EXPECT_NEAR(decoded.rms, 5657, 900);
}

// An empty track is a valid (if silent) sound: it converts, and the MP4 is then made without sound.
TEST(ConvertAudioUtils, EmptyTrackConvertsToACafWithoutPackets)
{
    QTemporaryDir dir;
    QString wav = dir.filePath("e.wav");
    QString caf = dir.filePath("e.caf");
    // A null buffer with a count of zero is accepted and writes a header with no samples.
    ASSERT_TRUE(ConvertAudioUtils::writeMonoWAV(wav, nullptr, 0, 22050));
    ASSERT_TRUE(ConvertAudioUtils::convertToAAC(wav, caf));
    auto table = platform::CafWriter::readPacketTable(caf);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->validFrames, 0);
    EXPECT_EQ(table->packets, 0);
}

TEST(ConvertAudioUtils, FailuresLeaveNoOutput)
{
    QTemporaryDir dir;
    QString notAudio = dir.filePath("junk.wav");
    {
        QFile f(notAudio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a sound file at all");
    }
    QString caf = dir.filePath("out.caf");
    QString error;
    EXPECT_FALSE(ConvertAudioUtils::convertToAAC(notAudio, caf, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed conversion must not leave a partly written CAF at the destination.
    EXPECT_FALSE(QFile::exists(caf));
    EXPECT_FALSE(ConvertAudioUtils::convertToAAC(dir.filePath("absent.wav"), caf));
    EXPECT_FALSE(QFile::exists(caf));

    auto tone = zolto::test::sineTone(5000, 440);
    QString wav = dir.filePath("ok.wav");
    ASSERT_TRUE(ConvertAudioUtils::writeMonoWAV(wav, tone.data(), 5000, 22050));
    // An output folder that does not exist is also reported as a failure.
    EXPECT_FALSE(ConvertAudioUtils::convertToAAC(wav, dir.filePath("no/such/folder/out.caf"), &error));
}
