#include "video/AnimRecordingEncoder.h"
#include "animation/SoundAnimation.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/ImageLoader.h"
#include "timeline/RecordingFormat.h"
#include "video/AnimLayeredImageOperation.h"
#include "video/ConvertAudioUtils.h"
#include "video/Transcoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>

namespace zolto {

namespace {

constexpr const char* kVideoFileMP4 = "AR_Video.mp4";
constexpr const char* kAVICodec = "MJPG";

// Runs fn on the main thread and waits for it; directly when already there. Gives up waiting
// when the application is shutting down or the run is cancelled, so an encoder thread cannot hang
// the quit (which joins it). At the quit the main thread is busy joining the encoder and never
// runs fn, and nothing wakes this wait, so the cancel is looked at often: the quit then waits no
// longer than one short wait.
void runOnMainThreadAndWait(std::function<void()> fn, const std::function<bool()>& cancelled)
{
    constexpr auto kCancelCheck = std::chrono::milliseconds(2);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    platform::RunLoop::main().post([fn = std::move(fn), done] {
        fn();
        done->set_value();
    });
    while (finished.wait_for(kCancelCheck) != std::future_status::ready) {
        if (QCoreApplication::closingDown() || cancelled())
            return;
    }
}

// The composed frames are scratch files of one run, deleted when it ends: written under a name of
// their own and renamed, so no reader sees half a frame, but not synced to disk (a sync per frame
// made the disk, not the composition, the slow part of an encoding).
bool writeFileAtomically(const QString& path, const QByteArray& data)
{
    static std::atomic<quint64> serial { 0 };
    const QString part = QString("%1.%2.part").arg(path).arg(serial.fetch_add(1));
    QFile file(part);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
    file.close();
    ok = ok && file.error() == QFileDevice::NoError
        && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        QFile::remove(part);
    return ok;
}

}

AnimRecordingEncoder::AnimRecordingEncoder(AnimRecording& recording)
    : m_recording(recording)
{
}

QSize AnimRecordingEncoder::videoSize(bool mp4, bool tablet)
{
    if (mp4)
        return tablet ? QSize(480, 640) : QSize(320, 480);
    return tablet ? QSize(270, 360) : QSize(240, 360);
}

int AnimRecordingEncoder::bitRate(bool tablet)
{
    return tablet ? 800000 : 400000;
}

QStringList AnimRecordingEncoder::ffmpegArguments(bool tablet)
{
    const QSize size = videoSize(true, tablet);
    // The folder is written as a pattern's literal part: a '%' in the user's cache path must not
    // become a directive.
    const QString framePattern
        = Transcoder::escapeForPattern(AnimRecording::documentsPathAR()) + "/" + kFrameLinkPattern;
    return {
        "ffmpeg",
        "-i",
        AnimRecording::documentsPathAR(kAudioCafName),
        "-f",
        "image2",
        "-r",
        "10",
        "-i",
        framePattern,
        "-r",
        "10",
        "-acodec",
        "copy",
        "-b",
        QString::asprintf("%d", bitRate(tablet)),
        "-s",
        QString::asprintf("%dx%d", size.width(), size.height()),
        "-y",
        AnimRecording::documentsPathAR(kVideoFileMP4),
    };
}

void AnimRecordingEncoder::noteFailure(const QString& text)
{
    if (m_lastError.isEmpty())
        m_lastError = text;
    platform::Log::print("Video encoding: %s\n", qPrintable(text));
}

bool AnimRecordingEncoder::writeFilesForVideoEncoding(AnimRecording::Delegate* delegate)
{
    if (m_recording.isVideoProcessed())
        return true;
    m_lastError.clear();
    m_recording.setProgressBarBase(0);
    m_recording.setProgressBarCurrentFactor(1.0f);
    m_recording.setDelegate(delegate);

    // The Caches folder itself may be missing on a first run: create parents too.
    const QString output = AnimRecording::documentsPathAR();
    QDir(output).removeRecursively();
    QDir().mkpath(output);
    QDir().mkpath(AnimRecording::layersPathAR());

    mImageFinalPaths.clear();
    mImageFinalPaths.reserve(qsizetype(m_recording.imagePaths().size()));
    const bool mp4 = m_recording.isFFmpegVideo();
    m_tablet = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad;
    m_videoSize = videoSize(mp4, m_tablet);
    m_jpegQuality = mp4 ? kMP4JpegQuality : kAVIJpegQuality;

    // A recording that was never stopped has no frames: an empty video is no video.
    bool ok = false;
    if (m_recording.imagePaths().empty())
        noteFailure("the recording has no frames");
    else
        ok = mp4 ? runMP4Path() : runAVIPath();

    mImageFinalPaths.clear();
    if (isCancelled()) {
        // A cancelled run (the app quits) leaves no half-written video behind.
        ok = false;
        noteFailure("the encoding was cancelled");
        QDir(output).removeRecursively();
        m_recording.setProcessedVideoPath({});
    }
    if (ok)
        m_recording.setIsVideoProcessed(true);
    m_recording.deleteLayersDir();
    return ok;
}

void AnimRecordingEncoder::deleteFilesForVideoEncoding()
{
    QDir(AnimRecording::documentsPathAR()).removeRecursively();
    QDir(AnimRecording::layersPathAR()).removeRecursively();
    // With its file gone the recording is no longer encoded; a later request encodes it again.
    m_recording.setIsVideoProcessed(false);
    m_recording.setProcessedVideoPath({});
}

// ---- composition ----

QImage AnimRecordingEncoder::OverlayCache::load(const QString& path)
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_images.constFind(path); it != m_images.cend())
            return it.value();
    }
    QImage image = SoundAnimation::loadImageFromPathRetina(path);
    std::lock_guard lock(m_mutex);
    if (!image.isNull() && m_bytes + image.sizeInBytes() <= kBytes && !m_images.contains(path)) {
        m_images.insert(path, image);
        m_bytes += image.sizeInBytes();
    }
    return image;
}

