/*
 * Converts one sound file to AAC in a CAF container with FFmpeg. It decodes the best audio stream,
 * resamples it to the encoder's planar float at the same rate and channel count, and queues the
 * samples in a FIFO; it then encodes them in encoder-sized frames whose packets go straight to the
 * CafWriter. Conversion holds every handle as a member, so any early return releases them. Its run
 * drives the whole pipeline and must end by flushing the decoder, the resampler, the FIFO and the
 * encoder in that order, or the tail samples would be lost. The public convert runs one Conversion
 * and deletes the output on failure.
 */
#include "codec/AacConversion.h"
#include "codec/FFmpegHandles.h"
#include "platform/audio/CafWriter.h"
#include "platform/core/Log.h"

#include <QFile>
#include <QScopeGuard>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace zolto {

namespace {

// The bit rate scales with the channels: stereo gets 2 x 64000 = 128000 bit/s.
constexpr int kAACBitRatePerChannel = 64000;

// Logs the reason and copies it into error when a pointer is given, then returns false, so each
// failure path can end with "return fail(...)".
bool fail(QString* error, const QString& text)
{
    platform::Log::print("ConvertToAAC: %s\n", qPrintable(text));
    if (error)
        *error = text;
    return false;
}

// The AAC conversion as one object, so that every early return frees what it opened.
class Conversion {
public:
    bool run(const QString& inputPath, const QString& outputPath, QString* error);

private:
    bool encodeFromFifo(bool flush, QString* error);
    bool drainEncoder(QString* error);

    ff::Input m_input;
    ff::Codec m_decoder;
    ff::Codec m_encoder;
    ff::Resample m_resample;
    ff::AudioFifo m_fifo;
    ff::Frame m_encodeFrame;
    ff::Packet m_packet;
    std::unique_ptr<platform::CafWriter> m_writer;
    // The count of resampled samples that went into the FIFO; it is handed to the writer as the
    // number of valid frames.
    std::int64_t m_samplesIn = 0;
    // Advances by each frame's sample count; with a time base of 1/sample_rate, pts counts
    // samples.
    std::int64_t m_nextPts = 0;
};

bool Conversion::run(const QString& inputPath, const QString& outputPath, QString* error)
{
    QString text;
    m_input = ff::openInput(inputPath, &text);
    if (!m_input)
        return fail(error, text);
    // Picks FFmpeg's preferred audio stream; packets from every other stream are discarded in the
    // read loop.
    int streamIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return fail(error, QString("no sound in %1").arg(inputPath));
    AVStream* stream = m_input->streams[streamIndex];
    const AVCodec* decoderCodec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoderCodec)
        return fail(error, QString("no decoder for the sound of %1").arg(inputPath));
    m_decoder.reset(avcodec_alloc_context3(decoderCodec));
    avcodec_parameters_to_context(m_decoder.get(), stream->codecpar);
    int rc = avcodec_open2(m_decoder.get(), decoderCodec, nullptr);
    if (rc < 0)
        return fail(error, "cannot open the sound decoder: " + ff::errorText(rc));

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return fail(error, "no AAC encoder");
    m_encoder.reset(avcodec_alloc_context3(aac));
    AVCodecContext* enc = m_encoder.get();
    enc->sample_rate = m_decoder->sample_rate;
    // Uses the default layout for the input's channel count, so a file with an unusual layout is
    // encoded as the standard one with as many channels.
    av_channel_layout_default(&enc->ch_layout, m_decoder->ch_layout.nb_channels);
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->bit_rate = std::int64_t(kAACBitRatePerChannel) * m_decoder->ch_layout.nb_channels;
    enc->time_base = AVRational { 1, enc->sample_rate };
    // Must be set before avcodec_open2; otherwise extradata stays empty and the CAF would get no
    // AudioSpecificConfig.
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // the AudioSpecificConfig goes into the cookie
    rc = avcodec_open2(enc, aac, nullptr);
    if (rc < 0)
        return fail(error, "cannot open the AAC encoder: " + ff::errorText(rc));

