// The main() of every test program: the offscreen platform unless told otherwise, a QApplication
// for widget tests, the bundle of the build, then GoogleTest.
#include "platform/audio/AudioSession.h"
#include "platform/core/Bundle.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does may touch the user's real folders.
    QTemporaryDir home;
    if (!qEnvironmentVariableIsSet("ZOLTO_HOME"))
        qputenv("ZOLTO_HOME", home.path().toUtf8());
    zolto::test::setUserFolders(home.path());
#ifdef ZOLTO_BUNDLE_DIR
    platform::Bundle::setRoot(ZOLTO_BUNDLE_DIR);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // The sound output goes while the application object still exists: the shared audio session
    // (a device watch on the sound server) and whatever a test left for deferred deletion (a
    // player, a sink), so nothing of the sound server's client is torn down from static
    // destructors behind the application's back.
    platform::AudioSession::resetShared();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
