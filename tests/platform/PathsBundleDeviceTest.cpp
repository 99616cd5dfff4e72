/*
 * Tests the process-wide platform lookups: folder layout under a temporary home, bundle resource
 * listing, device profiles, and the layered Settings lookup. Bundle's root, the current Device
 * profile and the shared Settings are global state, so each test that changes one restores it
 * before returning. TempHome redirects the home folder for the test's lifetime, which is why Paths
 * and UserDefaults resolve inside it.
 */
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Paths, ZoltoHomeHoldsEveryFolder)
{
    zolto::test::TempHome home;
    QDir root(home.path());
    EXPECT_EQ(platform::Paths::documents(), root.filePath("Documents"));
    EXPECT_EQ(platform::Paths::caches(), root.filePath("Caches"));
    EXPECT_EQ(platform::Paths::temporary(), root.filePath("tmp"));
    EXPECT_TRUE(QFileInfo(root.filePath("Documents")).isDir()); // created on first use
    EXPECT_EQ(platform::Paths::documentsPath("Grid2.json"), root.filePath("Documents/Grid2.json"));
    // UserDefaults' file also lives under the redirected home, so tests never touch a real user's
    // defaults.
    EXPECT_TRUE(platform::UserDefaults::standard().path().startsWith(home.path()));
}

TEST(Bundle, ListsAFoldersFilesSortedByName)
{
    QTemporaryDir dir;
    QString previous = platform::Bundle::root();
    // The previous root is kept so it can be put back at the end for later tests.
    platform::Bundle::setRoot(dir.path());
    QDir(dir.path()).mkpath("AnimationsZoltoLow/zolto_blink/sub");
    // Names are created out of order so the sorted result is really checked: frame_001, frame_002,
    // frame_010 once sorted.
    for (const char* name : { "frame_010.jpg", "frame_002.jpg", "frame_001.jpg", "coords.csv" }) {
        QFile f(dir.filePath(QString("AnimationsZoltoLow/zolto_blink/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList jpgs = platform::Bundle::filesInFolder("AnimationsZoltoLow/zolto_blink", ".jpg");
    ASSERT_EQ(jpgs.size(), 3);
    EXPECT_TRUE(jpgs[0].endsWith("frame_001.jpg"));
    EXPECT_TRUE(jpgs[2].endsWith("frame_010.jpg"));
    // Three jpgs plus coords.csv gives 4, while the sub folder is left out.
    EXPECT_EQ(platform::Bundle::filesInFolder("AnimationsZoltoLow/zolto_blink").size(), 4); // no folders
    EXPECT_TRUE(platform::Bundle::filesInFolder("missing").isEmpty());
    // pathForResource joins name and extension inside the folder and returns an empty string when
    // no such file exists.
    EXPECT_FALSE(platform::Bundle::pathForResource("coords", "csv", "AnimationsZoltoLow/zolto_blink").isEmpty());
    EXPECT_TRUE(platform::Bundle::pathForResource("coordsIpad", "csv", "AnimationsZoltoLow/zolto_blink").isEmpty());
    platform::Bundle::setRoot(previous);
}

TEST(Device, ProfilesGiveSizesFoldersAndIdiom)
{
    struct Case {
        const char* name;
        QSize size;
        const char* folder;
        bool tablet;
        double scale;
    };
    // phone and phone-retina share a 320x480 size but differ in scale and animation folder, so
    // size alone cannot tell them apart.
    const Case cases[] = {
        { "phone", { 320, 480 }, "AnimationsZoltoLow/", false, 1.0 },
        { "phone-retina", { 320, 480 }, "AnimationsZolto/", false, 2.0 },
        { "tablet", { 768, 1024 }, "AnimationsZoltoIpad/", true, 1.0 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::Device::setProfile(QString(c.name)));
        EXPECT_EQ(platform::Device::screenSize(), c.size) << c.name;
        EXPECT_EQ(platform::Device::animationsFolder(), c.folder);
        EXPECT_EQ(platform::Device::isTablet(), c.tablet);
        EXPECT_EQ(platform::Device::scale(), c.scale);
        EXPECT_EQ(platform::Device::profileName(), c.name);
    }
    // An unknown name is refused and keeps the current profile, which is tablet because it was the
    // last case set in the loop.
    EXPECT_FALSE(platform::Device::setProfile(QString("watch")));
    EXPECT_EQ(platform::Device::profileName(), "tablet");
    // configure reads a "--device" option followed by a profile name from an argv-style list.
    char arg0[] = "zolto", arg1[] = "--device", arg2[] = "phone";
    char* argv[] = { arg0, arg1, arg2 };
    EXPECT_TRUE(platform::Device::configure(3, argv));
    EXPECT_EQ(platform::Device::profile(), platform::DeviceProfile::Phone);
    EXPECT_FALSE(platform::Device::machine().isEmpty());
    // Later tests expect the tablet profile, so it is set back here.
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
}

// Each layer of the lookup is added in turn and must win over the one below it.
TEST(Settings, EnvironmentOverridesUserDefaultOverridesBundleFile)
{
    zolto::test::TempHome home;
    QTemporaryDir bundle;
    QString previous = platform::Bundle::root();
    platform::Bundle::setRoot(bundle.path());
    QFile file(bundle.filePath("Settings.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>PrimaryHost</key><string>a.example</string>"
               "<key>Retries</key><integer>3</integer></dict></plist>");
    file.close();
    // Drops any cached shared instance so the bundle file written above is the one read.
    platform::Settings::resetShared();
    auto& settings = platform::Settings::shared();
    EXPECT_EQ(settings.string("PrimaryHost"), "a.example");
    EXPECT_EQ(settings.integer("Retries"), 3);
    EXPECT_EQ(settings.string("Missing", "fallback"), "fallback");
    // A user default for the same key overrides the bundle's value.
    platform::UserDefaults::standard().setString("PrimaryHost", "b.example");
    EXPECT_EQ(settings.string("PrimaryHost"), "b.example");
    // An environment variable named with the key in upper case overrides both file layers.
    qputenv("ZOLTO_SETTING_PRIMARYHOST", "c.example");
    EXPECT_EQ(settings.string("PrimaryHost"), "c.example");
    // The setting's own name works too, and wins over the upper-case form.
    qputenv("ZOLTO_SETTING_PrimaryHost", "d.example");
    EXPECT_EQ(settings.string("PrimaryHost"), "d.example");
    // Removing the upper-case variable leaves the exact-name one in force.
    qunsetenv("ZOLTO_SETTING_PRIMARYHOST");
    EXPECT_EQ(settings.string("PrimaryHost"), "d.example");
    // Environment values are strings, and integer() parses them, giving 5 here.
    qputenv("ZOLTO_SETTING_Retries", "5");
    EXPECT_EQ(settings.integer("Retries"), 5);
    // The variables, the root and the shared instance are all undone so later tests see none of
    // these layers.
    qunsetenv("ZOLTO_SETTING_Retries");
    qunsetenv("ZOLTO_SETTING_PrimaryHost");
    platform::Bundle::setRoot(previous);
    platform::Settings::resetShared();
}
