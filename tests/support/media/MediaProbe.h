#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Test helpers: what libavformat says about an encoded file, and the small synthetic inputs the
// encoding tests feed in (numbered JPEG frames, a sine tone).

namespace zolto::test {

struct ProbedStream {
    QString type; // "video" or "audio"
    QString codec; // FFmpeg's codec name: "mpeg4", "aac", "mjpeg", "pcm_s16le"
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int sampleRate = 0;
    int channels = 0;
    int packets = 0; // counted by reading the file
    double duration = 0; // seconds, from the packets' timestamps
};

struct ProbedFile {
    bool ok = false;
    QString error;
    QString format {}; // the demuxer's name list, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::vector<ProbedStream> streams;
    const ProbedStream* stream(const QString& type) const;
};

ProbedFile probeMedia(const QString& path);

// What a test expects of an encoded file. Empty texts, zeros and negative counts are not checked.
struct ExpectedMedia {
    QString format {}; // contained in the demuxer's name list: "mp4", "avi", "caf"
    QString videoCodec {};
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int frames = -1; // video packets
    QString audioCodec {};
    double audioDuration = -1; // seconds, within durationTolerance
    double durationTolerance = 0.1;
    int sampleRate = 0;
    int channels = 0;
};

// Probes path and checks what libavformat reads back against expected; failures name the path.
void expectMedia(const QString& path, const ExpectedMedia& expected);

// The first video frame of a file decoded to RGB the way players show it: YUV read as the range and
// matrix the stream is tagged with (limited-range BT.601 when untagged, full range for JPEG).
// Null on failure.
QImage decodeFirstFrame(const QString& path, QString* error = nullptr);

// A JPEG of the given size, one solid colour with a lighter square whose place depends on n.
QString writeTestJpeg(const QString& path, int width, int height, int n, int quality = 80);
// A PNG overlay with transparency: a filled circle of the colour.
QString writeTestPng(const QString& path, int width, int height, QColor color);

// n samples of a sine tone at 16-bit.
std::vector<std::int16_t> sineTone(int samples, double frequency, int sampleRate = 22050, double amplitude = 8000);

}
