#include "codec/FFmpegTranscode.h"
#include "codec/FFmpegHandles.h"
#include "platform/audio/CafWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace zolto {

namespace {

constexpr int kStartNumberRange = 5; // the first frame may be numbered 0 to 4, as image2 allows
constexpr int kFailure = -1;

enum class ImageKind { Unknown, Jpeg, Png };

ImageKind imageKind(const QByteArray& bytes)
{
    if (bytes.size() >= 3 && uchar(bytes[0]) == 0xff && uchar(bytes[1]) == 0xd8 && uchar(bytes[2]) == 0xff)
        return ImageKind::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return ImageKind::Png;
    return ImageKind::Unknown;
}

// What a scaler is made for: the decoded picture (size, format, range) and the output size.
struct ScaleKey {
    int srcWidth = 0;
    int srcHeight = 0;
    AVPixelFormat srcFormat = AV_PIX_FMT_NONE;
    bool srcFullRange = false;
    int width = 0;
    int height = 0;
    bool operator==(const ScaleKey&) const = default;
};

// A bicubic scaler to limited-range BT.601 YUV 4:2:0, the MPEG-4 encoder's input. Null on failure.
SwsContext* makeScale(const ScaleKey& key)
{
    SwsContext* c = sws_alloc_context();
    if (!c)
        return nullptr;
    const bool set = av_opt_set_int(c, "srcw", key.srcWidth, 0) >= 0 && av_opt_set_int(c, "srch", key.srcHeight, 0) >= 0
        && av_opt_set_int(c, "src_format", key.srcFormat, 0) >= 0 && av_opt_set_int(c, "src_range", key.srcFullRange, 0) >= 0
        && av_opt_set_int(c, "dstw", key.width, 0) >= 0 && av_opt_set_int(c, "dsth", key.height, 0) >= 0
        && av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUV420P, 0) >= 0 && av_opt_set_int(c, "dst_range", 0, 0) >= 0
        && av_opt_set_int(c, "sws_flags", SWS_BICUBIC, 0) >= 0;
    if (!set || sws_init_context(c, nullptr, nullptr) < 0) {
        sws_freeContext(c);
        return nullptr;
    }
    return c;
}

// Reads one frame file, decodes it by its content (JPEG or PNG) and scales it to the output size
// in the encoder's pixel format. One per thread.
class FrameDecoder {
public:
    // The decoded picture before scaling (for the size of the first frame).
    bool decode(const QString& path, int index, QString& error, int& code);
    // Decodes and scales into a new frame of the given size.
    ff::Frame decodeScaled(const QString& path, int index, int width, int height, QString& error, int& code);
    AVFrame* decoded() const { return m_decoded.get(); }

private:
    std::map<ImageKind, ff::Codec> m_decoders;
    ff::Frame m_decoded = ff::makeFrame();
    ff::Packet m_packet = ff::makePacket();
    ff::Scale m_scale;
    ScaleKey m_scaleKey;
};

