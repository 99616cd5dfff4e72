// The whole app in real time: the launch sequence with the build's bundle, then the listen-and-talk
// loop fed by a spoken WAV through the file audio backend (paced like a device), answering into an
// output WAV. Two utterances, each answered with the talk animation and followed by listening again.
#include "animation/TalkAnimation.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Device.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/ui/ScaledWindow.h"
#include "scene/zolto/ChirraZoltoViewController.h"
#include "scene/ChirrixAppDelegate.h"
#include "support/TempHome.h"
#include "video/VideoCodecLoader.h"
#include "voice/AQPlayer.h"
#include "voice/AQRecorder.h"
#include "voice/SoundProcessing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Remembers each analytics record together with what the launch had done by then.
class LaunchWatchingSink final : public platform::AnalyticsSink {
public:
    // A snapshot taken when an analytics record arrives, so the test can check what the launch had
    // already done before each record and not only at the end.
    struct Entry {
        platform::AnalyticsEvent event;
        bool displayFileWritten;
        bool sceneExists;
        bool sceneListening;
        bool loginSwitchCleared;
    };
    // Reads the launch's state each time a record comes in, so the order of the entries shows the
    // order of the launch steps.
    void record(const platform::AnalyticsEvent& event) override
    {
        // Before the delegate exists or has its scene, the scene pointer stays null and the two
        // fields that depend on it read false.
        ChirrixAppDelegate* delegate = ChirrixAppDelegate::getDelegate();
        ChirrixViewController* scene = delegate ? delegate->getMainViewController() : nullptr;
        // loginSwitchCleared is the negation of the stored flag. The test sets the flag true
        // before launch, so this field turns true only once the launch has reset it.
        entries.push_back({ event, QFile::exists(platform::Paths::documentsPath(ChirrixAppDelegate::kDisplayResolutionFileName)),
            scene != nullptr, scene && scene->audioController() && scene->audioController()->recorder().IsRunning(),
            !platform::UserDefaults::standard().boolForKey(ChirrixAppDelegate::kClearLoginDataKey) });
    }
    // Filled in arrival order; the test reads the first and the last entries.
    std::vector<Entry> entries;
};

// Runs an external tool and reports success only if it ended normally with exit code 0 within 30
// seconds, so a tool that hangs counts as failure.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Speech made at test time: 16-bit mono at 22050 Hz, two phrases apart.
bool makeUtterances(const QTemporaryDir& dir, QString* path)
{
    // Any false, whether from a missing tool or from a failed run, makes the caller skip the test
    // rather than fail it.
    if (QStandardPaths::findExecutable("espeak-ng").isEmpty() || QStandardPaths::findExecutable("sox").isEmpty())
        return false;
    QString a = dir.filePath("a.wav"), b = dir.filePath("b.wav");
    QString a2 = dir.filePath("a2.wav"), b2 = dir.filePath("b2.wav");
    *path = dir.filePath("input.wav");
    // Each phrase is converted to 22050 Hz, mono, 16-bit and padded. The first gets 1.0 s of
    // silence before it and 2.5 s after. The second gets 4.0 s after. The joined file is therefore
    // 1 s quiet, phrase one, a 2.5 s gap, phrase two, then 4 s quiet.
    return run("espeak-ng", { "-w", a, "hello little parrot" }) && run("espeak-ng", { "-w", b, "how are you today" })
        && run("sox", { a, "-r", "22050", "-c", "1", "-b", "16", a2, "pad", "1.0", "2.5" })
        && run("sox", { b, "-r", "22050", "-c", "1", "-b", "16", b2, "pad", "0", "4.0" })
        && run("sox", { a2, b2, *path });
}

// Polls the predicate and runs the Qt event loop for about 10 ms between checks, so timers and
// audio work can proceed. If each is given, it runs after every turn. Returns false once the
// predicate is still false after the given number of seconds.
bool waitFor(const std::function<bool()>& predicate, double seconds, const std::function<void()>& each = {})
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        // Checked before each wait, so a predicate that is already true returns at once. The
        // timeout can be overshot by one turn plus the each call.
        if (timer.elapsed() > seconds * 1000)
            return false;
        // Block on the event loop for a moment instead of spinning.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        // The test's watcher runs here, so it samples the scene state about every 10 ms while the
        // test waits.
        if (each)
            each();
    }
    return true;
}

// Zero crossings per sample over the samples louder than a floor: a pitched-up voice crosses more.
double crossingRate(const std::vector<std::int16_t>& s)
{
    long crossings = 0, counted = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        // A pair where both samples are under 500 in magnitude counts as silence and enters
        // neither total. Example: for samples 600, -700, 100, both pairs are counted and both
        // change sign, giving a rate of 1.0.
        if (std::abs(s[i]) < 500 && std::abs(s[i - 1]) < 500)
            continue;
        ++counted;
        // Zero counts as positive here, so only a change between negative and non-negative is a
        // crossing.
        if ((s[i - 1] < 0) != (s[i] < 0))
            ++crossings;
    }
    // An input with no loud pair returns 0 instead of dividing by zero.
    return counted ? double(crossings) / double(counted) : 0;
}

