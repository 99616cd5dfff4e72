// A damaged home folder: every file the launch reads is a named pipe, a link to /dev/zero or far
// too large. The app starts at once with its defaults (a hang would stop this test), reads nothing
// without end, and leaves the odd files as they were.
#include "SceneFixture.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/AnalyticsFileSink.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridInstalls.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "scene/ChirrixAppDelegate.h"
#include "support/ManualRunLoop.h"
#include "support/PropertyListFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zolto;

namespace {

enum class Odd { Pipe, DeviceLink, Huge };

void plant(const QString& path, Odd odd)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    switch (odd) {
    case Odd::Pipe:
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
        break;
    case Odd::DeviceLink:
        ASSERT_TRUE(QFile::link("/dev/zero", path));
        break;
    case Odd::Huge: {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 * 1024 * 1024)); // sparse
        break;
    }
    }
}

// The process-wide objects a launch sets up, as a fresh process has them.
void resetForLaunch()
{
    platform::AudioBackend::configure("file:pace=untimed");
    platform::AudioSession::resetShared();
    platform::Settings::resetShared();
    VXHttpProxyHelper::resetForTesting();
    VXAppsGrid::resetSharedAppsGrid();
    VXAppsGridInstalls::resetSharedInstalls();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

TEST(HostileLaunch, SettingsAndSharingSessionNestedTooDeepStartTheAppWithoutThem)
{
    // Lists nested far past what the list library's recursion survives: the app used to spend
    // seconds at full speed and then crash at every start. Now it starts at once without them, as
    // with any other damaged file of the same kind.
    const struct {
        const char* name;
        QByteArray list;
    } cases[] = {
        { "binary", zolto::test::nestedBinaryPropertyList(100000) },
        { "XML", zolto::test::nestedXmlPropertyList(250000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zolto::test::TempHome home;
        zolto::test::ManualTime time;
        zolto::test::FixtureBundle bundle;
        resetForLaunch();
        platform::UserDefaults::resetStandard();
        const QString settings = platform::UserDefaults::standard().path();
        const QString session = platform::Paths::documentsPath(SharingSessionData::kFileName);
        platform::UserDefaults::resetStandard();
        writeFile(settings, c.list);
        writeFile(session, c.list);

        QElapsedTimer timer;
        timer.start();
        {
            auto delegate = std::make_unique<ChirrixAppDelegate>();
            delegate->didFinishLaunching({}, nullptr);
            ASSERT_NE(delegate->sharingSessionData(), nullptr);
            EXPECT_EQ(delegate->sharingSessionData()->shareType(), ShareType::None);
            EXPECT_NE(delegate->getMainViewController(), nullptr);
            delegate->applicationWillTerminate();
        }
        // The files are refused in one pass each; the launch as a whole takes well under this.
        EXPECT_LT(timer.elapsed(), 5000);
        // As any damaged settings file: kept whole beside a fresh one. The sharing session, as any
        // damaged one, is written afresh when the app quits.
        EXPECT_EQ(readFile(settings + ".corrupt"), c.list);
        EXPECT_TRUE(platform::PropertyList::readFile(settings).has_value());
        EXPECT_NE(SharingSessionData::loadFromFile(session), nullptr);
        VXAppsGrid::resetSharedAppsGrid();
        VXAppsGridInstalls::resetSharedInstalls();
        platform::UserDefaults::resetStandard();
        platform::AudioSession::resetShared();
    }
}

TEST(HostileLaunch, OddFilesEverywhereStartTheAppAtOnce)
{
    for (Odd odd : { Odd::Pipe, Odd::DeviceLink, Odd::Huge }) {
        SCOPED_TRACE(int(odd));
        zolto::test::TempHome home;
        zolto::test::ManualTime time;
        zolto::test::FixtureBundle bundle;
        resetForLaunch();

        const QStringList files = {
            platform::UserDefaults::standard().path(),
            platform::Paths::documentsPath(SharingSessionData::kFileName),
            platform::Paths::documentsPath(ChirrixAppDelegate::kDisplayResolutionFileName),
            platform::Paths::documentsPath(kVXProxyStateFileName),
            platform::Paths::documentsPath(kVXGridCacheFileName),
            platform::Paths::documentsPath(kVXInstalledAppsFileName),
            QDir(platform::Paths::caches()).filePath(platform::AnalyticsClient::kDefaultFileName),
        };
        platform::UserDefaults::resetStandard();
        for (const QString& path : files)
            plant(path, odd);
        platform::AnalyticsClient::shared().setSink(
            std::make_shared<platform::AnalyticsFileSink>(files.back()));

        {
            auto delegate = std::make_unique<ChirrixAppDelegate>();
            delegate->didFinishLaunching({}, nullptr);
            ASSERT_NE(delegate->sharingSessionData(), nullptr);
            EXPECT_EQ(delegate->sharingSessionData()->shareType(), ShareType::None);
            EXPECT_NE(delegate->getMainViewController(), nullptr);
            EXPECT_TRUE(VXAppsGrid::sharedAppsGrid().getGridItems().empty());
            delegate->applicationWillTerminate();
        }
        platform::AnalyticsClient::shared().setSink(nullptr);
        // The settings are the user's: a pipe there is left as it is. Nothing is ever written
        // through a link onto the device.
        struct stat st {};
        if (odd == Odd::Pipe) {
            ASSERT_EQ(::lstat(QFile::encodeName(files.front()).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        ASSERT_EQ(::stat("/dev/zero", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_TRUE(QDir("/dev").entryList({ "zero.*" }, QDir::AllEntries | QDir::System).isEmpty());
        VXAppsGrid::resetSharedAppsGrid();
        VXAppsGridInstalls::resetSharedInstalls();
        platform::UserDefaults::resetStandard();
        platform::AudioSession::resetShared();
    }
}
