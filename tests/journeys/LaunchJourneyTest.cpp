// The app as a person first meets it: launched into its window at each size, the parrot's screen
// fills the window and its record button can be seen and pressed, even when its saved files are
// damaged.
#include "journeys/AppJourney.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "scene/ChirrixViewController.h"
#include "scene/RecordButton.h"
#include "sharing/SharingSessionData.h"
#include "support/PropertyListFixtures.h"
#include "voice/AQRecorder.h"
#include "voice/SpeakHereController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

class LaunchJourney : public ::testing::TestWithParam<JourneyScreen> { };

TEST_P(LaunchJourney, TheSceneFillsTheWindowAndListens)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(app.launch());
    ChirrixViewController* scene = app.scene();
    EXPECT_EQ(app.user().root(), scene->view());
    EXPECT_TRUE(app.user().canSee(scene->recordVideoButton()));
    EXPECT_TRUE(app.user().waitUntil([&] { return scene->audioController() && scene->audioController()->recorder().IsRunning(); }))
        << "the parrot listens";
    EXPECT_TRUE(app.saveScreenshot("launch"));
}

INSTANTIATE_TEST_SUITE_P(Screens, LaunchJourney, ::testing::ValuesIn(allJourneyScreens()), journeyScreenTestName);

TEST_P(LaunchJourney, RecTwiceOpensTheShareMenu)
{
    AppJourney app(GetParam());
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.recordAndOpenShareMenu());
    EXPECT_TRUE(app.saveScreenshot("share-menu"));
}

TEST(LaunchJourneyDamagedFiles, SettingsAndSharingSessionNestedTooDeepStillOpenTheScene)
{
    // The saved settings and sharing session are lists nested 100,000 levels deep: the app used to
    // crash before its window came up, at every start. The person now gets the scene and can record.
    AppJourney app(JourneyScreen { platform::DeviceProfile::Phone, 1.0 });
    const QByteArray deep = nestedBinaryPropertyList(100000);
    platform::UserDefaults::resetStandard();
    for (const QString& path : { platform::UserDefaults::standard().path(),
             platform::Paths::documentsPath(SharingSessionData::kFileName) }) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(deep), deep.size());
    }
    platform::UserDefaults::resetStandard();
    ASSERT_TRUE(app.launch());
    EXPECT_TRUE(app.user().canSee(app.scene()->recordVideoButton()));
    ASSERT_TRUE(app.recordAndOpenShareMenu());
}
