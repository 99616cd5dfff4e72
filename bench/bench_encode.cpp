// Driver for bench/compare-encode.sh. Modes:
//   bench_encode prepare DIR          450 frame JPEGs (320x480), 450 overlay-frame inputs, a 45 s tone
//                                     as DIR/cli/AR_Audio.wav with the frame links for the ffmpeg CLI
//   bench_encode encode DIR           our encoding of a 45 s recording of plain frames (WAV, AAC in
//                                     CAF, links, transcode), as the sharing screen runs it
//   bench_encode encode-overlay DIR   the same with two moving sprites on layers 500 and 1500
//                                     (composition, then the same path)
//   bench_encode compose DIR THREADS  composition throughput of 450 two-overlay frames, frames/s
#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Paths.h"
#include "timeline/AnimRecording.h"
#include "video/AnimLayeredImageOperation.h"
#include "video/AnimRecordingEncoder.h"
#include "video/ConvertAudioUtils.h"
#include "video/Transcoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QThreadPool>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zolto;

namespace {

constexpr int kFrames = 450;
constexpr int kRate = 22050;

class StepClock final : public platform::Clock {
public:
    double now() const override { return t; }
    double t = 0;
};

QString framePath(const QString& dir, int i) { return QString("%1/art/Idle/Idle%2.jpg").arg(dir).arg(i, 4, 10, QChar('0')); }

std::vector<std::int16_t> tone(int samples)
{
    std::vector<std::int16_t> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[size_t(i)] = std::int16_t(6000 * std::sin(2 * M_PI * 440.0 * i / kRate) + 2000 * std::sin(2 * M_PI * 97.0 * i / kRate));
    return out;
}

int prepare(const QString& dir)
{
    QDir().mkpath(dir + "/art/Idle");
    QDir().mkpath(dir + "/art/sprites");
    QDir().mkpath(dir + "/cli");
    for (int i = 0; i < kFrames; ++i) {
        QImage image(320, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 3) % 360, 150, 210));
        QPainter p(&image);
        p.setBrush(QColor::fromHsv((i * 7 + 120) % 360, 200, 160));
        p.drawEllipse(60 + (i % 40), 120 + (i % 25), 200, 240); // a body that moves a little
        p.setBrush(Qt::white);
        p.drawEllipse(130 + (i % 9), 170, 30, 30);
        p.end();
        QImageWriter writer(framePath(dir, i), "jpeg");
        writer.setQuality(85);
        if (!writer.write(image))
            return 1;
        QFile::link(framePath(dir, i), QString("%1/cli/AR_%2.jpg").arg(dir).arg(i, 4, 10, QChar('0')));
    }
    for (int s = 0; s < 2; ++s) {
        QImage sprite(64, 64, QImage::Format_ARGB32);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.setBrush(s ? Qt::red : Qt::darkGreen);
        p.drawEllipse(2, 2, 60, 60);
        p.end();
        sprite.save(QString("%1/art/sprites/s%2.png").arg(dir).arg(s));
    }
    auto samples = tone(kFrames * kRate / 10);
    return ConvertAudioUtils::writeMonoWAV(dir + "/cli/AR_Audio.wav", samples.data(), qint64(samples.size()), kRate) ? 0 : 1;
}

// A stopped recording of 45.0 s (450 frames), base frames every 0.1 s, sound all along; with
// overlays, two sprites that move on layers 500 and 1500 (at x = 20 + k mod 200, y = 300 with
// opacity 0.8, and at x = 200, y = 40 + k mod 300).
void record(AnimRecording& recording, StepClock& clock, const QString& dir, bool overlays)
{
    clock.t = 0;
    recording.startRecording();
    auto samples = tone(kFrames * kRate / 10);
    for (int k = 0; k < kFrames; ++k) {
        clock.t = 0.05 + 0.1 * k;
        recording.addImage(framePath(dir, k));
        recording.addAudio(samples.data() + k * kRate / 10, kRate / 10);
        if (overlays) {
            recording.addImage(dir + "/art/sprites/s0.png", 500, QPointF(20 + k % 200, 300), 0.8f);
            recording.addImage(dir + "/art/sprites/s1.png", 1500, QPointF(200, 40 + k % 300), 1.0f);
        }
    }
    clock.t = kFrames / 10.0;
    recording.stopRecording();
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_encode prepare|encode|compose DIR [THREADS]\n");
        return 2;
    }
    const QString mode = argv[1];
    const QString dir = QDir(argv[2]).absolutePath();
    if (mode == "prepare")
        return prepare(dir);

    qputenv("ZOLTO_HOME", (dir + "/home-" + mode).toUtf8());
    platform::Paths::reset();
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    StepClock clock;
    platform::Clock::setShared(&clock);
    auto recording = std::make_unique<AnimRecording>();

    if (mode == "encode" || mode == "encode-overlay") {
        record(*recording, clock, dir, mode == "encode-overlay");
        AnimRecordingEncoder encoder(*recording);
        if (!encoder.writeFilesForVideoEncoding(nullptr)) {
            std::fprintf(stderr, "encoding failed: %s\n", qPrintable(encoder.lastError()));
            return 1;
        }
        return 0;
    }
    if (mode == "parts") {
        // Where the time goes: the AAC conversion and the transcode alone, on the CLI's inputs.
        QElapsedTimer timer;
        timer.start();
        if (!ConvertAudioUtils::convertToAAC(dir + "/cli/AR_Audio.wav", dir + "/cli/AR_Audio.caf"))
            return 1;
        const double aac = timer.nsecsElapsed() / 1e9;
        timer.restart();
        QStringList args = { "ffmpeg", "-i", dir + "/cli/AR_Audio.caf", "-f", "image2", "-r", "10", "-i",
            dir + "/cli/AR_%04d.jpg", "-r", "10", "-acodec", "copy", "-b", "400000", "-s", "320x480", "-y",
            dir + "/cli/ours.mp4" };
        std::vector<QByteArray> storage;
        std::vector<const char*> argv2;
        for (const auto& a : args)
            storage.push_back(a.toUtf8());
        for (const auto& a : storage)
            argv2.push_back(a.constData());
        if (main_ffmpeg(int(argv2.size()), argv2.data(), {}) != 0)
            return 1;
        std::printf("aac %.3f s, transcode %.3f s\n", aac, timer.nsecsElapsed() / 1e9);
        return 0;
    }
    if (mode == "compose") {
        const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
        record(*recording, clock, dir, true);
        QDir().mkpath(AnimRecording::layersPathAR());
        AnimRecordingEncoder encoder(*recording);
        const auto& frames = recording->imagePaths();
        std::vector<std::unique_ptr<AnimLayeredImageOperation>> ops;
        for (int i = 0; i < int(frames.size()); ++i)
            ops.push_back(std::make_unique<AnimLayeredImageOperation>(&encoder, frames[size_t(i)], QSize(320, 480), i, nullptr));
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        QElapsedTimer timer;
        timer.start();
        for (auto& op : ops)
            pool.start(op.get());
        pool.waitForDone();
        const double seconds = timer.nsecsElapsed() / 1e9;
        int made = 0;
        for (auto& op : ops)
            made += !op->imgPath().isEmpty();
        std::printf("%d %.1f\n", made, made / seconds);
        return made == int(frames.size()) ? 0 : 1;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
