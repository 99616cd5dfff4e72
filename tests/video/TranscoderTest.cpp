// The in-process transcoder: which argument vectors it takes, the file it makes (read back with
// libavformat), its progress reports, and that a failed run leaves no file that looks finished.
#include "support/media/MediaProbe.h"
#include "video/ConvertAudioUtils.h"
#include "video/Transcoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

QStringList partVector(const QString& dir, const QString& size = "320x480", const QString& bitRate = "400000")
{
    return { "ffmpeg", "-i", dir + "/AR_Audio.caf", "-f", "image2", "-r", "10", "-i",
        Transcoder::escapeForPattern(dir) + "/AR_%04d.jpg", "-r", "10", "-acodec", "copy", "-b", bitRate, "-s",
        size, "-y", dir + "/AR_Video.mp4" };
}

int runVector(const QStringList& args, const Transcoder::Progress& progress = {}, QString* error = nullptr,
    const Transcoder::Duration& duration = {})
{
    std::vector<QByteArray> storage;
    std::vector<const char*> argv;
    for (const auto& a : args)
        storage.push_back(a.toUtf8());
    for (const auto& s : storage)
        argv.push_back(s.constData());
    return main_ffmpeg(int(argv.size()), argv.data(), progress, duration, error);
}

// Frames AR_0000.jpg... in dir (links to JPEGs of mixed sizes in dir/src) and 'seconds' of tone
// as AR_Audio.caf.
void makeInputs(const QString& dir, int frames, int sampleCount)
{
    QDir().mkpath(dir + "/src");
    for (int i = 0; i < frames; ++i) {
        bool big = i % 3 == 0; // plain frames come at the art's size, composed ones at the video size
        QString src = zolto::test::writeTestJpeg(QString("%1/src/f%2.jpg").arg(dir).arg(i), big ? 640 : 320,
            big ? 960 : 480, i);
        ASSERT_FALSE(src.isEmpty());
        ASSERT_TRUE(QFile::link(src, QString("%1/AR_%2.jpg").arg(dir).arg(i, 4, 10, QChar('0'))));
    }
    auto tone = zolto::test::sineTone(sampleCount, 523.25);
    ASSERT_TRUE(ConvertAudioUtils::writeMonoWAV(dir + "/AR_Audio.wav", tone.data(), sampleCount, 22050));
    ASSERT_TRUE(ConvertAudioUtils::convertToAAC(dir + "/AR_Audio.wav", dir + "/AR_Audio.caf"));
}

// The options for 20 frames and 2 s of sound whose CAF is not there yet: it waits as later.caf.
std::optional<Transcoder::Options> withTheSoundStillInTheMaking(const QString& dir)
{
    makeInputs(dir, 20, 2 * 22050);
    if (!QFile::rename(dir + "/AR_Audio.caf", dir + "/later.caf"))
        return {};
    return Transcoder::parseArguments(partVector(dir), nullptr);
}

}