namespace {

// Each composition thread draws its frames on one canvas of its own, reused from frame to frame
// while nobody else holds it: a fresh picture per frame left every thread's malloc arena holding
// several frames' worth of freed memory for the rest of the process.
thread_local QImage t_canvas;

// Reads the base frame straight into the thread's canvas when it is opaque and stored at the
// canvas's size (no scale to apply). False, with the canvas untouched by others, otherwise.
bool readOpaqueBaseIntoCanvas(const QString& path)
{
    if (SoundAnimation::isRetinaFlagSet())
        return false;
    QImageReader reader(path);
    reader.setAutoTransform(false);
    if (reader.imageFormat() != QImage::Format_RGB32)
        return false;
    // A canvas still held by an earlier caller is theirs: start a new one.
    if (!t_canvas.isDetached())
        t_canvas = QImage();
    if (!reader.read(&t_canvas) || t_canvas.format() != QImage::Format_RGB32) {
        t_canvas = QImage();
        return false;
    }
    t_canvas.setDevicePixelRatio(1.0);
    t_canvas.setColorSpace(QColorSpace());
    return true;
}

}

QImage AnimRecordingEncoder::mergeLayers(const AnimLayeredImage& image, OverlayCache* overlays)
{
    QImage drawn;
    const bool direct = readOpaqueBaseIntoCanvas(image.baseImagePath());
    QImage& canvas = direct ? t_canvas : drawn;
    if (!direct) {
        QImage base = SoundAnimation::loadImageFromPathRetina(image.baseImagePath());
        if (base.isNull())
            return {};
        const QSizeF points = platform::ImageLoader::pointSize(base);
        canvas = QImage(points.toSize(), QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), points), base);
    }
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const AnimRecordingImage& layer : image.layeredImages()) {
        if (layer.isNullImage())
            continue;
        QImage overlay = overlays ? overlays->load(layer.imagePath()) : SoundAnimation::loadImageFromPathRetina(layer.imagePath());
        if (overlay.isNull())
            continue;
        painter.setOpacity(layer.imageOpacity());
        painter.drawImage(QRectF(layer.imagePosition(), platform::ImageLoader::pointSize(overlay)), overlay);
    }
    painter.end();
    return canvas;
}

QByteArray AnimRecordingEncoder::resizeAndRecompressImageFrame(const QImage& image, QSize size) const
{
    if (image.isNull())
        return {};
    QImage resized = image.size() == size
        ? image
        : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(m_jpegQuality);
    if (!writer.write(resized))
        return {};
    return data;
}

QString AnimRecordingEncoder::getJpgDataForLayeredImage(const AnimLayeredImage& image, QSize size, int frameNumber,
    QByteArray* outData)
{
    if (image.hasLayers()) {
        QByteArray data = resizeAndRecompressImageFrame(mergeLayers(image, &m_overlays), size);
        QString path = AnimRecording::layersPathAR(QString::asprintf(kComposedFramePattern, frameNumber));
        if (data.isEmpty() || !writeFileAtomically(path, data))
            return {};
        if (outData)
            *outData = data;
        return path;
    }
    const QFileInfo base(image.baseImagePath());
    const QString key = base.dir().dirName() + base.fileName();
    const QString path = AnimRecording::layersPathAR(
        QString("%1-%2x%3").arg(key).arg(size.width()).arg(size.height()));
    QFile cached(path);
    if (cached.exists() && cached.open(QIODevice::ReadOnly)) {
        if (outData)
            *outData = cached.readAll();
        return path;
    }
    QByteArray data = resizeAndRecompressImageFrame(SoundAnimation::loadImageFromPathRetina(image.baseImagePath()), size);
    if (data.isEmpty() || !writeFileAtomically(path, data))
        return {};
    if (outData)
        *outData = data;
    return path;
}

