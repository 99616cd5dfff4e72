// The app as a person first meets it: launched into its window at each size, the parrot's screen
// fills the window and its record button can be seen and pressed.
#include "journeys/AppJourney.h"
#include "scene/ChirrixViewController.h"
#include "scene/RecordButton.h"
#include "voice/AQRecorder.h"
#include "voice/SpeakHereController.h"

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
