// The desktop photo album: copies under new names into the Videos folder, never over a file, and
// says why when it cannot.
#include "platform/services/FileWriter.h"
#include "platform/services/MailComposer.h"
#include "platform/services/PhotoAlbum.h"
#include "support/TempHome.h"
#include "support/ManualRunLoop.h"
#include "support/UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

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

// Why the video cannot go into the album, where and why in words, from what the system really
// answered: a file in the folder's place, a full disk (every byte written goes to /dev/full, the
// kernel's own "no space left"), a folder no new file can be made in (immutable for root, without
// the write permission for others). Nothing half-copied is left behind.
TEST_F(PhotoAlbumTest, EachCauseIsSaidInWordsWithTheFolder)
{
    const QString video = writeFile(source.filePath("AR_Video.mp4"), QByteArray(200000, 'v'));
    const QString album = videos.filePath("Videos");
    struct stat device;
    const bool fullDevice = ::stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode);
    struct Case {
        const char* name;
        std::function<QString()> arrange; // the folder the message names, or empty to skip
        std::function<QString(const QString&)> expected;
    };
    std::unique_ptr<zolto::test::UnwritableFolder> locked;
    const Case cases[] = {
        { "a file in the folder's place",
            [&] {
                writeFile(album, "x");
                return album;
            },
            [](const QString& where) { return QStringLiteral("The video cannot be saved: %1 is a file, not a folder.").arg(where); } },
        { "a file in the place of a folder above it",
            [&] {
                writeFile(videos.filePath("Media"), "x");
                qputenv("XDG_VIDEOS_DIR", videos.filePath("Media/Videos").toUtf8());
                return videos.filePath("Media");
            },
            [](const QString& where) { return QStringLiteral("The video cannot be saved: %1 is a file, not a folder.").arg(where); } },
        { "a full disk",
            [&] {
                if (!fullDevice)
                    return QString();
                platform::FileWriter::setFaultDevice("/dev/full");
                return album;
            },
            [](const QString& where) { return QStringLiteral("The video cannot be saved: the disk that holds %1 is full.").arg(where); } },
        { "no permission",
            [&] {
                locked = std::make_unique<zolto::test::UnwritableFolder>(album);
                return locked->available() ? album : QString();
            },
            [](const QString& where) {
                return QStringLiteral("The video cannot be saved: you have no permission to write in the folder %1.").arg(where);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString where = c.arrange();
        if (where.isEmpty()) {
            // Said, not failed: a file system without the immutable flag, a system without /dev/full.
            std::printf("note: this machine cannot produce %s\n", c.name);
            continue;
        }
        QString reported = "(no answer)";
        platform::PhotoAlbum::saveVideo(video, [&](const QString& path, const QString& error) {
            EXPECT_TRUE(path.isEmpty());
            reported = error;
        });
        t.loop.runPosted();
        EXPECT_EQ(reported, c.expected(platform::MailComposer::folderForDisplay(where)));
        EXPECT_FALSE(reported.contains("Unknown error"));
        if (QFileInfo(album).isDir())
            EXPECT_EQ(QDir(album).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList()) << "nothing half-copied";
        platform::FileWriter::setFaultDevice({});
        locked.reset();
        QFile::remove(album);
        QDir(album).removeRecursively();
        QFile::remove(videos.filePath("Media"));
        qputenv("XDG_VIDEOS_DIR", album.toUtf8());
    }
    // The album works again once the cause is gone.
    QString error;
    EXPECT_FALSE(platform::PhotoAlbum::copyVideo(video, &error).isEmpty()) << error.toStdString();
}

// What this machine cannot make happen for real is worded the same way from the system's answer: a
// read-only disk (no read-only mount can be made here), a used-up quota, a file too large, and an
// error without words of ours, told in the system's.
TEST(PhotoAlbumCauses, TheSystemsAnswersThatCannotBeProducedHereAreWordedToo)
{
    using platform::FileWriter;
    const QString where = platform::MailComposer::folderForDisplay("/srv/media/Videos");
    struct Case {
        FileWriter::Failure failure;
        QString expected;
    };
    const Case cases[] = {
        { { EROFS, "/srv/media/Videos" }, where + " is on a read-only disk" },
        { { EDQUOT, "/srv/media/Videos" }, "your disk quota for " + where + " is used up" },
        { { EFBIG, "/srv/media/Videos" }, "the video is too large for the disk that holds " + where },
        { { EIO, "/srv/media/Videos" }, where + " cannot be written (Input/output error)" },
        { { EIO, "/srv/media/AR_Video.mp4", true }, platform::MailComposer::folderForDisplay("/srv/media/AR_Video.mp4") + " cannot be read" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileWriter::cause(c.failure, "the video"), c.expected) << c.failure.error;
}