void AnimRecordingEncoder::updateProgress(int framesDone)
{
    const std::size_t frames = m_recording.imagePaths().size();
    if (frames == 0)
        return;
    float p = m_recording.progressBarBase()
        + m_recording.progressBarCurrentFactor() * std::min(1.0f, float(framesDone) / float(frames));
    p = std::min(1.0f, p);
    AnimRecording::Delegate* delegate = m_recording.delegate();
    if (!delegate || isCancelled())
        return;
    runOnMainThreadAndWait([delegate, p] { delegate->updateConvertProgress(p); }, [this] { return isCancelled(); });
}

bool AnimRecordingEncoder::composeFramesForMP4()
{
    m_recording.setProgressBarBase(0);
    m_recording.setProgressBarCurrentFactor(0.5f);
    mImageFinalPaths.clear();

    const std::vector<AnimLayeredImage>& frames = m_recording.imagePaths();
    const int total = int(frames.size());
    std::atomic<int> queued { 0 };
    // Workers finish in any order; one at a time reports, so the bar only moves forward.
    std::mutex reportLock;
    for (const auto& frame : frames)
        if (frame.hasLayers())
            ++queued;

    std::vector<std::unique_ptr<AnimLayeredImageOperation>> operations;
    operations.reserve(frames.size());
    for (int i = 0; i < total; ++i) {
        const AnimLayeredImage& frame = frames[size_t(i)];
        if (frame.hasLayers()) {
            operations.push_back(std::make_unique<AnimLayeredImageOperation>(this, frame, m_videoSize, i, [this, &queued, &reportLock, total] {
                std::lock_guard lock(reportLock);
                const int left = --queued;
                updateProgress(std::max(0, total - left));
            }));
        } else {
            // The bundle's frame file is used as it is; the transcoder scales it.
            operations.push_back(std::make_unique<AnimLayeredImageOperation>(frame.baseImagePath()));
        }
    }

    // A few workers: each holds a canvas and its malloc arena for the rest of the process, and
    // beyond four the composition is no faster (it is bound by the JPEG coding's memory traffic).
    QThreadPool pool;
    pool.setMaxThreadCount(m_compositionThreads > 0 ? m_compositionThreads : std::clamp(QThread::idealThreadCount(), 1, kDefaultCompositionThreads));
    for (auto& operation : operations)
        if (operation->imgPath().isEmpty() && !operation->isFinished())
            pool.start(operation.get());
    pool.waitForDone();
#ifdef __GLIBC__
    // The workers' freed pictures stay in their threads' malloc arenas; hand them back before the
    // transcoder, the largest user of memory, starts.
    malloc_trim(0);
#endif

    bool ok = true;
    for (auto& operation : operations) {
        if (operation->imgPath().isEmpty()) {
            noteFailure(QString("frame %1 could not be composed").arg(operation->frameNumber()));
            ok = false;
        }
        mImageFinalPaths.append(operation->imgPath());
    }
    return ok;
}

int AnimRecordingEncoder::soundSampleCount() const
{
    return std::clamp(m_recording.currentAudioFrame(), 0, m_recording.numberOfFramesMax());
}

bool AnimRecordingEncoder::writeSoundToWAVFileMono(const QString& path, QString* error)
{
    return ConvertAudioUtils::writeMonoWAV(path, m_recording.audioBuffer(), soundSampleCount(),
        s_APP_RECORD_SAMPLE_RATE, error);
}

bool AnimRecordingEncoder::writeSoundAndLinks()
{
    const QString output = AnimRecording::documentsPathAR();
    QDir(output).removeRecursively();
    QDir().mkpath(output);

    const QString wav = AnimRecording::documentsPathAR(kAudioWavName);
    QString error;
    bool failed = false;
    if (!writeSoundToWAVFileMono(wav, &error)) {
        noteFailure(error);
        failed = true;
    }
    if (!QFile::exists(wav)) {
        noteFailure("no sound file");
        failed = true;
    }
    for (int i = 0; i < mImageFinalPaths.size(); ++i) {
        const QString link = AnimRecording::documentsPathAR(QString::asprintf(kFrameLinkPattern, i));
        const QString target = QFileInfo(mImageFinalPaths[i]).absoluteFilePath();
        if (!QFile::link(target, link)) {
            noteFailure(QString("cannot link frame %1 to %2").arg(i).arg(target));
            failed = true;
            break;
        }
    }
    return !failed;
}

