// The encoding entry on a scripted recording: frames on the character layer and two overlay
// layers plus a known tone, recorded on the manual clock, stopped, then encoded to MP4 and to AVI
// and read back with libavformat.
#include "support/media/MediaProbe.h"
#include "platform/core/Device.h"
#include "platform/core/Paths.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"
#include "video/AnimRecordingEncoder.h"
#include "video/ConvertAudioUtils.h"
#include "video/EncodingJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <thread>

using namespace zolto;
using zolto::test::ManualTime;

namespace {

// Audio rate the tests count samples in: record() hands over int(2.46 * 22050) = 54243 samples,
// and the late-stop test expects the track to hold 28 * 22050 = 617400.
constexpr int kSampleRate = 22050;

// Collects every progress value in arrival order; the thread check fails the test if a report
// reaches the delegate anywhere but the main thread, even though encode() runs the encoder on a
// worker thread.
class ProgressLog : public AnimRecording::Delegate {
public:
    void updateConvertProgress(float p) override
    {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        values.push_back(p);
    }
    std::vector<float> values;
};

class EncoderTest : public ::testing::Test {
protected:
    // Each test starts as a phone with the real AAC probe installed, so isFFmpegVideo() follows
    // the machine's encoder and the ZOLTO_SETTING_FORCENOAACENCODER variable; it also writes 12
    // base frames of 320x480 and two sprites into the temporary home.
    void SetUp() override
    {
        platform::Device::setProfile(platform::DeviceProfile::Phone);
        AnimRecording::setAACEncoderAvailableQuery(&ConvertAudioUtils::isAACAudioEncoderAvailable);
        art = home.filePath("art/AnimationsZoltoLow/Idle");
        QDir().mkpath(art);
        // The padded index names the files Idle0000.jpg to Idle0011.jpg inside the Idle folder;
        // the plain-frame cache key checked later, "IdleIdle0003.jpg-240x360", is that folder
        // name, the file name and the size.
        for (int i = 0; i < 12; ++i)
            basePaths << zolto::test::writeTestJpeg(QString("%1/Idle%2.jpg").arg(art).arg(i, 4, 10, QChar('0')), 320, 480, i);
        QDir().mkpath(home.filePath("art/sprites"));
        spriteA = zolto::test::writeTestPng(home.filePath("art/sprites/tomato.png"), 40, 40, Qt::red);
        spriteB = zolto::test::writeTestPng(home.filePath("art/sprites/blender.png"), 60, 30, Qt::blue);
    }
    // Undoes what single tests change (the no-AAC variable, the tablet profile set by
    // TabletMp4Size) so the order of tests does not matter.
    void TearDown() override
    {
        AnimRecording::setAACEncoderAvailableQuery({});
        qunsetenv("ZOLTO_SETTING_FORCENOAACENCODER");
        platform::Device::setProfile(platform::DeviceProfile::Tablet);
    }

    // 2.46 s of recording (40 frames): base frames every 0.1 s, a tomato on layer 500 from frame 5,
    // hidden at frame 15, a blender on layer 1500 from frame 8; a 440 Hz tone all along.
    void record(AnimRecording& recording)
    {
        // The clock must read 0 before startRecording so that frame times and the stop time below
        // count from the start.
        time.clock.set(0);
        recording.startRecording();
        auto tone = zolto::test::sineTone(kSampleRate * 3, 440);
        // Only 2.46 s of the 3 s tone is handed over, the same length as the stop time set below.
        recording.addAudio(tone.data(), int(2.46 * kSampleRate));
        // 25 base frames at 0.05, 0.15 ... 2.45 s; the overlay calls come after the base frame of
        // the same step, at the same clock time.
        for (int k = 0; k < 25; ++k) {
            time.clock.set(0.05 + 0.1 * k);
            recording.addImage(basePaths[k % basePaths.size()]);
            if (k == 5)
                recording.addImage(spriteA, 500, QPointF(40, 60), 0.5f);
            // An empty path on an existing layer hides that layer from this point on, which is why
            // frames[20] still has layers but no tomato.
            if (k == 15)
                recording.addImage(QString(), 500, QPointF(), 1.0f);
            if (k == 8)
                recording.addImage(spriteB, 1500, QPointF(100, 300), 1.0f);
        }
        time.clock.set(2.46);
        recording.stopRecording();
    }