TEST(Transcoder, ParsesThePathsVectorAndRefusesOthers)
{
    auto options = Transcoder::parseArguments(partVector("/c/vxarc", "480x640", "800000"), nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->audioPath, "/c/vxarc/AR_Audio.caf");
    EXPECT_EQ(options->imagePattern, "/c/vxarc/AR_%04d.jpg");
    EXPECT_EQ(options->inputFrameRate, 10);
    EXPECT_EQ(options->outputFrameRate, 10);
    EXPECT_TRUE(options->copyAudio);
    EXPECT_EQ(options->bitRate, 800000);
    EXPECT_EQ(options->width, 480);
    EXPECT_EQ(options->height, 640);
    EXPECT_TRUE(options->overwrite);
    EXPECT_EQ(options->outputPath, "/c/vxarc/AR_Video.mp4");

    struct Case {
        const char* what;
        std::function<void(QStringList&)> change;
    };
    const Case refused[] = {
        { "unknown option", [](QStringList& v) { v.insert(1, "-shortest"); } },
        { "re-encoding the sound", [](QStringList& v) { v[12] = "aac"; } },
        { "another video codec", [](QStringList& v) { v.insert(17, "-vcodec"), v.insert(18, "libx264"); } },
        { "an odd size", [](QStringList& v) { v[16] = "321x480"; } },
        { "a size that is no size", [](QStringList& v) { v[16] = "big"; } },
        { "a rate change", [](QStringList& v) { v[10] = "25"; } },
        { "a bit rate of zero", [](QStringList& v) { v[14] = "0"; } },
        { "no image sequence", [](QStringList& v) { v[4] = "mp4"; } },
        { "a pattern with two numbers", [](QStringList& v) { v[8] = "/c/%d/AR_%04d.jpg"; } },
        { "a pattern with a text directive", [](QStringList& v) { v[8] = "/c/%s/AR_%04d.jpg"; } },
        { "no output", [](QStringList& v) { v.removeLast(); } },
        { "a missing value", [](QStringList& v) { v = v.mid(0, 14); } },
    };
    for (const auto& c : refused) {
        QStringList v = partVector("/c/vxarc");
        c.change(v);
        QString error;
        EXPECT_FALSE(Transcoder::parseArguments(v, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // The bench's reference command names the codec; ours accepts that spelling of what it does anyway.
    QStringList named = partVector("/c/vxarc");
    named.insert(17, "mpeg4");
    named.insert(17, "-vcodec");
    EXPECT_TRUE(Transcoder::parseArguments(named, nullptr));
}

TEST(Transcoder, PatternsKeepAPercentInTheFolderLiteral)
{
    EXPECT_EQ(Transcoder::expandPattern("/a/AR_%04d.jpg", 7), "/a/AR_0007.jpg");
    EXPECT_EQ(Transcoder::expandPattern("/a/AR_%d.jpg", 12), "/a/AR_12.jpg");
    EXPECT_EQ(Transcoder::expandPattern(Transcoder::escapeForPattern("/home/50%d off") + "/AR_%04d.jpg", 3),
        "/home/50%d off/AR_0003.jpg");
    EXPECT_TRUE(Transcoder::expandPattern("/a/AR.jpg", 1).isEmpty());
    EXPECT_TRUE(Transcoder::expandPattern("/a/%x.jpg", 1).isEmpty());
}

TEST(Transcoder, MakesAnMpeg4Mp4WithTheAacSoundAndReportsEachFrame)
{
    QTemporaryDir tmp;
    // A '%' and a ':' in the folder must not change which files are read.
    QString dir = tmp.filePath("cache 100%d:x/vxarc");
    const int frames = 30;
    makeInputs(dir, frames, 3 * 22050);

    std::vector<int> reports;
    std::vector<int> durations;
    QString error;
    ASSERT_EQ(runVector(partVector(dir), [&](int n) { reports.push_back(n); }, &error,
                  [&](int tenths) { durations.push_back(tenths); }),
        0)
        << qPrintable(error);
    EXPECT_EQ(durations, std::vector<int> { 30 });

    zolto::test::expectMedia(dir + "/AR_Video.mp4", { .format = "mp4", .videoCodec = "mpeg4", .width = 320, .height = 480,
                                                       .frameRate = 10.0, .frames = frames, .audioCodec = "aac",
                                                       .audioDuration = 3.0, .sampleRate = 22050 });

    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), frames);
    EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4.partial"));
}

TEST(Transcoder, AFailedRunLeavesNoVideo)
{
    QTemporaryDir tmp;
    struct Case {
        const char* what;
        std::function<void(const QString& dir)> breakIt;
    };
    auto overwrite = [](const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const Case cases[] = {
        { "a frame that is not an image", [&](const QString& dir) { overwrite(dir + "/AR_0005.jpg", "garbage"); } },
        { "a truncated JPEG", [&](const QString& dir) { overwrite(dir + "/src/f4.jpg", "\xff\xd8\xff\xe0"); } },
        { "a link to a frame that is gone", [&](const QString& dir) { QFile::remove(dir + "/src/f7.jpg"); } },
        { "a broken sound file", [&](const QString& dir) { overwrite(dir + "/AR_Audio.caf", "caff"); } },
        { "a sound file that is not AAC",
            [&](const QString& dir) {
                QFile::remove(dir + "/AR_Audio.caf");
                QFile::copy(dir + "/AR_Audio.wav", dir + "/AR_Audio.caf");
            } },
    };
    int n = 0;
    for (const auto& c : cases) {
        QString dir = tmp.filePath(QString("case%1/vxarc").arg(n++));
        makeInputs(dir, 12, 22050);
        // An earlier result is there; it must not pass for the result of the failing run.
        overwrite(dir + "/AR_Video.mp4", "an older video");
        c.breakIt(dir);
        QString error;
        EXPECT_NE(runVector(partVector(dir), {}, &error), 0) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4")) << c.what;
        EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4.partial")) << c.what;
    }

    // Without -y an existing file is kept and the run refused.
    QString dir = tmp.filePath("keep/vxarc");
    makeInputs(dir, 3, 22050);
    overwrite(dir + "/AR_Video.mp4", "keep me");
    QStringList noOverwrite = partVector(dir);
    noOverwrite.removeAt(17);
    EXPECT_NE(runVector(noOverwrite), 0);
    EXPECT_EQ(QFileInfo(dir + "/AR_Video.mp4").size(), 7);
}

// An empty sound track converts (to a CAF without packets); the video is then made without sound.
TEST(Transcoder, EmptySoundTrackGivesAVideoWithoutSound)
{
    QTemporaryDir tmp;
    QString dir = tmp.filePath("vxarc");
    makeInputs(dir, 10, 0);
    QString error;
    ASSERT_EQ(runVector(partVector(dir), {}, &error), 0) << qPrintable(error);
    auto probe = zolto::test::probeMedia(dir + "/AR_Video.mp4");
    ASSERT_TRUE(probe.ok);
    ASSERT_NE(probe.stream("video"), nullptr);
    EXPECT_EQ(probe.stream("video")->packets, 10);
    EXPECT_EQ(probe.stream("audio"), nullptr);
}

// When the sound is made while the video encodes, the transcoder asks for it before writing
// anything: a sound that fails leaves no video, one that arrives is muxed as usual.
TEST(Transcoder, WaitsForASoundStillInTheMaking)
{
    QTemporaryDir tmp;
    QString dir = tmp.filePath("vxarc");
    auto options = withTheSoundStillInTheMaking(dir);
    ASSERT_TRUE(options);
    int framesAtWait = -1;
    int frames = 0;
    options->waitForAudio = [&](QString& error) {
        framesAtWait = frames;
        error = "no sound today";
        return false;
    };
    Transcoder transcoder;
    EXPECT_NE(transcoder.run(*options, [&](int n) { frames = n; }), 0);
    EXPECT_EQ(framesAtWait, 20); // the video was encoded before the wait
    EXPECT_TRUE(transcoder.lastError().contains("no sound today"));
    EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4"));
    EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4.partial"));

    options->waitForAudio = [&](QString&) { return QFile::rename(dir + "/later.caf", dir + "/AR_Audio.caf"); };
    ASSERT_EQ(transcoder.run(*options), 0) << qPrintable(transcoder.lastError());
    auto probe = zolto::test::probeMedia(dir + "/AR_Video.mp4");
    ASSERT_NE(probe.stream("audio"), nullptr);
    EXPECT_NEAR(probe.stream("audio")->duration, 2.0, 0.1);
    EXPECT_EQ(probe.stream("video")->packets, 20);
}

// Once the sound is ready the video encoded so far is written out and the rest follows straight
// to the file, instead of the whole video waiting in memory for the end; a sound that fails then
// still leaves no video.
TEST(Transcoder, WritesTheVideoAsItGoesOnceTheSoundIsReady)
{
    QTemporaryDir tmp;
    QString dir = tmp.filePath("vxarc");
    auto options = withTheSoundStillInTheMaking(dir);
    ASSERT_TRUE(options);
    int frames = 0;
    int framesAtWait = -1;
    bool fileStartedAt12 = false;
    options->audioReady = [&] { return frames >= 5; };
    auto progress = [&](int n) {
        frames = n;
        if (n == 12)
            fileStartedAt12 = QFile::exists(dir + "/AR_Video.mp4.partial");
    };

    options->waitForAudio = [&](QString& error) {
        framesAtWait = frames;
        error = "no sound today";
        return false;
    };
    Transcoder transcoder;
    EXPECT_NE(transcoder.run(*options, progress), 0);
    EXPECT_EQ(framesAtWait, 5);
    EXPECT_LT(frames, 20); // the run stopped at the failed sound
    EXPECT_TRUE(transcoder.lastError().contains("no sound today"));
    EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4"));
    EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4.partial"));

    frames = 0;
    options->waitForAudio = [&](QString&) {
        framesAtWait = frames;
        return QFile::rename(dir + "/later.caf", dir + "/AR_Audio.caf");
    };
    ASSERT_EQ(transcoder.run(*options, progress), 0) << qPrintable(transcoder.lastError());
    EXPECT_EQ(framesAtWait, 5);
    EXPECT_TRUE(fileStartedAt12);
    EXPECT_EQ(frames, 20);
    auto probe = zolto::test::probeMedia(dir + "/AR_Video.mp4");
    ASSERT_TRUE(probe.ok);
    ASSERT_NE(probe.stream("audio"), nullptr);
    EXPECT_NEAR(probe.stream("audio")->duration, 2.0, 0.1);
    EXPECT_EQ(probe.stream("video")->packets, 20);
    EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4.partial"));
}

// A cancel (the app quits) stops the run before the next frame, whether the video is still held
// or already going to the file, and leaves neither the video nor its partial file; an older video
// does not pass for this run's either.
TEST(Transcoder, ACancelledRunStopsBetweenFramesAndLeavesNoVideo)
{
    QTemporaryDir tmp;
    const struct {
        const char* what;
        int soundReadyAt; // frames encoded when the sound is ready: 0 = at once, -1 = never before the end
    } cases[] = { { "sound ready from the start", 0 }, { "video still held", -1 }, { "video going to the file", 2 } };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = tmp.filePath(QString("case%1/vxarc").arg(n++));
        auto options = withTheSoundStillInTheMaking(dir);
        ASSERT_TRUE(options);
        if (c.soundReadyAt == 0) {
            ASSERT_TRUE(QFile::rename(dir + "/later.caf", dir + "/AR_Audio.caf"));
        }
        QFile older(dir + "/AR_Video.mp4");
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older video");
        older.close();

        int frames = 0;
        bool partialWhenCancelled = false;
        if (c.soundReadyAt == 0) {
            options->waitForAudio = {};
            options->audioReady = {};
        } else {
            options->waitForAudio = [&](QString&) { return QFile::rename(dir + "/later.caf", dir + "/AR_Audio.caf"); };
            options->audioReady = [&] { return c.soundReadyAt >= 0 && frames >= c.soundReadyAt; };
        }
        options->cancelled = [&] {
            if (frames < 5)
                return false;
            partialWhenCancelled = QFile::exists(dir + "/AR_Video.mp4.partial");
            return true;
        };
        Transcoder transcoder;
        EXPECT_NE(transcoder.run(*options, [&](int written) { frames = written; }), 0);
        EXPECT_EQ(frames, 5) << "no frame after the cancel";
        EXPECT_EQ(partialWhenCancelled, c.soundReadyAt >= 0) << "where the video was going";
        EXPECT_TRUE(transcoder.lastError().contains("cancelled")) << qPrintable(transcoder.lastError());
        EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4"));
        EXPECT_FALSE(QFile::exists(dir + "/AR_Video.mp4.partial"));
    }
}

TEST(Transcoder, FlatColoursComeOutOfTheVideoAsTheyWentIn)
{
    // Frames at the video's own size take swscale's plain-copy path, larger ones are scaled; both
    // must map the JPEGs' full range onto the stream's limited range.
    struct Case {
        QColor colour;
        QSize source;
    };
    const Case cases[] = {
        { QColor(209, 84, 209), QSize(320, 480) },
        { QColor(209, 84, 209), QSize(640, 960) },
        { QColor(40, 120, 200), QSize(320, 480) },
        { QColor(250, 240, 30), QSize(320, 480) },
        { QColor(16, 16, 16), QSize(640, 960) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(QString("%1 from %2x%3").arg(c.colour.name()).arg(c.source.width()).arg(c.source.height())));
        QTemporaryDir tmp;
        const QString dir = tmp.path();
        QImage flat(c.source, QImage::Format_RGB32);
        flat.fill(c.colour);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(flat.save(QString("%1/AR_%2.jpg").arg(dir).arg(i, 4, 10, QChar('0')), "JPEG", 95));
        QString error;
        ASSERT_EQ(runVector({ "ffmpeg", "-f", "image2", "-r", "10", "-i", dir + "/AR_%04d.jpg", "-r", "10", "-b",
                                "2000000", "-s", "320x480", "-y", dir + "/AR_Video.mp4" },
                      {}, &error),
            0)
            << qPrintable(error);

        const QImage decoded = zolto::test::decodeFirstFrame(dir + "/AR_Video.mp4", &error);
        ASSERT_FALSE(decoded.isNull()) << qPrintable(error);
        double sum[3] = {};
        int n = 0;
        for (int y = 190; y < 290; ++y)
            for (int x = 110; x < 210; ++x, ++n) {
                const QRgb p = decoded.pixel(x, y);
                sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
            }
        EXPECT_NEAR(sum[0] / n, c.colour.red(), 4.0);
        EXPECT_NEAR(sum[1] / n, c.colour.green(), 4.0);
        EXPECT_NEAR(sum[2] / n, c.colour.blue(), 4.0);
    }
}
