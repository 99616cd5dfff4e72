// The desktop photo album: copies under new names into the Videos folder, never over a file, and
// says why when it cannot.
#include "platform/services/PhotoAlbum.h"
#include "support/TempHome.h"
#include "support/ManualRunLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

class PhotoAlbumTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_VIDEOS_DIR", videos.filePath("Videos").toUtf8()); }
    void TearDown() override { zolto::test::resetUserFolders(); }
    QTemporaryDir source, videos;
    zolto::test::ManualTime t;
};

}

TEST_F(PhotoAlbumTest, EachSaveMakesANewFileAndTheCompletionComesOnALaterTurn)
{
    QString video = writeFile(source.filePath("AR_Video.mp4"), QByteArray(5000, 'v'));
    ASSERT_FALSE(video.isEmpty());
    EXPECT_TRUE(platform::PhotoAlbum::isVideoCompatible(video));
    EXPECT_EQ(platform::PhotoAlbum::videosFolder(), videos.filePath("Videos"));

    QStringList saved;
    for (int i = 0; i < 3; ++i) {
        bool called = false;
        platform::PhotoAlbum::saveVideo(video, [&](const QString& path, const QString& error) {
            called = true;
            EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
            saved << path;
        });
        EXPECT_FALSE(called) << "the completion never runs inside saveVideo";
        t.loop.runPosted();
        EXPECT_TRUE(called);
    }
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved.removeDuplicates(), 0);
    QDir folder(videos.filePath("Videos"));
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 3) << "no partial files are left";
    for (const QString& path : saved) {
        EXPECT_EQ(QFileInfo(path).dir(), folder);
        EXPECT_EQ(QFileInfo(path).suffix(), "mp4");
        EXPECT_EQ(QFileInfo(path).size(), 5000);
    }
}

TEST_F(PhotoAlbumTest, UnusableFilesAndFoldersAreRefusedWithAReason)
{
    QString avi = writeFile(source.filePath("AR_Video.avi"), QByteArray(100, 'a'));
    QString empty = writeFile(source.filePath("empty.mp4"), QByteArray());
    EXPECT_FALSE(platform::PhotoAlbum::isVideoCompatible(avi));
    EXPECT_FALSE(platform::PhotoAlbum::isVideoCompatible(empty));
    EXPECT_FALSE(platform::PhotoAlbum::isVideoCompatible(source.filePath("missing.mp4")));

    QString error;
    EXPECT_TRUE(platform::PhotoAlbum::copyVideo(source.filePath("missing.mp4"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // A file where the folder should be.
    QString blocker = writeFile(videos.filePath("blocker"), "x");
    qputenv("XDG_VIDEOS_DIR", (blocker + "/Videos").toUtf8());
    QString video = writeFile(source.filePath("v.mp4"), QByteArray(10, 'v'));
    QString reported;
    platform::PhotoAlbum::saveVideo(video, [&](const QString& path, const QString& e) {
        EXPECT_TRUE(path.isEmpty());
        reported = e;
    });
    t.loop.runPosted();
    EXPECT_FALSE(reported.isEmpty());
}

TEST_F(PhotoAlbumTest, TheSavedNoticeNamesTheFolderTheFileWentTo)
{
    const QString home = QDir::homePath();
    struct Case {
        QString savedPath;
        QString expected;
    };
    const Case cases[] = {
        { home + "/Videos/AR_Video-1.mp4", "Saved.\n~/Videos" },
        { home + "/Filme/Zolto/AR_Video-1.mp4", "Saved.\n~/Filme/Zolto" },
        { "/srv/media/AR_Video-1.mp4", "Saved.\n/srv/media" },
        { QString(), "Saved." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::PhotoAlbum::savedNotice("Saved.", c.savedPath), c.expected) << c.savedPath.toStdString();

    // A real save: the notice names the album's folder.
    QString video = writeFile(source.filePath("AR_Video.mp4"), QByteArray(100, 'v'));
    QString error;
    const QString saved = platform::PhotoAlbum::copyVideo(video, &error);
    ASSERT_FALSE(saved.isEmpty()) << error.toStdString();
    EXPECT_TRUE(platform::PhotoAlbum::savedNotice("Saved.", saved).endsWith(QDir::cleanPath(videos.filePath("Videos"))));
}