    // Encodes on a thread of its own, as the sharing screen does; the test thread serves the
    // progress hops to the main thread meanwhile.
    bool encode(AnimRecordingEncoder& encoder, AnimRecording::Delegate* delegate)
    {
        // The worker writes ok and done; ok is read only after join(), which makes the worker's
        // write visible here.
        std::atomic<bool> done { false };
        bool ok = false;
        std::thread worker([&] {
            ok = encoder.writeFilesForVideoEncoding(delegate);
            done = true;
        });
        // Serving posted events while waiting is what lets the encoder's progress reports, posted
        // to the main thread, reach the delegate during the encoding; the wait is bounded by the
        // limit of 60.
        time.loop.runPostedUntil([&] { return done.load(); }, 60);
        worker.join();
        // Reports posted just before done turned true are still queued after the join; this pass
        // delivers them, so ProgressLog sees the final 1.0.
        time.loop.runPosted();
        return ok;
    }

    zolto::test::TempHome home;
    ManualTime time;
    QString art;
    QStringList basePaths;
    QString spriteA, spriteB;
};

}

// Pins the transcoder arguments: the CAF sound, the numbered AR_ frames as an image2 sequence at
// 10 frames a second, the sound copied as it is, then bitrate and size by device (400000 and
// 320x480 on a phone, 800000 and 480x640 on a tablet), overwriting AR_Video.mp4.
TEST_F(EncoderTest, ArgumentVectorOnPhoneAndTablet)
{
    const QString c = platform::Paths::caches();
    for (bool tablet : { false, true }) {
        QStringList expected = { "ffmpeg", "-i", c + "/vxarc/AR_Audio.caf", "-f", "image2", "-r", "10", "-i",
            c + "/vxarc/AR_%04d.jpg", "-r", "10", "-acodec", "copy", "-b", tablet ? "800000" : "400000", "-s",
            tablet ? "480x640" : "320x480", "-y", c + "/vxarc/AR_Video.mp4" };
        EXPECT_EQ(AnimRecordingEncoder::ffmpegArguments(tablet), expected);
        EXPECT_EQ(AnimRecordingEncoder::ffmpegArguments(tablet).size(), 19);
    }
    EXPECT_EQ(AnimRecordingEncoder::videoSize(false, false), QSize(240, 360));
    EXPECT_EQ(AnimRecordingEncoder::videoSize(false, true), QSize(270, 360));
}