    SwrContext* swr = nullptr;
    AVChannelLayout inLayout {};
    // The input is also described by a default layout, so the resampler converts only the sample
    // format and never remixes channels.
    av_channel_layout_default(&inLayout, m_decoder->ch_layout.nb_channels);
    rc = swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate,
        &inLayout, m_decoder->sample_fmt, m_decoder->sample_rate, 0, nullptr);
    m_resample.reset(swr);
    // swr_init runs only if the options were set; the rc reported is whichever step failed.
    if (rc < 0 || (rc = swr_init(swr)) < 0)
        return fail(error, "cannot convert the samples: " + ff::errorText(rc));
    // The initial room is four encoder frames; samples leave the FIFO as soon as a full frame is
    // there.
    m_fifo.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, enc->frame_size * 4));

    platform::CafWriter::Description description;
    description.sampleRate = enc->sample_rate;
    description.channels = enc->ch_layout.nb_channels;
    // frame_size is fixed only after avcodec_open2, which is why the writer is created after the
    // encoder.
    description.framesPerPacket = enc->frame_size;
    description.audioSpecificConfig = QByteArray(reinterpret_cast<const char*>(enc->extradata), enc->extradata_size);
    description.averageBitRate = std::uint32_t(enc->bit_rate);
    m_writer = platform::CafWriter::create(outputPath, description, &text);
    if (!m_writer)
        return fail(error, text);

    m_encodeFrame = ff::makeFrame();
    m_packet = ff::makePacket();
    ff::Packet inPacket = ff::makePacket();
    ff::Frame decoded = ff::makeFrame();
    std::vector<std::uint8_t*> outPlanes(size_t(enc->ch_layout.nb_channels), nullptr);
    int outCapacity = 0;
    std::uint8_t** outBuffer = nullptr;
    // av_samples_alloc_array_and_samples makes a pointer array plus one buffer pointed at by its
    // first entry; both are freed when run returns, on every path.
    auto freeOut = qScopeGuard([&] {
        if (outBuffer)
            av_freep(&outBuffer[0]);
        av_freep(&outBuffer);
    });
    // Converts (or, with no input, drains) through the resampler into the FIFO.
    auto convert = [&](const std::uint8_t** in, int count) -> bool {
        // An upper bound for this call's output, including samples held from earlier calls.
        int needed = swr_get_out_samples(m_resample.get(), count);
        if (needed <= 0)
            return true;
        // The buffer only grows and is reused when a smaller call follows.
        if (needed > outCapacity) {
            if (outBuffer)
                av_freep(&outBuffer[0]);
            av_freep(&outBuffer);
            int linesize = 0;
            if (av_samples_alloc_array_and_samples(&outBuffer, &linesize, enc->ch_layout.nb_channels, needed,
                    enc->sample_fmt, 0) < 0)
                return fail(error, "out of memory");
            outCapacity = needed;
        }
        int got = swr_convert(m_resample.get(), outBuffer, outCapacity, in, count);
        if (got < 0)
            return fail(error, "cannot convert the samples: " + ff::errorText(got));
        if (got > 0) {
            av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(outBuffer), got);
            m_samplesIn += got;
        }
        // Encodes whatever whole frames are now queued, keeping the FIFO short.
        return encodeFromFifo(false, error);
    };

    auto takeDecoded = [&]() -> bool {
        for (;;) {
            // One packet can give several frames, so this loops until the decoder wants more input
            // or is finished.
            int r = avcodec_receive_frame(m_decoder.get(), decoded.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return fail(error, "cannot decode the sound: " + ff::errorText(r));
            bool ok = convert(const_cast<const std::uint8_t**>(decoded->extended_data), decoded->nb_samples);
            // Unreferenced after each use, so the same AVFrame can be filled again on the next
            // pass.
            av_frame_unref(decoded.get());
            if (!ok)
                return false;
        }
    };

    // Each packet is unreferenced right after use, so inPacket can be reused for the next read.
    while ((rc = av_read_frame(m_input.get(), inPacket.get())) >= 0) {
        if (inPacket->stream_index == streamIndex) {
            rc = avcodec_send_packet(m_decoder.get(), inPacket.get());
            av_packet_unref(inPacket.get());
            if (rc < 0)
                return fail(error, "cannot decode the sound: " + ff::errorText(rc));
            if (!takeDecoded())
                return false;
        } else {
            av_packet_unref(inPacket.get());
        }
    }
    // The loop ends on any negative code; only AVERROR_EOF counts as reaching the end normally.
    if (rc != AVERROR_EOF)
        return fail(error, "cannot read " + inputPath + ": " + ff::errorText(rc));
    // A null packet puts the decoder into drain mode, so the receive loop in takeDecoded collects
    // the frames it was still holding.
    avcodec_send_packet(m_decoder.get(), nullptr);
    // convert(nullptr, 0) then empties the resampler into the FIFO.
    if (!takeDecoded() || !convert(nullptr, 0))
        return false;
    // With flush set, the last short frame is encoded as well.
    if (!encodeFromFifo(true, error))
        return false;
    // A null frame starts the encoder flush; AVERROR_EOF means it was already flushing.
    rc = avcodec_send_frame(enc, nullptr);
    if (rc < 0 && rc != AVERROR_EOF)
        return fail(error, "cannot flush the AAC encoder: " + ff::errorText(rc));
    if (!drainEncoder(error))
        return false;
    // The writer gets the real sample count and the encoder's priming delay, so a reader can cut
    // the padding at both ends.
    if (!m_writer->finish(m_samplesIn, enc->initial_padding, &text))
        return fail(error, text);
    return true;
}