bool FrameDecoder::decode(const QString& path, int index, QString& error, int& code)
{
    auto fail = [&](const QString& text, int c) {
        error = text;
        code = c;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QString("cannot read frame %1 (%2): %3").arg(index).arg(path, file.errorString()), AVERROR(EIO));
    QByteArray bytes = file.readAll();
    ImageKind kind = imageKind(bytes);
    if (kind == ImageKind::Unknown)
        return fail(QString("frame %1 (%2) is not a JPEG or PNG image").arg(index).arg(path), AVERROR_INVALIDDATA);

    ff::Codec& decoder = m_decoders[kind];
    if (!decoder) {
        const AVCodec* codec = avcodec_find_decoder(kind == ImageKind::Jpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_PNG);
        if (!codec)
            return fail("no image decoder in this FFmpeg build", AVERROR_DECODER_NOT_FOUND);
        decoder.reset(avcodec_alloc_context3(codec));
        decoder->thread_count = 1;
        int rc = avcodec_open2(decoder.get(), codec, nullptr);
        if (rc < 0)
            return fail("cannot open the image decoder: " + ff::errorText(rc), rc);
    }
    av_frame_unref(m_decoded.get());
    int rc = av_new_packet(m_packet.get(), int(bytes.size()));
    if (rc < 0)
        return fail("out of memory", rc);
    memcpy(m_packet->data, bytes.constData(), size_t(bytes.size()));
    rc = avcodec_send_packet(decoder.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    if (rc >= 0)
        rc = avcodec_receive_frame(decoder.get(), m_decoded.get());
    if (rc < 0)
        return fail(QString("cannot decode frame %1 (%2): %3").arg(index).arg(path, ff::errorText(rc)), rc);
    return true;
}

ff::Frame FrameDecoder::decodeScaled(const QString& path, int index, int width, int height, QString& error, int& code)
{
    if (!decode(path, index, error, code))
        return {};
    AVFrame* src = m_decoded.get();
    // JPEGs decode to the full-range "J" formats; name the range instead of the old format.
    AVPixelFormat srcFormat = AVPixelFormat(src->format);
    bool fullRange = src->color_range == AVCOL_RANGE_JPEG;
    switch (srcFormat) {
    case AV_PIX_FMT_YUVJ420P: srcFormat = AV_PIX_FMT_YUV420P, fullRange = true; break;
    case AV_PIX_FMT_YUVJ422P: srcFormat = AV_PIX_FMT_YUV422P, fullRange = true; break;
    case AV_PIX_FMT_YUVJ444P: srcFormat = AV_PIX_FMT_YUV444P, fullRange = true; break;
    case AV_PIX_FMT_YUVJ440P: srcFormat = AV_PIX_FMT_YUV440P, fullRange = true; break;
    default: break;
    }
    // The scaler is made with both ranges known at its creation: set afterwards, swscale keeps the
    // plain copy it picked for same-size YUV and writes full-range samples into a limited-range
    // stream, which players show oversaturated.
    const ScaleKey key { src->width, src->height, srcFormat, fullRange, width, height };
    if (!m_scale || !(key == m_scaleKey)) {
        m_scale.reset(makeScale(key));
        m_scaleKey = key;
    }
    if (!m_scale) {
        error = QString("cannot scale frame %1").arg(index);
        code = kFailure;
        return {};
    }
    ff::Frame out = ff::makeFrame();
    out->format = AV_PIX_FMT_YUV420P;
    out->width = width;
    out->height = height;
    int rc = av_frame_get_buffer(out.get(), 0);
    if (rc < 0) {
        error = "out of memory";
        code = rc;
        return {};
    }
    sws_scale(m_scale.get(), src->data, src->linesize, 0, src->height, out->data, out->linesize);
    av_frame_unref(src);
    return out;
}

// Decodes and scales frames on a few threads ahead of the encoder, in a bounded window, and hands
// them over in frame order. Destroying it stops and joins the threads.
class DecodePipeline {
public:
    DecodePipeline(const std::vector<QString>& paths, int width, int height, int threads)
        : m_paths(paths)
        , m_width(width)
        , m_height(height)
        , m_window(size_t(threads) * 2)
        , m_slots(m_window)
    {
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this] { work(); });
    }
    ~DecodePipeline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (auto& t : m_threads)
            t.join();
    }

    // The frame with the next index, or empty with the error of that frame.
    ff::Frame take(int index, QString& error, int& code)
    {
        std::unique_lock lock(m_mutex);
        Slot& slot = m_slots[size_t(index) % m_window];
        m_changed.wait(lock, [&] { return slot.ready && slot.index == index; });
        ff::Frame frame = std::move(slot.frame);
        error = slot.error;
        code = slot.code;
        slot.ready = false;
        m_consumed = index + 1;
        lock.unlock();
        m_changed.notify_all();
        return frame;
    }