// In record(), frames[4] has no overlay yet, frames[7] has the half-opaque tomato and frames[20]
// only the blender.
TEST_F(EncoderTest, ComposedFrameHasOverlaysAtTheirPlaceAndOpacity)
{
    AnimRecording recording;
    record(recording);
    const auto& frames = recording.imagePaths();
    ASSERT_EQ(frames.size(), 40u);
    EXPECT_FALSE(frames[4].hasLayers());
    EXPECT_TRUE(frames[7].hasLayers());
    EXPECT_TRUE(frames[20].hasLayers()); // the tomato is hidden, the blender still shows

    QImage merged = AnimRecordingEncoder::mergeLayers(frames[7]);
    ASSERT_EQ(merged.size(), QSize(320, 480));
    QImage base(frames[7].baseImagePath());
    // The 40x40 tomato placed at (40, 60) covers (60, 80) in its middle; with opacity 0.5 over an
    // underlying red of 100, the expected red is (100 + 255) / 2 = 177, and blue halves because
    // the tomato has none; the margin of 12 absorbs JPEG loss.
    QColor under = base.pixelColor(60, 80);
    QColor blended = merged.pixelColor(60, 80); // the tomato's middle, at half opacity
    EXPECT_NEAR(blended.red(), (under.red() + 255) / 2, 12);
    EXPECT_NEAR(blended.blue(), under.blue() / 2, 12);
    QImage withBlender = AnimRecordingEncoder::mergeLayers(frames[10]);
    // An exact match: the merged image is not JPEG-compressed, and the opaque blender (60x30 at
    // (100, 300)) covers (130, 315) fully.
    EXPECT_EQ(withBlender.pixelColor(130, 315), QColor(Qt::blue)); // the blender, opaque
    QImage later = AnimRecordingEncoder::mergeLayers(frames[20]);
    EXPECT_NEAR(later.pixelColor(60, 80).red(), QImage(frames[20].baseImagePath()).pixelColor(60, 80).red(), 3);

    AnimRecordingEncoder encoder(recording);
    // getJpgDataForLayeredImage writes into the layers folder, which the test creates itself here.
    QDir().mkpath(AnimRecording::layersPathAR());
    QByteArray data;
    // A composed frame is saved under its index, padded to three digits, and its bytes, returned
    // through data, begin with the JPEG start-of-image marker.
    QString path = encoder.getJpgDataForLayeredImage(frames[7], QSize(320, 480), 7, &data);
    EXPECT_EQ(QFileInfo(path).fileName(), "VideoFrame007.jpg");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(data.startsWith("\xff\xd8"));
    // A plain frame is resized once per encoding under its folder-and-file key.
    QString plain = encoder.getJpgDataForLayeredImage(frames[3], QSize(240, 360), 3, &data);
    EXPECT_EQ(QFileInfo(plain).fileName(), "IdleIdle0003.jpg-240x360");
    EXPECT_EQ(QImage::fromData(data).size(), QSize(240, 360));
}

// Composition reuses its canvas from frame to frame: a composed frame its caller still holds is
// never drawn over, and a released one leaves nothing behind in the next.
TEST_F(EncoderTest, AComposedFrameStillHeldKeepsItsPixels)
{
    // The first composition is kept alive while the second one is made; if the second were drawn
    // into the same pixels, first would no longer equal its copy.
    AnimRecording recording;
    record(recording);
    const auto& frames = recording.imagePaths();
    QImage first = AnimRecordingEncoder::mergeLayers(frames[7]);
    const QImage firstPixels = first.copy();
    QImage second = AnimRecordingEncoder::mergeLayers(frames[10]);
    const QImage secondPixels = second.copy();
    EXPECT_EQ(first, firstPixels);
    EXPECT_NE(second, firstPixels);
    EXPECT_EQ(second.pixelColor(130, 315), QColor(Qt::blue));

    // Once both images are released, recomposing must give exactly the earlier pixels, with no
    // blender left in frame 7 and no tomato carried into frame 10.
    first = QImage();
    second = QImage();
    EXPECT_EQ(AnimRecordingEncoder::mergeLayers(frames[10]), secondPixels);
    QImage again = AnimRecordingEncoder::mergeLayers(frames[7]);
    EXPECT_EQ(again, firstPixels);
    EXPECT_EQ(again.devicePixelRatio(), 1.0);
    EXPECT_EQ(again.format(), QImage::Format_RGB32);
}