bool AnimRecordingEncoder::convertSound(QString& error)
{
    return ConvertAudioUtils::convertToAAC(AnimRecording::documentsPathAR(kAudioWavName),
        AnimRecording::documentsPathAR(kAudioCafName), &error);
}

bool AnimRecordingEncoder::writeFilesForVideoEncodingFFMPEG()
{
    bool ok = writeSoundAndLinks();
    QString error;
    if (!convertSound(error)) {
        noteFailure(error);
        ok = false;
    }
    return ok;
}

bool AnimRecordingEncoder::runMP4Path()
{
    if (!composeFramesForMP4())
        return false;
    if (!writeSoundAndLinks())
        return false;

    // The AAC conversion and the video encoding are independent until the mux: they run side by
    // side, and the transcoder waits for the sound before it writes anything. A failed conversion
    // still means no video file.
    QString conversionError;
    std::future<bool> converted
        = std::async(std::launch::async, [this, &conversionError] { return convertSound(conversionError); });
    auto waitForAudio = [&converted](QString& error) {
        const bool ok = converted.get();
        if (!ok)
            error = "the sound could not be converted to AAC";
        return ok;
    };
    // The sound is usually ready long before the last frame: the video is then written as it is
    // encoded instead of being held whole until the end.
    auto audioReady = [&converted] { return converted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };

    m_recording.setProgressBarBase(0.5f);
    m_recording.setProgressBarCurrentFactor(0.5f);
    const QStringList arguments = ffmpegArguments(m_tablet);
    std::vector<QByteArray> storage;
    std::vector<const char*> argv;
    for (const QString& a : arguments)
        storage.push_back(a.toUtf8());
    for (const QByteArray& a : storage)
        argv.push_back(a.constData());
    QString error;
    // A cancelled encoding (the app quits) stops between frames instead of finishing the video.
    const int status = main_ffmpeg(int(argv.size()), argv.data(), [this](int frames) { updateProgress(frames); }, {},
        &error, waitForAudio, audioReady, [this] { return isCancelled(); });
    if (converted.valid())
        converted.wait();
    if (!conversionError.isEmpty())
        noteFailure(conversionError);
    if (status != 0) {
        // The transcoder left no file; the recording stays unencoded so a new request tries again.
        noteFailure("the transcode failed: " + error);
        return false;
    }
    m_recording.setProcessedVideoPath(AnimRecording::documentsPathAR(kVideoFileMP4));
    return true;
}

int AnimRecordingEncoder::addAudioToMJPEG(int s, AviWriter& writer, const AviWriter::Audio& audio, int frames)
{
    const int m = int(float(audio.sampleRate) / float(kFramesPerSecond) * float(frames));
    const int available = soundSampleCount();
    if (m <= 0 || s < 0 || available - s < m)
        return 0;
    writer.addAudio(m_recording.audioBuffer() + s, audio.bits / 8 * m * audio.channels);
    return m;
}

bool AnimRecordingEncoder::runAVIPath()
{
    m_recording.setProgressBarBase(0);
    m_recording.setProgressBarCurrentFactor(1.0f);
    const QString path = m_recording.videoRecordingPath();
    AviWriter::Audio audio;
    audio.channels = 1;
    audio.bits = 16;
    audio.sampleRate = s_APP_RECORD_SAMPLE_RATE;
    std::unique_ptr<AviWriter> writer
        = AviWriter::open(path, m_videoSize.width(), m_videoSize.height(), kAVICodec, kFramesPerSecond, &audio);
    if (!writer) {
        noteFailure("cannot create " + path);
        return false;
    }
    const std::vector<AnimLayeredImage>& frames = m_recording.imagePaths();
    bool failed = false;
    int s = 0;
    int c = 0;
    QByteArray data;
    for (int i = 0; i < int(frames.size()) && !isCancelled(); ++i) {
        if (c <= 0) {
            c = 10;
            s += addAudioToMJPEG(s, *writer, audio, 10);
        }
        QString framePath = getJpgDataForLayeredImage(frames[size_t(i)], m_videoSize, i, &data);
        if (framePath.isEmpty()) {
            noteFailure(QString("frame %1 could not be made").arg(i));
            failed = true;
        } else {
            mImageFinalPaths.append(framePath);
            if (data.isEmpty()) {
                noteFailure(QString("frame %1 has no data").arg(i));
                failed = true;
            } else {
                writer->addFrame(data.constData(), int(data.size()));
            }
        }
        if (i % 10 == 0)
            updateProgress(i);
        --c;
    }
    if (!writer->close()) {
        noteFailure("cannot write " + path);
        failed = true;
    }
    writer.reset();
    if (failed) {
        // A video short of a frame, or cut by a full disk, must not be shared.
        QFile::remove(path);
        return false;
    }
    m_recording.setProcessedVideoPath(path);
    return true;
}

}
