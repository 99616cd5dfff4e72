/*
 * Reads encoded media back through libavformat, libavcodec and libswscale, and makes small
 * synthetic inputs for the encoding tests. probeMedia opens a file, takes each stream's
 * parameters, then demuxes every packet to count them and to time the streams; expectMedia
 * compares that ProbedFile with an ExpectedMedia through gtest expectations. decodeFirstFrame
 * decodes the best video stream's first frame and converts it to RGB888 with the colour range and
 * matrix the frame carries. The writers and sineTone build inputs: JPEG frames that differ by n, a
 * PNG circle and 16-bit sine samples. Each opened input is closed before its function returns.
 */
#include "support/media/MediaProbe.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSize>
#include <QImageWriter>
#include <QPainter>
#include <cmath>
#include <map>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace zolto::test {

const ProbedStream* ProbedFile::stream(const QString& type) const
{
    // Returns the first stream of that type, or null when there is none.
    for (const auto& s : streams)
        if (s.type == type)
            return &s;
    return nullptr;
}

ProbedFile probeMedia(const QString& path)
{
    ProbedFile result;
    AVFormatContext* ctx = nullptr;
    // The "file:" prefix makes libavformat read the path as a local file, not as a URL of some
    // other protocol.
    QByteArray url = "file:" + path.toUtf8();
    if (avformat_open_input(&ctx, url.constData(), nullptr, nullptr) < 0) {
        result.error = "cannot open " + path;
        return result;
    }
    // After a successful open the context must be closed on every path; a failed open has already
    // freed it.
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        result.error = "no stream info";
        return result;
    }
    // The demuxer's name can be a comma-separated list of formats.
    result.format = QString::fromUtf8(ctx->iformat->name);
    // Per-stream first and last timestamps in the stream's time base; AV_NOPTS_VALUE means none
    // seen yet.
    std::vector<std::int64_t> first(ctx->nb_streams, AV_NOPTS_VALUE), last(ctx->nb_streams, AV_NOPTS_VALUE);
    std::vector<std::int64_t> lastDuration(ctx->nb_streams, 0);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* st = ctx->streams[i];
        ProbedStream s;
        s.type = QString::fromUtf8(av_get_media_type_string(st->codecpar->codec_type));
        s.codec = QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id));
        s.width = st->codecpar->width;
        s.height = st->codecpar->height;
        // A zero denominator means an unknown rate, reported as 0.
        s.frameRate = st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0;
        s.sampleRate = st->codecpar->sample_rate;
        s.channels = st->codecpar->ch_layout.nb_channels;
        result.streams.push_back(s);
    }
    AVPacket* pkt = av_packet_alloc();
    // Every packet is counted, including those with no timestamp.
    while (av_read_frame(ctx, pkt) >= 0) {
        int i = pkt->stream_index;
        result.streams[size_t(i)].packets++;
        // Presentation time is preferred; the decoding time stands in when a packet has none.
        std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (ts != AV_NOPTS_VALUE) {
            if (first[size_t(i)] == AV_NOPTS_VALUE || ts < first[size_t(i)])
                first[size_t(i)] = ts;
            // The >= lets a later packet with the same timestamp replace the duration kept for the
            // last one.
            if (last[size_t(i)] == AV_NOPTS_VALUE || ts >= last[size_t(i)]) {
                last[size_t(i)] = ts;
                lastDuration[size_t(i)] = pkt->duration;
            }
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* st = ctx->streams[i];
        // The container's own duration wins. Otherwise, with a time base of 1/44100, first 0, last
        // 43008 and a last packet of 1024, the duration is 44032/44100 ≈ 0.998 s.
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            result.streams[i].duration = st->duration * av_q2d(st->time_base);
        else if (first[i] != AV_NOPTS_VALUE)
            result.streams[i].duration = (last[i] + lastDuration[i] - first[i]) * av_q2d(st->time_base);
    }
    avformat_close_input(&ctx);
    result.ok = true;
    return result;
}