TEST_F(EncoderTest, Mp4FromARecordingWithProgress)
{
    AnimRecording recording;
    // Needs a working AAC encoder on the machine; without one the recording takes the AVI path
    // instead.
    ASSERT_TRUE(recording.isFFmpegVideo());
    record(recording);
    ASSERT_EQ(recording.imagePaths().size(), 40u);
    // After the stop the audio position reads 4 s of samples although only 2.46 s of tone was
    // added; the 4.0 s audio duration checked below matches it.
    ASSERT_EQ(recording.currentAudioFrame(), 4 * kSampleRate);

    AnimRecordingEncoder encoder(recording);
    ProgressLog progress;
    ASSERT_TRUE(encode(encoder, &progress)) << qPrintable(encoder.lastError());
    EXPECT_TRUE(recording.isVideoProcessed());
    const QString video = AnimRecording::documentsPathAR("AR_Video.mp4");
    EXPECT_EQ(recording.processedVideoPath(), video);

    // Phone profile: 320x480 MPEG-4 video with 40 frames at 10 a second, and 4 s of AAC sound.
    zolto::test::expectMedia(video, { .format = "mp4", .videoCodec = "mpeg4", .width = 320, .height = 480,
                                        .frameRate = 10.0, .frames = 40, .audioCodec = "aac", .audioDuration = 4.0 });

    // The output folder keeps the sound files and one link per frame: composed frames from
    // "vxarl", plain ones straight to the art.
    EXPECT_TRUE(QFile::exists(AnimRecording::documentsPathAR("AR_Audio.wav")));
    EXPECT_TRUE(QFile::exists(AnimRecording::documentsPathAR("AR_Audio.caf")));
    // Frame 7 has overlays, so its link names the composed file in the layers folder; frame 3 has
    // none and links straight to the base JPEG, with no copy made.
    EXPECT_EQ(QFileInfo(AnimRecording::documentsPathAR("AR_0007.jpg")).symLinkTarget(),
        AnimRecording::layersPathAR("VideoFrame007.jpg"));
    EXPECT_EQ(QFileInfo(AnimRecording::documentsPathAR("AR_0003.jpg")).symLinkTarget(), basePaths[3]);
    // The 40 frames are linked as AR_0000 to AR_0039, so AR_0040 must not exist.
    EXPECT_TRUE(QFileInfo(AnimRecording::documentsPathAR("AR_0039.jpg")).isSymLink());
    EXPECT_FALSE(QFileInfo(AnimRecording::documentsPathAR("AR_0040.jpg")).isSymLink());
    // The composed frames' folder is gone after a finished encoding.
    EXPECT_FALSE(QDir(AnimRecording::layersPathAR()).exists());

    // Composition reports up to 0.5, the transcoder from there to 1.
    ASSERT_FALSE(progress.values.empty());
    // Values never go down, and 0.5 appears exactly, where composition hands over to the
    // transcoder.
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    EXPECT_LE(progress.values.front(), 0.5f);
    EXPECT_FLOAT_EQ(progress.values.back(), 1.0f);
    EXPECT_NE(std::find(progress.values.begin(), progress.values.end(), 0.5f), progress.values.end());

    // Encoded once: a second request returns at once and leaves the file as it is.
    const auto modified = QFileInfo(video).lastModified();
    ProgressLog again;
    EXPECT_TRUE(encode(encoder, &again));
    EXPECT_TRUE(again.values.empty());
    EXPECT_EQ(QFileInfo(video).lastModified(), modified);

    // Removes the whole output folder and clears the processed state, so a later share would
    // encode again.
    encoder.deleteFilesForVideoEncoding();
    EXPECT_FALSE(QDir(AnimRecording::documentsPathAR()).exists());
    EXPECT_FALSE(recording.isVideoProcessed());
}

TEST_F(EncoderTest, TabletMp4Size)
{
    // The profile is switched before the recording is made, and the video comes out at the
    // tablet's 480x640.
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    AnimRecording recording;
    record(recording);
    AnimRecordingEncoder encoder(recording);
    ASSERT_TRUE(encode(encoder, nullptr)) << qPrintable(encoder.lastError());
    zolto::test::expectMedia(recording.processedVideoPath(), { .videoCodec = "mpeg4", .width = 480, .height = 640, .frames = 40 });
}

