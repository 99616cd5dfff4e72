/*
 * Turns FFmpeg error codes into text, builds "file:" URLs from paths, and opens an input for
 * demuxing with its stream information already read, closing it again if that reading fails.
 */
#include "codec/FFmpegHandles.h"

namespace zolto::ff {

QString errorText(int code)
{
    // Zero-filled, so the result is always terminated; av_strerror fills it with a generic message
    // for unknown codes.
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

QByteArray filePathUrl(const QString& path)
{
    return "file:" + path.toUtf8();
}

Input openInput(const QString& path, QString* error, const AVInputFormat* format)
{
    AVFormatContext* raw = nullptr;
    QByteArray url = filePathUrl(path);
    int rc = avformat_open_input(&raw, url.constData(), format, nullptr);
    if (rc < 0) {
        if (error)
            *error = QString("cannot open %1: %2").arg(path, errorText(rc));
        return {};
    }
    Input input(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) {
        if (error)
            *error = QString("cannot read the streams of %1: %2").arg(path, errorText(rc));
        // Returning an empty handle destroys input, which closes the opened context.
        return {};
    }
    return input;
}

}