int loudSamples(const std::vector<std::int16_t>& s)
{
    // Counts samples louder than 1000 in magnitude; used below to tell a real answer from silence.
    return int(std::count_if(s.begin(), s.end(), [](std::int16_t v) { return std::abs(v) > 1000; }));
}

}

TEST(AppEndToEnd, LaunchesInOrderThenAnswersTwoUtterancesAndListensAgain)
{
    zolto::test::TempHome home;
    QTemporaryDir dir;
    QString input;
    // The speech tools run before any process-wide state is touched, so a skip leaves the
    // settings, the sink and the audio backend as they were.
    if (!makeUtterances(dir, &input))
        GTEST_SKIP() << "espeak-ng and sox are needed to speak to the app";
    QString output = dir.filePath("answer.wav");

    // The environment variable supplies the phone analytics key. Settings is reset after it so
    // that the shared settings pick the key up.
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    qputenv("ZOLTO_SETTING_ANALYTICSKEYPHONE", "e2e-key");
    platform::Settings::resetShared();
    // Set to true so that the sink can see the moment the launch clears it.
    platform::UserDefaults::standard().setBool(ChirrixAppDelegate::kClearLoginDataKey, true);
    // The sink is installed before the launch so that it receives the first record, the session
    // start.
    auto sink = std::make_shared<LaunchWatchingSink>();
    platform::AnalyticsClient::shared().setSink(sink);
    // The file backend takes microphone input from the spoken WAV and writes played audio to
    // answer.wav, paced in real time. The test therefore lasts about as long as the speech.
    ASSERT_TRUE(platform::AudioBackend::configure(QStringLiteral("file:in=%1,out=%2,pace=realtime").arg(input, output)));
    // Reset so that the shared audio session is made again after the backend change.
    platform::AudioSession::resetShared();

    {
        // The window and the delegate live in this block, so both are destroyed before the output
        // is read below.
        platform::ScaledWindow window(platform::Device::screenSize());
        ChirrixAppDelegate delegate;
        ASSERT_TRUE(delegate.didFinishLaunching({}, &window));

        // The launch, in order: display check, analytics session, log-out switch, scene, event.
        ASSERT_GE(sink->entries.size(), 2u);
        // The first record must be the session start. By then the display file is written, but the
        // scene does not yet exist and the log-out switch is not yet cleared.
        EXPECT_EQ(sink->entries[0].event.kind, platform::AnalyticsEvent::Kind::SessionStart);
        EXPECT_TRUE(sink->entries[0].displayFileWritten);
        EXPECT_FALSE(sink->entries[0].sceneExists) << "the session starts before the scene is made";
        EXPECT_FALSE(sink->entries[0].loginSwitchCleared) << "the log-out switch comes after the session start";
        // The last record is the app-launched event with the homescreen source. It must come once
        // the scene exists, is listening and the switch is cleared.
        const auto& launched = sink->entries.back();
        EXPECT_EQ(launched.event.name, ChirrixAppDelegate::kAppLaunchedEvent);
        EXPECT_EQ(launched.event.parameters.value(ChirrixAppDelegate::kLaunchedViaKey).toString(), ChirrixAppDelegate::kLaunchedViaHomescreen);
        EXPECT_TRUE(launched.sceneExists);
        EXPECT_TRUE(launched.sceneListening) << "the scene listens before the launch is reported";
        EXPECT_TRUE(launched.loginSwitchCleared);
        // The launch turns off both session reports, on close and on pause.
        EXPECT_FALSE(platform::AnalyticsClient::shared().sessionReportsOnCloseEnabled());
        EXPECT_FALSE(platform::AnalyticsClient::shared().sessionReportsOnPauseEnabled());
        QFile display(platform::Paths::documentsPath(ChirrixAppDelegate::kDisplayResolutionFileName));
        ASSERT_TRUE(display.open(QIODevice::ReadOnly));
        // For the phone profile the display file holds the text 480.
        EXPECT_EQ(display.readAll(), "480");
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.rootView(), delegate.getMainViewController()->view());

        auto* scene = delegate.getMainViewController();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->talkAnimation(), nullptr);
        ASSERT_NE(scene->listeningAnim(), nullptr);
        SpeakHereController* audio = scene->audioController();
        ASSERT_NE(audio, nullptr);
        EXPECT_TRUE(audio->recorder().IsRunning());
        // Neither start-up nor listening may load the video codec module.
        EXPECT_FALSE(VideoCodecLoader::isLoaded()) << "start-up and listening leave the encoding module unloaded";
        // The parrot ends its answers in its laughter; the length and pitch measures below are about
        // the changed voice alone.
        if (SoundProcessing* voice = &audio->recorder().soundProcessing()) {
            // Setting the count to zero before any speech arrives keeps the seeded laughter out of
            // both answers.
            EXPECT_EQ(voice->savedWordCount(), 1) << "the laughter is seeded";
            voice->setSavedWordCount(0);
        }

        // The grid's start-up sequence reports back after the launch.
        EXPECT_TRUE(waitFor([&] { return delegate.gridHasBeenLoaded(); }, 2));

        // State updated only by watch. talks counts rising edges into talking, so one long answer
        // counts once.
        int talks = 0;
        bool talkPlayedWithOutput = false;
        bool listenedBeforeTalking = false;
        bool wasTalking = false;
        // Talking means the talk animation is current and not paused. A change from not talking to
        // talking adds one to talks.
        auto watch = [&] {
            bool talking = scene->currAnimation() == scene->talkAnimation() && !scene->talkAnimation()->animationPaused();
            if (talking && !wasTalking)
                ++talks;
            if (talking && audio->player().IsRunning())
                talkPlayedWithOutput = true;
            // Only listening seen before the first talk counts. It shows that the listen animation
            // played while the first phrase came in.
            if (scene->currAnimation() == scene->listeningAnim() && !scene->listeningAnim()->animationPaused() && talks == 0)
                listenedBeforeTalking = true;
            wasTalking = talking;
        };
        // Listening again means that watch last saw no talking, the recorder runs and the player's
        // queue is no longer started.
        auto listeningAgain = [&] { return !wasTalking && audio->recorder().IsRunning() && !audio->player().WasQueueStarted(); };

        ASSERT_TRUE(waitFor([&] { return talks == 1; }, 8, watch)) << "the first phrase is answered";
        EXPECT_TRUE(listenedBeforeTalking) << "the listen animation shows while the user speaks";
        // Checked right when the first talk is seen: the recorder must be stopped while the parrot
        // talks.
        EXPECT_FALSE(audio->recorder().IsRunning()) << "no listening while the parrot talks";
        ASSERT_TRUE(waitFor(listeningAgain, 8, watch)) << "listening again after the answer";
        EXPECT_TRUE(talkPlayedWithOutput);
        // Kept so the test can show that the second answer adds to the output.
        qint64 afterFirst = QFileInfo(output).size();
        // 44 bytes of WAV header plus 22050 bytes, which at 16-bit mono and 22050 Hz is half a
        // second of audio.
        EXPECT_GT(afterFirst, 44 + 22050) << "the answer went to the output";

        ASSERT_TRUE(waitFor([&] { return talks == 2; }, 10, watch)) << "the second phrase is answered";
        ASSERT_TRUE(waitFor(listeningAgain, 8, watch)) << "listening again after the second answer";
        EXPECT_GT(QFileInfo(output).size(), afterFirst);

        // Terminating must save the sharing session file and leave the animations paused.
        delegate.applicationWillTerminate();
        EXPECT_TRUE(QFile::exists(ChirrixViewController::documentsPath(SharingSessionData::kFileName)))
            << "the sharing session is saved at the end";
        EXPECT_TRUE(scene->animationsPaused());
    }
    // Close the output file before reading it.
    platform::AudioBackend::configure("file:pace=untimed");
    // The process-wide state the test changed is put back: the sink, the analytics key variable
    // and the shared settings.
    platform::AnalyticsClient::shared().setSink(nullptr);
    qunsetenv("ZOLTO_SETTING_ANALYTICSKEYPHONE");
    platform::Settings::resetShared();

    auto spoken = platform::AudioFile::read16Bit(input);
    auto answered = platform::AudioFile::read16Bit(output);
    ASSERT_TRUE(spoken && answered);
    // More than 11025 loud samples, half a second's worth, must be in the answer.
    EXPECT_GT(loudSamples(answered->samples), 22050 / 2) << "the answer is not silence";
    // Higher: the answer crosses zero more often than what was said. (Its length is no measure: the
    // voice may repeat the end of a phrase.)
    std::printf("zero crossings per sample: spoken %.4f, answered %.4f\n", crossingRate(spoken->samples), crossingRate(answered->samples));
    // The margin is 8%. For example, a spoken rate of 0.10 needs an answered rate above 0.108.
    EXPECT_GT(crossingRate(answered->samples), crossingRate(spoken->samples) * 1.08)
        << "in " << crossingRate(spoken->samples) << " out " << crossingRate(answered->samples);
}