TEST_F(EncoderTest, AviWithoutAnAacEncoder)
{
    // Forcing no AAC encoder sends the recording down the AVI path, which under this setting also
    // has a 20 s duration limit.
    qputenv("ZOLTO_SETTING_FORCENOAACENCODER", "1");
    AnimRecording recording;
    ASSERT_FALSE(recording.isFFmpegVideo());
    EXPECT_EQ(s_ANIM_RECORDING_MAX_DURATION, 20);
    record(recording);

    AnimRecordingEncoder encoder(recording);
    ProgressLog progress;
    ASSERT_TRUE(encode(encoder, &progress)) << qPrintable(encoder.lastError());
    const QString video = AnimRecording::documentsPathAR("AR_Video.avi");
    EXPECT_EQ(recording.processedVideoPath(), video);
    // The AVI is Motion JPEG at 240x360, smaller than the MP4's 320x480, with uncompressed 16-bit
    // sound held to within 0.01 s of 4 s.
    zolto::test::expectMedia(video, { .format = "avi", .videoCodec = "mjpeg", .width = 240, .height = 360, .frames = 40,
                                        .audioCodec = "pcm_s16le", .audioDuration = 4.0, .durationTolerance = 0.01 });
    // Reports before frames 0, 10, 20 and 30.
    std::vector<float> expected = { 0.0f, 0.25f, 0.5f, 0.75f };
    // A report before every tenth of the 40 frames gives i / 40 = 0, 0.25, 0.5 and 0.75; unlike
    // the MP4 path, the list does not end at 1.
    EXPECT_EQ(progress.values, expected);
}

TEST_F(EncoderTest, FailedEncodingsLeaveNoVideo)
{
    // The variable is set or unset on each pass so the MP4 pass and the AVI pass each see their
    // own setting.
    for (bool mp4 : { true, false }) {
        if (mp4)
            qunsetenv("ZOLTO_SETTING_FORCENOAACENCODER");
        else
            qputenv("ZOLTO_SETTING_FORCENOAACENCODER", "1");
        AnimRecording recording;
        record(recording);
        // One base frame turns out unreadable: linked as it is on the MP4 path (the transcoder
        // fails), not decodable on the AVI path.
        QFile broken(basePaths[2]);
        // The recording already holds this path, so the damage shows only at encoding time.
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a picture");
        broken.close();

        AnimRecordingEncoder encoder(recording);
        // A failure leaves no processed flag, no processed path and no file at the output path, on
        // both paths.
        EXPECT_FALSE(encode(encoder, nullptr)) << mp4 << " " << qPrintable(recording.processedVideoPath());
        EXPECT_FALSE(encoder.lastError().isEmpty());
        EXPECT_FALSE(recording.isVideoProcessed());
        EXPECT_TRUE(recording.processedVideoPath().isEmpty());
        EXPECT_FALSE(QFile::exists(recording.videoRecordingPath())) << mp4;
        // Rewrites a valid JPEG with the same seed, so the retry below works on the original frame
        // again.
        zolto::test::writeTestJpeg(basePaths[2], 320, 480, 2);

        // The next request tries again and now succeeds.
        EXPECT_FALSE(recording.isVideoProcessed());
        // The same encoder succeeds on a second call: an earlier failure is not remembered as a
        // result.
        EXPECT_TRUE(encode(encoder, nullptr)) << qPrintable(encoder.lastError());
        EXPECT_TRUE(QFile::exists(recording.videoRecordingPath()));
    }
}

TEST_F(EncoderTest, ARecordingWithoutFramesMakesNoVideo)
{
    for (bool mp4 : { true, false }) {
        if (!mp4)
            qputenv("ZOLTO_SETTING_FORCENOAACENCODER", "1");
        // Without start and stop there are no frames, and both paths refuse and write nothing.
        AnimRecording recording; // never started or stopped
        AnimRecordingEncoder encoder(recording);
        EXPECT_FALSE(encode(encoder, nullptr)) << mp4;
        EXPECT_FALSE(QFile::exists(recording.videoRecordingPath())) << mp4;
        EXPECT_FALSE(recording.isVideoProcessed());
    }
}

