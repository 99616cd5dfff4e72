// Quitting as a person does, by closing the window, in the states where the app has work under
// way: listening, recording, the share menu, a video being made for a mail, the compose screen.
// The app ends its work at once (the terminate step returns with no encoding left running), saves
// the sharing session, and leaves nothing half-made that looks finished: no video file unless it
// reads back whole, no partial video, no mail written behind the person's back.
#include "journeys/AppJourney.h"
#include "platform/core/Paths.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/MailComposeView.h"
#include "platform/ui/ScaledWindow.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/ChirrixViewController.h"
#include "scene/RecordButton.h"
#include "sharing/Preshare.h"
#include "sharing/ShareMainView.h"
#include "sharing/SharingSessionData.h"
#include "support/media/MediaProbe.h"
#include "timeline/AnimRecording.h"
#include "video/EncodingJob.h"
#include "voice/AQRecorder.h"
#include "voice/SpeakHereController.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

enum class State { Listening, Recording, ShareMenu, MakingTheVideo, ComposeScreen };

struct QuitCase {
    JourneyScreen screen;
    State state;
};

std::string stateName(State s)
{
    switch (s) {
    case State::Listening: return "listening";
    case State::Recording: return "recording";
    case State::ShareMenu: return "share_menu";
    case State::MakingTheVideo: return "making_the_video";
    case State::ComposeScreen: return "compose_screen";
    }
    return "?";
}

// Every file below a folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class QuitJourney : public ::testing::TestWithParam<QuitCase> {
protected:
    // Brings the app into the state, the way a person gets there.
    ::testing::AssertionResult enter(AppJourney& app, State state)
    {
        ChirrixViewController* scene = app.scene();
        UserJourney& user = app.user();
        if (!user.waitUntil([&] { return scene->audioController() && scene->audioController()->recorder().IsRunning(); }))
            return ::testing::AssertionFailure() << "the parrot does not listen";
        switch (state) {
        case State::Listening:
            return ::testing::AssertionSuccess();
        case State::Recording:
            if (auto tapped = user.tap(scene->recordVideoButton()); !tapped)
                return tapped;
            if (!user.waitUntil([] { return AnimRecording::sharedRecording().isRecording(); }))
                return ::testing::AssertionFailure() << "REC did not start a recording";
            user.wait(500);
            return ::testing::AssertionSuccess();
        case State::ShareMenu:
            return app.recordAndOpenShareMenu();
        case State::MakingTheVideo:
        case State::ComposeScreen: {
            if (auto menu = app.recordAndOpenShareMenu(2500); !menu)
                return menu;
            if (auto tapped = user.tap(app.shareMenu()->button(Preshare::PreshareButtonTag::ShareMail)); !tapped)
                return tapped;
            if (state == State::MakingTheVideo) {
                // The person sees the video being made.
                if (!user.waitUntil([&] { return EncodingJob::runningCount() > 0 && user.seesText(ShareMainView::kConvertingVideo); }))
                    return ::testing::AssertionFailure() << "no video being made; shown: " << user.visibleTexts().join(" | ").toStdString();
                return ::testing::AssertionSuccess();
            }
            platform::MailComposeView* compose = nullptr;
            if (!user.waitUntil([&] {
                    compose = user.root()->window()->findChild<platform::MailComposeView*>();
                    return compose && user.canSee(compose->sendButton());
                }, 60000))
                return ::testing::AssertionFailure() << "no compose screen; shown: " << user.visibleTexts().join(" | ").toStdString();
            // Something typed that is not sent.
            if (auto tapped = user.tap(compose->toField()); !tapped)
                return tapped;
            user.typeText("someone@example.org");
            return ::testing::AssertionSuccess();
        }
        }
        return ::testing::AssertionFailure() << "unknown state";
    }
};

TEST_P(QuitJourney, ClosingTheWindowEndsTheWorkAndLeavesNothingHalfMade)
{
    const QuitCase c = GetParam();
    AppJourney app(c.screen);
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(enter(app, c.state));
    const QString sessionFile = platform::Paths::documentsPath(SharingSessionData::kFileName);
    QFile::remove(sessionFile);

    // The window's close button, then what the application does once its event loop has ended.
    QSignalSpy closed(&app.window(), &platform::ScaledWindow::closed);
    ASSERT_TRUE(app.window().close());
    EXPECT_EQ(closed.count(), 1) << "the close reaches the app, which quits on it";
    app.delegate().applicationWillTerminate();

    EXPECT_EQ(EncodingJob::runningCount(), 0) << "no encoding goes on after the quit";
    EXPECT_TRUE(QFileInfo::exists(sessionFile)) << "the sharing session is saved";
    const QString videos = AnimRecording::documentsPathAR();
    for (const QString& file : filesBelow(videos)) {
        EXPECT_FALSE(file.endsWith(".partial")) << file.toStdString() << ": a video cut short";
        if (file.endsWith(".mp4") || file.endsWith(".avi")) {
            EXPECT_TRUE(zolto::test::probeMedia(QDir(videos).filePath(file)).ok) << file.toStdString() << " does not read back whole";
            EXPECT_NE(c.state, State::MakingTheVideo) << file.toStdString() << ": the video cut short by the quit is there";
        }
    }
    if (c.state == State::MakingTheVideo) {
        EXPECT_FALSE(AnimRecording::sharedRecording().isVideoProcessed()) << "a video cut short does not count as made";
    }
    for (const QString& folder : { platform::MailComposer::draftsFolder(), platform::MailComposer::outboxFolder() })
        EXPECT_TRUE(filesBelow(folder).isEmpty()) << "a mail nobody sent: " << filesBelow(folder).join(", ").toStdString();
}

std::vector<QuitCase> quitCases()
{
    std::vector<QuitCase> cases;
    for (auto profile : { platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet })
        for (State state : { State::Listening, State::Recording, State::ShareMenu, State::MakingTheVideo, State::ComposeScreen })
            cases.push_back({ { profile, 1.0 }, state });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(States, QuitJourney, ::testing::ValuesIn(quitCases()), [](const ::testing::TestParamInfo<QuitCase>& info) {
    std::string screen = info.param.screen.name();
    std::replace(screen.begin(), screen.end(), '-', '_');
    return screen + "_" + stateName(info.param.state);
});

}