private:
    struct Slot {
        int index = -1;
        bool ready = false;
        ff::Frame frame;
        QString error;
        int code = 0;
    };

    void work()
    {
        FrameDecoder decoder;
        for (;;) {
            int index;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] {
                    return m_stop || m_next >= int(m_paths.size()) || m_next < m_consumed + int(m_window);
                });
                if (m_stop || m_next >= int(m_paths.size()))
                    return;
                index = m_next++;
            }
            QString error;
            int code = 0;
            ff::Frame frame = decoder.decodeScaled(m_paths[size_t(index)], index, m_width, m_height, error, code);
            {
                std::lock_guard lock(m_mutex);
                Slot& slot = m_slots[size_t(index) % m_window];
                slot.index = index;
                slot.frame = std::move(frame);
                slot.error = error;
                slot.code = code;
                slot.ready = true;
            }
            m_changed.notify_all();
        }
    }

    const std::vector<QString>& m_paths;
    const int m_width;
    const int m_height;
    const size_t m_window;
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    int m_next = 0;
    int m_consumed = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// One transcode; members hold every FFmpeg handle so that any failure path frees them.
class Run {
public:
    Run(const TranscodeOptions& options, const std::vector<QString>& framePaths,
        const VideoCodec::Progress& progress, const VideoCodec::Duration& duration)
        : m_options(options)
        , m_framePaths(framePaths)
        , m_progress(progress)
        , m_duration(duration)
    {
    }

    int execute(QString& error);

private:
    bool fail(QString& error, const QString& text, int code = kFailure)
    {
        error = text;
        m_code = code < 0 ? code : kFailure;
        return false;
    }
    bool openAudio(QString& error);
    bool openOutput(QString& error);
    bool addAudioStream(QString& error);
    bool startFile(QString& error);
    bool writeVideoPacket(AVPacket* packet, QString& error);
    bool openEncoder(int width, int height, QString& error);
    bool encode(AVFrame* frame, QString& error);
    bool writeAudioUntil(double seconds, QString& error);
    // Once the sound is there: starts the file, writes the video held so far, and stops holding.
    bool writeHeldVideo(QString& error);

    const TranscodeOptions& m_options;
    const std::vector<QString>& m_framePaths;
    const VideoCodec::Progress& m_progress;
    const VideoCodec::Duration& m_duration;
    int m_code = 0;

    ff::Input m_audioInput;
    int m_audioStreamIndex = -1;
    AVStream* m_audioOut = nullptr;
    std::int64_t m_audioShift = 0; // priming samples, in the input stream's time base
    double m_audioSeconds = 0; // the sound's real length
    bool m_audioDone = true;
    ff::Packet m_audioPacket;
    bool m_audioPending = false;

    ff::Output m_output;
    QString m_partialPath;
    AVStream* m_videoOut = nullptr;
    ff::Codec m_encoder;
    ff::Packet m_packet;
    int m_framesWritten = 0;
    // While the sound is still being made, encoded video waits here (a few megabytes at most).
    bool m_holdVideo = false;
    std::vector<ff::Packet> m_heldVideo;
    int m_outputRate = 10;
};


bool Run::openAudio(QString& error)
{
    if (m_options.audioPath.isEmpty())
        return true;
    // A CAF of an empty track holds no packets; FFmpeg's demuxer refuses such a file, but it is a
    // valid silent sound: the video is then made without a sound track.
    if (auto table = platform::CafWriter::readPacketTable(m_options.audioPath); table && table->packets == 0)
        return true;
    QString text;
    m_audioInput = ff::openInput(m_options.audioPath, &text);
    if (!m_audioInput)
        return fail(error, text, AVERROR(EIO));
    m_audioStreamIndex = av_find_best_stream(m_audioInput.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_audioStreamIndex < 0)
        return fail(error, QString("no sound stream in %1").arg(m_options.audioPath), m_audioStreamIndex);
    AVStream* in = m_audioInput->streams[m_audioStreamIndex];
    if (in->codecpar->codec_id != AV_CODEC_ID_AAC)
        return fail(error, QString("the sound of %1 is not AAC; only copying AAC is supported").arg(m_options.audioPath));

    // The encoder's delay is recorded in the CAF packet table; the demuxer does not apply it, so it
    // is cut here (the MP4 gets an edit list) and the sound starts with the first frame.
    auto table = platform::CafWriter::readPacketTable(m_options.audioPath);
    if (table && table->primingFrames > 0)
        m_audioShift = av_rescale_q(table->primingFrames, AVRational { 1, in->codecpar->sample_rate }, in->time_base);
    if (table && in->codecpar->sample_rate > 0)
        m_audioSeconds = double(table->validFrames) / in->codecpar->sample_rate;
    else if (m_audioInput->duration > 0)
        m_audioSeconds = m_audioInput->duration / double(AV_TIME_BASE);

    m_audioPacket = ff::makePacket();
    // A sound file without packets (an empty track) gives a video without a sound track.
    int rc = av_read_frame(m_audioInput.get(), m_audioPacket.get());
    while (rc >= 0 && m_audioPacket->stream_index != m_audioStreamIndex) {
        av_packet_unref(m_audioPacket.get());
        rc = av_read_frame(m_audioInput.get(), m_audioPacket.get());
    }
    if (rc == AVERROR_EOF)
        return true;
    if (rc < 0)
        return fail(error, "cannot read " + m_options.audioPath + ": " + ff::errorText(rc), rc);
    m_audioPending = true;
    m_audioDone = false;
    return true;
}

