#pragma once

// The whole app for a user journey: a clean home, settings naming a fake promotion server on
// 127.0.0.1, the file audio backend (silence in, the speaker to a file, paced like a device), the
// launch sequence into a real scaled window shown at a chosen size, and a UserJourney that presses
// and releases at the window's coordinates. One per test.

#include "platform/core/Device.h"
#include "promo/PromoTestEnvironment.h"
#include "sharing/Preshare.h"
#include "support/FakePromoServer.h"
#include "support/UserJourney.h"

#include <QString>
#include <memory>
#include <ostream>
#include <string>

namespace platform {
class ScaledWindow;
}

namespace zolto {
class ChirrixAppDelegate;
class ChirrixViewController;
class ShareMainView;
struct LaunchOptions;
}

namespace zolto::test {

// One screen a journey runs on: a device profile at a window size.
struct JourneyScreen {
    platform::DeviceProfile profile;
    double scale;

    bool tablet() const { return profile == platform::DeviceProfile::Tablet; }
    // "phone-half", "phone-retina-native", "tablet-double", ...: for test names and screenshot files.
    std::string name() const;
};

// Phone and tablet at half, native and double size.
std::vector<JourneyScreen> allJourneyScreens();
// Phone, phone-retina and tablet at half, native and double size: where the art's pixels matter.
std::vector<JourneyScreen> everyJourneyScreen();
inline void PrintTo(const JourneyScreen& s, std::ostream* os) { *os << s.name(); }
// Test names for INSTANTIATE_TEST_SUITE_P over the screens: "phone_half", "tablet_double", ...
std::string journeyScreenTestName(const ::testing::TestParamInfo<JourneyScreen>& info);

class AppJourney {
public:
    explicit AppJourney(JourneyScreen screen);
    ~AppJourney();
    AppJourney(const AppJourney&) = delete;
    AppJourney& operator=(const AppJourney&) = delete;

    // Before launch(): settings, server answers, audio and files are the test's to arrange.
    PromoTestEnvironment env;
    FakePromoServer server;
    const JourneyScreen screen;

    // Sets an app setting for this test (ZOLTO_SETTING_<NAME>), before or after the launch.
    void setSetting(const char* name, const QString& value);
    // The audio backend (ZOLTO_AUDIO form); default "file:pace=realtime".
    ::testing::AssertionResult setAudio(const QString& spec);

    // Runs the launch sequence into the window and shows it at the screen's size.
    ::testing::AssertionResult launch();
    ::testing::AssertionResult launch(const LaunchOptions& options);

    ChirrixAppDelegate& delegate() const { return *m_delegate; }
    ChirrixViewController* scene() const;
    platform::ScaledWindow& window() const { return *m_window; }
    UserJourney& user() const { return *m_user; }

    // A person's way to the share menu: taps REC, lets the recording run for about the given time,
    // taps REC again and waits until the share menu is on screen. Fails with what the person sees.
    ::testing::AssertionResult recordAndOpenShareMenu(int recordMs = 1500);
    // The share menu on screen, or null.
    Preshare* shareMenu() const;
    // Taps a row (or button) of the share menu on screen.
    ::testing::AssertionResult tapShareMenu(Preshare::PreshareButtonTag tag);
    // The sharing screen, or null.
    ShareMainView* sharingScreen() const;
    // Whatever this machine's network, the app believes it is online (the servers are local).
    void assumeOnline();

    // Whether a presentation's transition is being drawn over the scene.
    bool transitionRunning() const;
    // Waits until the screens on the way in or out have settled.
    ::testing::AssertionResult waitForTransitions(int timeoutMs = 3000) const;

    // Saves the window as it looks now under build/test-output/NAME-<screen>.png.
    bool saveScreenshot(const QString& name) const;

private:
    std::unique_ptr<platform::ScaledWindow> m_window;
    std::unique_ptr<ChirrixAppDelegate> m_delegate;
    std::unique_ptr<UserJourney> m_user;
    platform::DeviceProfile m_previousProfile;
    bool m_terminated = false;
};

}
