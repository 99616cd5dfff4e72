/*
 * Saves videos and pictures into the user's XDG folders. Both go through copyInto(), which copies
 * the source under a hidden ".part" name and then renames it to the first free name built from the
 * base name and a timestamp. No existing file is ever replaced. saveImage() first encodes the
 * picture as JPEG in a scratch folder. Each save does its work at once and only posts the answer
 * to the main run loop.
 */
#include "platform/services/PhotoAlbum.h"

#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/services/FileWriter.h"
#include "platform/services/MailComposer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace platform {

namespace {

// Names tried per save: the plain one, then "-2" up to "-1000" before the suffix.
constexpr int kMaxNameAttempts = 1000;

}

QString PhotoAlbum::videosFolder()
{
    // The user-dirs convention lets the environment name the folder; Qt only reads the config file.
    QString fromEnv = qEnvironmentVariable("XDG_VIDEOS_DIR");
    // An empty variable counts as unset; a set one is cleaned, so a trailing slash is dropped.
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!movies.isEmpty())
        return movies;
    return QDir::home().filePath("Videos");
}

bool PhotoAlbum::isVideoCompatible(const QString& path)
{
    QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    // The suffix is compared in lower case, so "Clip.MOV" passes; a missing or empty file never
    // does.
    return info.isFile() && info.size() > 0 && (suffix == "mp4" || suffix == "m4v" || suffix == "mov");
}

QString PhotoAlbum::picturesFolder()
{
    QString fromEnv = qEnvironmentVariable("XDG_PICTURES_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        return pictures;
    return QDir::home().filePath("Pictures");
}

QString PhotoAlbum::savedNotice(const QString& savedText, const QString& savedPath)
{
    if (savedPath.isEmpty())
        return savedText;
    // Only the folder is shown: with the home folder /home/a, "/home/a/Pictures/x.jpg" adds
    // "~/Pictures" on its own line.
    return savedText + QLatin1Char('\n') + MailComposer::folderForDisplay(QFileInfo(savedPath).absolutePath());
}

QString PhotoAlbum::copyVideo(const QString& path, QString* error)
{
    return copyInto(path, videosFolder(), QStringLiteral("video"), error);
}

void PhotoAlbum::saveImage(const QImage& image, Completion completion)
{
    QString error;
    QString saved;
    // The scratch folder and its JPEG are deleted when scratch goes out of scope, after copyInto()
    // has copied the file.
    QTemporaryDir scratch(QDir(Paths::temporary()).filePath("album-XXXXXX"));
    const QString jpeg = QDir(scratch.path()).filePath("Picture.jpg");
    QImageWriter writer(jpeg, "jpg");
    writer.setQuality(90);
    if (image.isNull() || !scratch.isValid() || !writer.write(image))
        error = QStringLiteral("The picture could not be written.");
    else
        saved = copyInto(jpeg, picturesFolder(), QStringLiteral("picture"), &error);
    // Posted even on failure, so the completion always runs after saveImage() returned.
    RunLoop::main().post([completion = std::move(completion), saved, error] {
        if (completion)
            completion(saved, error);
    });
}

QString PhotoAlbum::copyInto(const QString& path, const QString& folderPath, const QString& thing, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    // Where and why, worded as the mail's failures are.
    auto failWith = [&](const FileWriter::Failure& failure) {
        // With thing "video" this reads "The video cannot be saved: " and then FileWriter's cause,
        // naming the thing as "the video".
        return fail(QStringLiteral("The %1 cannot be saved: %2.").arg(thing, FileWriter::cause(failure, QStringLiteral("the ") + thing)));
    };
    QFileInfo source(path);
    if (!source.isFile())
        return fail(QStringLiteral("The file to save does not exist."));
    if (const FileWriter::Failure failure = FileWriter::makeFolder(folderPath))
        return failWith(failure);
    QDir folder(folderPath);

    // Copy under a temporary name first, so a full disk never leaves a file that looks finished.
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    // For "clip.mp4" the first name is "clip-", the yyyyMMdd-HHmmss stamp and ".mp4"; the partial
    // copy has the same name with a leading dot and ".part" added.
    const QString base = source.completeBaseName() + '-' + stamp;
    const QString suffix = source.suffix().isEmpty() ? QString() : '.' + source.suffix();
    const QString partial = folder.filePath('.' + base + suffix + ".part");
    QFile::remove(partial);
    if (const FileWriter::Failure failure = FileWriter::copyFile(path, partial))
        return failWith(failure);
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        QString name = attempt == 1 ? base + suffix : QStringLiteral("%1-%2%3").arg(base).arg(attempt).arg(suffix);
        QString target = folder.filePath(name);
        // A quick skip of taken names; the no-replace rename below still refuses a name taken
        // between the check and the rename.
        if (QFileInfo::exists(target))
            continue;
        // A name taken meanwhile is never overwritten.
        const int renamed = ::renameat2(AT_FDCWD, QFile::encodeName(partial).constData(), AT_FDCWD,
            QFile::encodeName(target).constData(), RENAME_NOREPLACE);
        if (renamed == 0)
            return target;
        // Another file took the name meanwhile: try the next number.
        if (errno == EEXIST)
            continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without that rename: Qt's refuses an existing target too.
            if (QFile::rename(partial, target))
                return target;
            continue;
        }
        // errno is kept before QFile::remove can change it, and the partial copy is dropped so no
        // unfinished file stays.
        const int why = errno;
        QFile::remove(partial);
        return failWith({ why, folder.path() });
    }
    // Every name was taken: the partial copy goes, and the folder is named for the person.
    QFile::remove(partial);
    return fail(QStringLiteral("No free file name in %1.").arg(MailComposer::folderForDisplay(folder.path())));
}

void PhotoAlbum::saveVideo(const QString& path, Completion completion)
{
    QString error;
    QString saved = copyVideo(path, &error);
    // As in saveImage(), the copy runs now and only the answer waits for the run loop.
    RunLoop::main().post([completion = std::move(completion), saved, error] {
        if (completion)
            completion(saved, error);
    });
}

}
