// zolto: the parrot in its kitchen, as a desktop program.
#include "platform/audio/AudioSession.h"
#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/QtRunLoop.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ScaledWindow.h"
#include "scene/ChirrixAppDelegate.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <memory>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = { -1, -1 };

void onSignal(int)
{
    char c = 1;
    // Only async-signal-safe work here: wake the event loop through the socket pair.
    ssize_t ignored = ::write(g_signalFds[0], &c, 1);
    (void)ignored;
}

void installQuitSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char c;
        ssize_t ignored = ::read(g_signalFds[1], &c, 1);
        (void)ignored;
        // Quit the way closing the window does, so state is saved and files are closed.
        app.closeAllWindows();
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("zolto");

    if (!platform::Device::configure(argc, argv)) {
        std::fprintf(stderr, "zolto: unknown device; use --device phone|phone-retina|tablet\n");
        return 2;
    }
    const bool logging = qEnvironmentVariable("ZOLTO_LOG") == "1";
    platform::Log::setEnabled(logging);

    platform::QtRunLoop runLoop;
    platform::RunLoop::setMain(&runLoop);

    platform::ScaledWindow window(platform::Device::screenSize());
    window.setWindowTitle("Zolto");
    QObject::connect(&window, &platform::ScaledWindow::closed, &app, &QApplication::quit);
    installQuitSignals(app);

    auto delegate = std::make_unique<zolto::ChirrixAppDelegate>();
    delegate->didFinishLaunching(zolto::LaunchOptions::fromArguments(app.arguments()), &window, !logging);

    int status = app.exec();
    delegate->applicationWillTerminate();
    delegate.reset(); // before the run loop goes: the scene cancels its calls on it
    // The sound server's client goes while the application object exists, not from a static.
    platform::AudioSession::resetShared();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::RunLoop::setMain(nullptr);
    return status;
}
