/*
 * Builds the whole app for one screen-driven test and tears it down again. The constructor points
 * both promotion hosts at the local fake server, sets the device profile and a real-time file
 * audio backend. launch() creates a scaled window and the app delegate, then puts a UserJourney on
 * that window. The record-and-share helpers act only through the user's taps and what is visible.
 * The destructor undoes everything in reverse: it waits for HTTP requests, terminates the app,
 * frees the objects and restores the audio, the profile and the settings. The screen list helpers
 * give the parameter sets and their test names.
 */
#include "journeys/AppJourney.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/ScaledWindow.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/ChirrixViewController.h"
#include "scene/ReachabilityObserver.h"
#include "scene/RecordButton.h"
#include "scene/ShareMenuHost.h"
#include "timeline/AnimRecording.h"

#include <QCoreApplication>
#include <algorithm>

namespace zolto::test {

std::string JourneyScreen::name() const
{
    // Any profile that is neither Tablet nor PhoneRetina is named "phone".
    std::string s = tablet() ? "tablet" : profile == platform::DeviceProfile::PhoneRetina ? "phone-retina" : "phone";
    // The thresholds sit between the scales used, so 0.5 gives "-half", 1.0 "-native" and 2.0
    // "-double". For example, Tablet at 2.0 becomes "tablet-double".
    if (scale < 0.75)
        s += "-half";
    else if (scale > 1.5)
        s += "-double";
    else
        s += "-native";
    return s;
}

std::vector<JourneyScreen> allJourneyScreens()
{
    std::vector<JourneyScreen> screens;
    // Two profiles at three scales give six screens.
    for (auto profile : { platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet })
        for (double scale : { 0.5, 1.0, 2.0 })
            screens.push_back({ profile, scale });
    return screens;
}

std::vector<JourneyScreen> everyJourneyScreen()
{
    std::vector<JourneyScreen> screens = allJourneyScreens();
    // Adds the three phone-retina screens, nine in all.
    for (double scale : { 0.5, 1.0, 2.0 })
        screens.push_back({ platform::DeviceProfile::PhoneRetina, scale });
    return screens;
}

std::string journeyScreenTestName(const ::testing::TestParamInfo<JourneyScreen>& info)
{
    std::string name = info.param.name();
    // Test names need identifier characters, so "phone-retina-half" becomes "phone_retina_half".
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

AppJourney::AppJourney(JourneyScreen s)
    : screen(s)
    , m_previousProfile(platform::Device::profile())
{
    env.setHosts(server.host(), server.host());
    platform::Device::setProfile(screen.profile);
    platform::AudioBackend::configure("file:pace=realtime");
    // Reset so that the session picks up the backend configured just above.
    platform::AudioSession::resetShared();
}

AppJourney::~AppJourney()
{
    // Requests still in flight are answered while the server is still there (it stops before the
    // environment waits for them).
    spinUntil([] { return VXAsyncHttpRequest::registeredCount() == 0; }, 5000);
    // Terminates the app only if it was launched, and only once.
    if (m_delegate && !m_terminated)
        m_delegate->applicationWillTerminate();
    // The user acts on the window and the delegate runs in it, so the user goes first and the
    // window last.
    m_user.reset();
    m_delegate.reset();
    m_window.reset();
    platform::AlertView::setDefaultHost(nullptr);
    QCoreApplication::processEvents();
    // Runs the deferred deletions queued during teardown, while the untimed audio and the original
    // profile are not yet restored.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::AudioBackend::configure("file:pace=untimed");
    platform::AudioSession::resetShared();
    platform::Device::setProfile(m_previousProfile);
    platform::Settings::resetShared();
}

void AppJourney::setSetting(const char* name, const QString& value)
{
    env.set(name, value);
    // The shared settings are reset, so the next read sees the new value, even after the launch.
    platform::Settings::resetShared();
}

::testing::AssertionResult AppJourney::setAudio(const QString& spec)
{
    // An unrecognised spec fails the assertion and leaves the session untouched.
    if (!platform::AudioBackend::configure(spec))
        return ::testing::AssertionFailure() << "audio backend " << spec.toStdString() << " refused";
    platform::AudioSession::resetShared();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppJourney::launch()
{
    return launch(LaunchOptions {});
}

::testing::AssertionResult AppJourney::launch(const LaunchOptions& options)
{
    // Reset so that settings arranged before the launch are read fresh.
    platform::Settings::resetShared();
    m_window = std::make_unique<platform::ScaledWindow>(platform::Device::screenSize());
    m_delegate = std::make_unique<ChirrixAppDelegate>();
    if (!m_delegate->didFinishLaunching(options, m_window.get()))
        return ::testing::AssertionFailure() << "the launch failed";
    // A delegate that reports success but has no main view controller also fails the launch.
    if (!scene())
        return ::testing::AssertionFailure() << "no scene after the launch";
    m_user = std::make_unique<UserJourney>(*m_window);
    // The launch's result is the result of showing the window at the screen's scale.
    return m_user->showAt(screen.scale);
}

ChirrixViewController* AppJourney::scene() const
{
    return m_delegate ? m_delegate->getMainViewController() : nullptr;
}

::testing::AssertionResult AppJourney::recordAndOpenShareMenu(int recordMs)
{
    ChirrixViewController* s = scene();
    if (!s)
        return ::testing::AssertionFailure() << "not launched";
    auto started = m_user->tap(s->recordVideoButton());
    if (!started)
        return started << " (REC before recording)";
    // Waits up to 3 s for the tap to start a recording, then up to 5 s below for the share menu.
    if (!m_user->waitUntil([&] { return AnimRecording::sharedRecording().isRecording(); }, 3000))
        return ::testing::AssertionFailure() << "REC did not start a recording";
    m_user->wait(recordMs);
    auto stopped = m_user->tap(s->recordVideoButton());
    if (!stopped)
        return stopped << " (REC while recording)";
    if (!m_user->waitUntil([&] { return shareMenu() != nullptr; }, 5000))
        return ::testing::AssertionFailure() << "no share menu after the recording; shown: " << m_user->visibleTexts().join(" | ").toStdString();
    return ::testing::AssertionSuccess();
}

Preshare* AppJourney::shareMenu() const
{
    ChirrixViewController* s = scene();
    if (!s)
        return nullptr;
    Preshare* menu = s->shareMenuHost().preshare();
    // A menu that exists but cannot be seen counts as absent.
    return menu && m_user->canSee(menu) ? menu : nullptr;
}

::testing::AssertionResult AppJourney::tapShareMenu(Preshare::PreshareButtonTag tag)
{
    Preshare* menu = shareMenu();
    if (!menu)
        return ::testing::AssertionFailure() << "no share menu on screen; shown: " << m_user->visibleTexts().join(" | ").toStdString();
    return m_user->tap(menu->button(tag)) << " (the menu's button of tag " << int(tag) << ")";
}

ShareMainView* AppJourney::sharingScreen() const
{
    return scene() ? scene()->shareMenuHost().shareMainView() : nullptr;
}

void AppJourney::assumeOnline()
{
    // Dereferences the delegate, so it needs launch() first.
    m_delegate->reachObserver()->internetReach()->setStatusOverride(platform::Reachability::NetworkStatus::ReachableViaWiFi);
}

bool AppJourney::transitionRunning() const
{
    return scene() && platform::ModalPresenter::isTransitionRunning(scene()->view());
}

::testing::AssertionResult AppJourney::waitForTransitions(int timeoutMs) const
{
    // Before a launch there is no user, and the wait fails.
    if (m_user && m_user->waitUntil([&] { return !transitionRunning(); }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a transition is still running";
}

bool AppJourney::saveScreenshot(const QString& name) const
{
    // The screen's name is appended, so "menu" on a native phone is saved as "menu-phone-native".
    return m_user && m_user->saveScreenshot(name + "-" + QString::fromStdString(screen.name()));
}

}