bool Conversion::encodeFromFifo(bool flush, QString* error)
{
    AVCodecContext* enc = m_encoder.get();
    // Sends whole frames only, unless flushing. Example: with frame_size 1024 and 2500 samples
    // queued, the normal pass sends two frames and leaves 452; the flush sends those 452 as a last
    // short frame.
    while (av_audio_fifo_size(m_fifo.get()) >= enc->frame_size || (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
        int n = std::min(av_audio_fifo_size(m_fifo.get()), enc->frame_size);
        // av_frame_get_buffer needs a frame without buffers, so the previous frame's buffer is
        // released first.
        av_frame_unref(m_encodeFrame.get());
        m_encodeFrame->nb_samples = n;
        m_encodeFrame->format = enc->sample_fmt;
        m_encodeFrame->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&m_encodeFrame->ch_layout, &enc->ch_layout);
        int rc = av_frame_get_buffer(m_encodeFrame.get(), 0);
        if (rc < 0)
            return fail(error, "out of memory: " + ff::errorText(rc));
        av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_encodeFrame->data), n);
        m_encodeFrame->pts = m_nextPts;
        m_nextPts += n;
        rc = avcodec_send_frame(enc, m_encodeFrame.get());
        if (rc < 0)
            return fail(error, "cannot encode AAC: " + ff::errorText(rc));
        if (!drainEncoder(error))
            return false;
    }
    return true;
}

bool Conversion::drainEncoder(QString* error)
{
    for (;;) {
        int rc = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail(error, "cannot encode AAC: " + ff::errorText(rc));
        // Packets go to the writer in the encoder's output order, without timestamps.
        m_writer->addPacket(m_packet->data, m_packet->size);
        av_packet_unref(m_packet.get());
    }
}

}

// Returns true only when every step, the final writer finish included, succeeded.
bool AacConversion::convert(const QString& inputPath, const QString& outputPath, QString& error)
{
    Conversion conversion;
    bool ok = conversion.run(inputPath, outputPath, &error);
    // Deletes the output after a failure, so no partial CAF is left behind.
    if (!ok)
        QFile::remove(outputPath);
    return ok;
}

}