// A '%' in the user's cache folder is part of a path, never a file-name directive; and a missing
// Caches folder is created.
TEST_F(EncoderTest, CacheFolderWithPercentAndMissingFolders)
{
    QTemporaryDir dir;
    // The home path holds "%d" and ":", which a path handled as a format pattern would turn into
    // something else.
    const QString homePath = dir.filePath("50%d off:x");
    qputenv("ZOLTO_HOME", homePath.toUtf8());
    // Paths keeps the home it read, so it has to be reset for the new variable to take effect.
    platform::Paths::reset();
    AnimRecording recording;
    record(recording);
    // Only the new home, with its Caches and output folders, is deleted; the art frames live in
    // the TempHome and survive, so the encoder must create the missing folders itself.
    QDir(homePath).removeRecursively();
    ASSERT_FALSE(QDir(homePath).exists());

    AnimRecordingEncoder encoder(recording);
    ASSERT_TRUE(encode(encoder, nullptr)) << qPrintable(encoder.lastError());
    EXPECT_TRUE(recording.processedVideoPath().startsWith(homePath));
    EXPECT_EQ(zolto::test::probeMedia(recording.processedVideoPath()).stream("video")->packets, 40);
    // Points Paths back at the TempHome so the tests that follow write there.
    qputenv("ZOLTO_HOME", home.path().toUtf8());
    platform::Paths::reset();
}

// A stop well past the limit (talk frames laid in after the stop move the clock on) asks for more
// sound than the track holds: the sound stays at the track's capacity and the tail frames of the
// AVI get no sound block, with nothing read past the track.
TEST_F(EncoderTest, LateStopKeepsTheSoundWithinTheTrack)
{
    qputenv("ZOLTO_SETTING_FORCENOAACENCODER", "1");
    AnimRecording recording;
    // The track's capacity in samples: 28 s at the test rate.
    ASSERT_EQ(recording.numberOfFramesMax(), 28 * kSampleRate);
    time.clock.set(0);
    recording.startRecording();
    auto tone = zolto::test::sineTone(30 * kSampleRate, 440);
    // Of 30 s offered, addAudio accepts and returns only the 28 s the track can hold.
    EXPECT_EQ(recording.addAudio(tone.data(), int(tone.size())), 28 * kSampleRate);
    // 300 base frames up to 29.95 s plus a stop at 30 s give 310 frames, well past the AVI path's
    // 20 s limit.
    for (int k = 0; k < 300; ++k) {
        time.clock.set(0.05 + 0.1 * k);
        recording.addImage(basePaths[k % 4]);
    }
    time.clock.set(30.0);
    recording.stopRecording();
    ASSERT_EQ(recording.imagePaths().size(), 310u);
    EXPECT_LE(recording.currentAudioFrame(), recording.numberOfFramesMax());

    AnimRecordingEncoder encoder(recording);
    ASSERT_TRUE(encode(encoder, nullptr)) << qPrintable(encoder.lastError());
    auto probe = zolto::test::probeMedia(recording.processedVideoPath());
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.stream("video")->packets, 310);
    // The video keeps all 310 frames, but the sound ends at the track's 28 s.
    EXPECT_NEAR(probe.stream("audio")->duration, 28.0, 0.01);
}

// The encoding job: the sharing screen's way to encode, owned, cancellable, joined at quit.
TEST_F(EncoderTest, AJobReportsOnTheMainThreadAndIsJoinedOnceItEnds)
{
    AnimRecording recording;
    record(recording);
    std::vector<float> progress;
    std::optional<bool> result;
    // The job starts encoding when it is built; the progress callback fails the test if it runs
    // off the main thread.
    EncodingJob job(
        recording,
        [&](float p) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            progress.push_back(p);
        },
        [&](bool ok, const QString&) { result = ok; });
    // The wait needs both the result and a running count of zero, so the check below sees a job
    // whose thread has ended.
    ASSERT_TRUE(time.loop.runPostedUntil([&] { return result.has_value() && EncodingJob::runningCount() == 0; }, 60));
    EXPECT_TRUE(*result);
    EXPECT_TRUE(job.isFinished());
    EXPECT_TRUE(recording.isVideoProcessed());
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(recording.delegate(), nullptr) << "the job unhooks itself from the recording";
}