bool Run::openOutput(QString& error)
{
    QByteArray name = QFileInfo(m_options.outputPath).fileName().toUtf8();
    const AVOutputFormat* format = av_guess_format(nullptr, name.constData(), nullptr);
    if (!format)
        return fail(error, QString("no container for %1").arg(m_options.outputPath));
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, format, nullptr, nullptr);
    if (rc < 0)
        return fail(error, "cannot set up the output: " + ff::errorText(rc), rc);
    m_output.reset(raw);

    m_videoOut = avformat_new_stream(raw, nullptr);
    if (!m_videoOut)
        return fail(error, "out of memory", AVERROR(ENOMEM));
    return true;
}

bool Run::addAudioStream(QString& error)
{
    if (!m_audioPending)
        return true;
    AVStream* in = m_audioInput->streams[m_audioStreamIndex];
    m_audioOut = avformat_new_stream(m_output.get(), nullptr);
    if (!m_audioOut)
        return fail(error, "out of memory", AVERROR(ENOMEM));
    avcodec_parameters_copy(m_audioOut->codecpar, in->codecpar);
    m_audioOut->codecpar->codec_tag = 0;
    m_audioOut->time_base = in->time_base;
    return true;
}

bool Run::startFile(QString& error)
{
    m_partialPath = m_options.outputPath + ".partial";
    QByteArray url = ff::filePathUrl(m_partialPath);
    int rc = avio_open(&m_output->pb, url.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return fail(error, "cannot create " + m_options.outputPath + ": " + ff::errorText(rc), rc);
    rc = avformat_write_header(m_output.get(), nullptr);
    if (rc < 0)
        return fail(error, "cannot start the MP4 file: " + ff::errorText(rc), rc);
    if (m_duration) {
        double seconds = double(m_framePaths.size()) / m_outputRate;
        seconds = std::max(seconds, m_audioSeconds);
        m_duration(int(seconds * 10 + 0.5));
    }
    return true;
}

bool Run::writeVideoPacket(AVPacket* packet, QString& error)
{
    av_packet_rescale_ts(packet, m_encoder->time_base, m_videoOut->time_base);
    packet->stream_index = m_videoOut->index;
    int rc = av_interleaved_write_frame(m_output.get(), packet);
    if (rc < 0)
        return fail(error, "cannot write the video: " + ff::errorText(rc), rc);
    return true;
}

bool Run::openEncoder(int width, int height, QString& error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("mpeg4");
    if (!codec)
        return fail(error, "no MPEG-4 Part 2 encoder in this FFmpeg build", AVERROR_ENCODER_NOT_FOUND);
    m_encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = m_encoder.get();
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational { 1, m_outputRate };
    enc->framerate = AVRational { m_outputRate, 1 };
    enc->bit_rate = m_options.bitRate;
    enc->sample_aspect_ratio = AVRational { 1, 1 };
    // What the scaler writes: limited-range BT.601 from sRGB pictures. Tagged, so that players do
    // not have to guess.
    enc->color_range = AVCOL_RANGE_MPEG;
    enc->colorspace = AVCOL_SPC_SMPTE170M;
    enc->color_primaries = AVCOL_PRI_BT709;
    enc->color_trc = AVCOL_TRC_IEC61966_2_1;
    // Two slice threads: nearly all of the speed of more, without their memory.
    enc->thread_count = std::min(2, std::max(1, QThread::idealThreadCount()));
    enc->thread_type = FF_THREAD_SLICE;
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(enc, codec, nullptr);
    if (rc < 0)
        return fail(error, "cannot open the MPEG-4 encoder: " + ff::errorText(rc), rc);
    rc = avcodec_parameters_from_context(m_videoOut->codecpar, enc);
    if (rc < 0)
        return fail(error, "cannot set up the video stream: " + ff::errorText(rc), rc);
    m_videoOut->time_base = enc->time_base;
    m_videoOut->avg_frame_rate = enc->framerate;
    return true;
}

bool Run::writeAudioUntil(double seconds, QString& error)
{
    if (m_audioDone)
        return true;
    AVStream* in = m_audioInput->streams[m_audioStreamIndex];
    while (m_audioPending) {
        AVPacket* p = m_audioPacket.get();
        if (p->pts != AV_NOPTS_VALUE)
            p->pts -= m_audioShift;
        if (p->dts != AV_NOPTS_VALUE)
            p->dts -= m_audioShift;
        double at = p->pts == AV_NOPTS_VALUE ? 0 : p->pts * av_q2d(in->time_base);
        if (at >= seconds) {
            // Not yet: undo the shift, the packet is looked at again next time.
            if (p->pts != AV_NOPTS_VALUE)
                p->pts += m_audioShift;
            if (p->dts != AV_NOPTS_VALUE)
                p->dts += m_audioShift;
            return true;
        }
        av_packet_rescale_ts(p, in->time_base, m_audioOut->time_base);
        p->stream_index = m_audioOut->index;
        p->pos = -1;
        int rc = av_interleaved_write_frame(m_output.get(), p);
        if (rc < 0)
            return fail(error, "cannot write the sound: " + ff::errorText(rc), rc);
        m_audioPending = false;
        for (;;) {
            rc = av_read_frame(m_audioInput.get(), p);
            if (rc == AVERROR_EOF) {
                m_audioDone = true;
                return true;
            }
            if (rc < 0)
                return fail(error, "cannot read " + m_options.audioPath + ": " + ff::errorText(rc), rc);
            if (p->stream_index == m_audioStreamIndex)
                break;
            av_packet_unref(p);
        }
        m_audioPending = true;
    }
    return true;
}

bool Run::encode(AVFrame* frame, QString& error)
{
    int rc = avcodec_send_frame(m_encoder.get(), frame);
    if (rc < 0)
        return fail(error, "cannot encode the video: " + ff::errorText(rc), rc);
    for (;;) {
        rc = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail(error, "cannot encode the video: " + ff::errorText(rc), rc);
        if (m_holdVideo) {
            m_heldVideo.push_back(ff::makePacket());
            av_packet_move_ref(m_heldVideo.back().get(), m_packet.get());
        } else if (!writeVideoPacket(m_packet.get(), error)) {
            return false;
        }
        ++m_framesWritten;
        if (m_progress)
            m_progress(m_framesWritten);
    }
}

bool Run::writeHeldVideo(QString& error)
{
    QString audioError;
    if (!m_options.waitForAudio(audioError))
        return fail(error, audioError.isEmpty() ? QString("the sound could not be made") : audioError);
    if (!openAudio(error) || !addAudioStream(error) || !startFile(error))
        return false;
    for (ff::Packet& packet : m_heldVideo) {
        const double end = double(packet->pts + std::max<std::int64_t>(1, packet->duration)) / m_outputRate;
        if (!writeAudioUntil(end, error) || !writeVideoPacket(packet.get(), error))
            return false;
        packet.reset();
    }
    std::vector<ff::Packet>().swap(m_heldVideo);
    m_holdVideo = false;
    return true;
}

int Run::execute(QString& error)
{
    m_outputRate = m_options.outputFrameRate > 0 ? m_options.outputFrameRate : m_options.inputFrameRate;
    if (QFileInfo::exists(m_options.outputPath) && !m_options.overwrite) {
        fail(error, QString("%1 already exists (add -y to overwrite it)").arg(m_options.outputPath), AVERROR(EEXIST));
        return m_code;
    }
    // An old result must not survive a failed run and pass for this one.
    QFile::remove(m_options.outputPath);

    m_packet = ff::makePacket();
    // With a sound that is still being made, the video is encoded first and held; otherwise the
    // sound is opened first so that a bad sound file fails the run before any work.
    m_holdVideo = bool(m_options.waitForAudio);
    if ((!m_holdVideo && !openAudio(error)) || !openOutput(error))
        return m_code;

    // The first frame fixes the size when no -s was given.
    int width = m_options.width;
    int height = m_options.height;
    if (width <= 0 || height <= 0) {
        FrameDecoder first;
        int code = 0;
        if (!first.decode(m_framePaths.front(), 0, error, code)) {
            fail(error, error, code);
            return m_code;
        }
        width = first.decoded()->width & ~1;
        height = first.decoded()->height & ~1;
    }
    if (!openEncoder(width, height, error))
        return m_code;
    if (!m_holdVideo && (!addAudioStream(error) || !startFile(error)))
        return m_code;

    // Decoding and scaling run ahead on other threads; encoding and muxing stay here, in order.
    const int frames = int(m_framePaths.size());
    {
        const int threads = std::clamp(QThread::idealThreadCount() - 1, 1, 2);
        DecodePipeline pipeline(m_framePaths, width, height, std::min(threads, frames));
        for (int i = 0; i < frames; ++i) {
            if (m_options.cancelled && m_options.cancelled()) {
                fail(error, "the transcode was cancelled", AVERROR_EXIT);
                return m_code;
            }
            int code = 0;
            ff::Frame frame = pipeline.take(i, error, code);
            if (!frame) {
                fail(error, error, code);
                return m_code;
            }
            frame->pts = i;
            if (m_holdVideo && m_options.audioReady && m_options.audioReady() && !writeHeldVideo(error))
                return m_code;
            if ((!m_holdVideo && !writeAudioUntil(double(i + 1) / m_outputRate, error)) || !encode(frame.get(), error))
                return m_code;
        }
    }
    if (!encode(nullptr, error))
        return m_code;

    if (m_holdVideo && !writeHeldVideo(error))
        return m_code;
    if (!writeAudioUntil(1e30, error))
        return m_code;
    int rc = 0;
    rc = av_write_trailer(m_output.get());
    if (rc < 0) {
        fail(error, "cannot finish the MP4 file: " + ff::errorText(rc), rc);
        return m_code;
    }
    rc = avio_closep(&m_output->pb);
    if (rc < 0) {
        fail(error, "cannot write " + m_options.outputPath + ": " + ff::errorText(rc), rc);
        return m_code;
    }
    if (std::rename(QFile::encodeName(m_partialPath).constData(), QFile::encodeName(m_options.outputPath).constData()) != 0) {
        fail(error, "cannot rename the finished video to " + m_options.outputPath, AVERROR(errno));
        return m_code;
    }
    m_partialPath.clear();
    return 0;
}

}

int FFmpegTranscode::run(const TranscodeOptions& options, const std::vector<QString>& framePaths,
    const VideoCodec::Progress& progress, const VideoCodec::Duration& duration, QString& error)
{
    error.clear();
    int code;
    const QString partial = options.outputPath + ".partial";
    if (framePaths.empty()) {
        error = QString("no frames match %1").arg(options.imagePattern);
        code = AVERROR(ENOENT);
    } else {
        Run run(options, framePaths, progress, duration);
        code = run.execute(error);
    }
    if (code != 0) {
        QFile::remove(partial);
        if (error.isEmpty())
            error = "the transcode failed";
    }
    return code;
}

}