QImage decodeFirstFrame(const QString& path, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QImage();
    };
    AVFormatContext* ctx = nullptr;
    QByteArray url = "file:" + path.toUtf8();
    if (avformat_open_input(&ctx, url.constData(), nullptr, nullptr) < 0)
        return fail("cannot open " + path);
    // From here the input is closed on every return by the deleter.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(ctx, [](AVFormatContext* c) { avformat_close_input(&c); });
    if (avformat_find_stream_info(ctx, nullptr) < 0)
        return fail("no stream info");
    const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return fail("no video stream");
    const AVCodec* codec = avcodec_find_decoder(ctx->streams[index]->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec(avcodec_alloc_context3(codec),
        [](AVCodecContext* c) { avcodec_free_context(&c); });
    // A missing decoder, a failed parameter copy or a failed open all give the same error.
    if (!codec || avcodec_parameters_to_context(dec.get(), ctx->streams[index]->codecpar) < 0
        || avcodec_open2(dec.get(), codec, nullptr) < 0)
        return fail("cannot open the decoder");
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool got = false;
    // Stops at the first frame; packets of other streams are skipped, and a decoder that needs
    // more input makes the loop read on.
    while (!got && av_read_frame(ctx, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(dec.get(), packet) >= 0)
            got = avcodec_receive_frame(dec.get(), frame) >= 0;
        av_packet_unref(packet);
    }
    // At the end of the file a null packet drains frames the decoder still holds.
    if (!got && avcodec_send_packet(dec.get(), nullptr) >= 0)
        got = avcodec_receive_frame(dec.get(), frame) >= 0;
    av_packet_free(&packet);
    QImage image;
    if (got) {
        AVPixelFormat format = AVPixelFormat(frame->format);
        bool full = frame->color_range == AVCOL_RANGE_JPEG;
        // The J formats mean full-range YUV; swscale gets the plain format with the range given
        // separately.
        if (format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P) {
            full = true;
            format = format == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUV420P
                : format == AV_PIX_FMT_YUVJ422P    ? AV_PIX_FMT_YUV422P
                                                   : AV_PIX_FMT_YUV444P;
        }
        // BT.709 only when tagged so; any other tag, or none, uses the BT.601 matrix.
        const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        // RGB888 has the same 3-byte layout as AV_PIX_FMT_RGB24, so swscale writes straight into
        // the image.
        image = QImage(frame->width, frame->height, QImage::Format_RGB888);
        SwsContext* sws = sws_alloc_context();
        av_opt_set_int(sws, "srcw", frame->width, 0);
        av_opt_set_int(sws, "srch", frame->height, 0);
        av_opt_set_int(sws, "src_format", format, 0);
        av_opt_set_int(sws, "src_range", full, 0);
        av_opt_set_int(sws, "dstw", frame->width, 0);
        av_opt_set_int(sws, "dsth", frame->height, 0);
        av_opt_set_int(sws, "dst_format", AV_PIX_FMT_RGB24, 0);
        // The output is full-range RGB.
        av_opt_set_int(sws, "dst_range", 1, 0);
        av_opt_set_int(sws, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, 0);
        if (sws_init_context(sws, nullptr, nullptr) >= 0) {
            const int* table = sws_getCoefficients(space);
            // Brightness 0, and contrast and saturation 1<<16, which is 1.0 in swscale's 16.16
            // fixed point; the source range is the one found above.
            sws_setColorspaceDetails(sws, table, full, table, 1, 0, 1 << 16, 1 << 16);
            uint8_t* dst[4] = { image.bits(), nullptr, nullptr, nullptr };
            // A single plane whose stride is the image's bytesPerLine, padding included.
            int dstStride[4] = { int(image.bytesPerLine()), 0, 0, 0 };
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        } else {
            image = QImage();
        }
        sws_freeContext(sws);
    }
    av_frame_free(&frame);
    if (image.isNull())
        return fail("cannot decode a frame");
    return image;
}

QString writeTestJpeg(const QString& path, int width, int height, int n, int quality)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The hue moves 37 degrees per n and wraps: n = 10 gives 370 % 360 = 10.
    image.fill(QColor::fromHsv((n * 37) % 360, 180, 200));
    QPainter painter(&image);
    // A 20-point white square. max(1, ...) keeps the modulus positive for images of 20 or fewer
    // pixels; for width 100 and n = 3, x is 21.
    painter.fillRect((n * 7) % std::max(1, width - 20), (n * 11) % std::max(1, height - 20), 20, 20, Qt::white);
    painter.end();
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality);
    // Returns the path when written, an empty string otherwise.
    return writer.write(image) ? path : QString();
}

QString writeTestPng(const QString& path, int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    // The ellipse fills the image's bounds, so the corners stay transparent.
    painter.drawEllipse(0, 0, width, height);
    painter.end();
    return image.save(path, "png") ? path : QString();
}

std::vector<std::int16_t> sineTone(int samples, double frequency, int sampleRate, double amplitude)
{
    // A negative count gives an empty vector.
    std::vector<std::int16_t> out(size_t(std::max(0, samples)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * frequency * double(i) / sampleRate)));
    return out;
}

void expectMedia(const QString& path, const ExpectedMedia& expected)
{
    // Every failure below carries the path.
    SCOPED_TRACE(qPrintable(path));
    const ProbedFile probe = probeMedia(path);
    // Nothing else is checked when the file cannot be probed.
    if (!probe.ok) {
        ADD_FAILURE() << "cannot probe: " << qPrintable(probe.error);
        return;
    }
    if (!expected.format.isEmpty()) {
        EXPECT_TRUE(probe.format.contains(expected.format)) << qPrintable(probe.format);
    }
    if (!expected.videoCodec.isEmpty()) {
        const ProbedStream* video = probe.stream("video");
        if (!video) {
            ADD_FAILURE() << "no video stream";
        } else {
            EXPECT_EQ(video->codec, expected.videoCodec);
            // A positive width turns on the check of both width and height.
            if (expected.width > 0) {
                EXPECT_EQ(QSize(video->width, video->height), QSize(expected.width, expected.height));
            }
            if (expected.frameRate > 0) {
                // EXPECT_DOUBLE_EQ allows only a few ULPs, so the rate must match exactly as
                // stored.
                EXPECT_DOUBLE_EQ(video->frameRate, expected.frameRate);
            }
            if (expected.frames >= 0) {
                // Frames are compared with the number of video packets read.
                EXPECT_EQ(video->packets, expected.frames);
            }
        }
    }
    if (!expected.audioCodec.isEmpty()) {
        const ProbedStream* audio = probe.stream("audio");
        if (!audio) {
            ADD_FAILURE() << "no audio stream";
        } else {
            EXPECT_EQ(audio->codec, expected.audioCodec);
            // A duration of 0 is still checked; only negative values turn the check off.
            if (expected.audioDuration >= 0) {
                EXPECT_NEAR(audio->duration, expected.audioDuration, expected.durationTolerance);
            }
            if (expected.sampleRate > 0) {
                EXPECT_EQ(audio->sampleRate, expected.sampleRate);
            }
            if (expected.channels > 0) {
                EXPECT_EQ(audio->channels, expected.channels);
            }
        }
    }
}

}