TEST_F(EncoderTest, ADestroyedJobFinishesUnobserved)
{
    AnimRecording recording;
    record(recording);
    int reports = 0;
    {
        // The job is destroyed at once; its thread still runs to the end and leaves a processed
        // video, but neither callback is called.
        EncodingJob job(recording, [&](float) { ++reports; }, [&](bool, const QString&) { ++reports; });
    }
    ASSERT_TRUE(time.loop.runPostedUntil([&] { return EncodingJob::runningCount() == 0; }, 60));
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(recording.isVideoProcessed()) << "kept for a later share";
}

TEST_F(EncoderTest, QuittingDuringAnEncodingLeavesNoVideoBehind)
{
    for (bool mp4 : { true, false }) {
        SCOPED_TRACE(mp4 ? "mp4" : "avi");
        if (!mp4)
            qputenv("ZOLTO_SETTING_FORCENOAACENCODER", "1");
        AnimRecording recording;
        ASSERT_EQ(recording.isFFmpegVideo(), mp4);
        record(recording);
        int progressReports = 0;
        bool done = false;
        EncodingJob job(recording, [&](float) { ++progressReports; }, [&](bool, const QString&) { done = true; });
        // Under way: the first progress report came.
        ASSERT_TRUE(time.loop.runPostedUntil([&] { return progressReports > 0 || job.isFinished(); }, 60));
        // Cancels every running job and waits for its thread; the posted events are served
        // afterwards to show that nothing late reaches the callbacks.
        EncodingJob::cancelAndJoinAll();
        time.loop.runPosted();
        EXPECT_EQ(EncodingJob::runningCount(), 0);
        EXPECT_FALSE(done) << "a cancelled job reports nothing";
        EXPECT_FALSE(recording.isVideoProcessed());
        EXPECT_TRUE(recording.processedVideoPath().isEmpty());
        // No output folder, so no partial video remains.
        EXPECT_FALSE(QDir(AnimRecording::documentsPathAR()).exists()) << "no half-written video";
        EXPECT_EQ(recording.delegate(), nullptr);
    }
}

TEST_F(EncoderTest, ADiscardedJobRemovesTheEncodingFilesOnceItsThreadEnded)
{
    // Discarding while the encoding runs, after it has ended, or just before a quit that cancels
    // and joins all jobs.
    enum class When { WhileRunning, AfterTheEnd, ThenQuit };
    for (When when : { When::WhileRunning, When::AfterTheEnd, When::ThenQuit }) {
        SCOPED_TRACE(int(when));
        AnimRecording recording;
        record(recording);
        int progressReports = 0;
        bool done = false;
        EncodingJob job(recording, [&](float) { ++progressReports; }, [&](bool, const QString&) { done = true; });
        if (when == When::AfterTheEnd)
            ASSERT_TRUE(time.loop.runPostedUntil([&] { return done && EncodingJob::runningCount() == 0; }, 60));
        else
            ASSERT_TRUE(time.loop.runPostedUntil([&] { return progressReports > 0 || job.isFinished(); }, 60));
        // In every case the encoding files go once the job's thread has ended, even when the video
        // was already done.
        job.discard();
        if (when == When::ThenQuit)
            EncodingJob::cancelAndJoinAll();
        ASSERT_TRUE(time.loop.runPostedUntil([&] { return EncodingJob::runningCount() == 0; }, 60));
        time.loop.runPosted();
        // Only the job that had already finished had reported its result before being discarded.
        EXPECT_EQ(done, when == When::AfterTheEnd) << "a discarded job reports nothing more";
        EXPECT_FALSE(recording.isVideoProcessed());
        EXPECT_TRUE(recording.processedVideoPath().isEmpty());
        EXPECT_FALSE(QDir(AnimRecording::documentsPathAR()).exists());
        EXPECT_FALSE(QDir(AnimRecording::layersPathAR()).exists());
        EXPECT_EQ(recording.delegate(), nullptr);
    }
}
