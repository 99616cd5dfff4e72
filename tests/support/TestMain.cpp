// The main() of every test program: the offscreen platform unless told otherwise, a QApplication
// for widget tests, the bundle of the build, then GoogleTest.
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
    return RUN_ALL_TESTS();
}
