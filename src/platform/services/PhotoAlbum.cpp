#include "platform/services/PhotoAlbum.h"

#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/services/MailComposer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QStandardPaths>

namespace platform {

namespace {

constexpr int kMaxNameAttempts = 1000;

}

QString PhotoAlbum::videosFolder()
{
    // The user-dirs convention lets the environment name the folder; Qt only reads the config file.
    QString fromEnv = qEnvironmentVariable("XDG_VIDEOS_DIR");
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
    return savedText + QLatin1Char('\n') + MailComposer::folderForDisplay(QFileInfo(savedPath).absolutePath());
}

QString PhotoAlbum::copyVideo(const QString& path, QString* error)
{
    return copyInto(path, videosFolder(), error);
}

void PhotoAlbum::saveImage(const QImage& image, Completion completion)
{
    QString error;
    QString saved;
    QTemporaryDir scratch(QDir(Paths::temporary()).filePath("album-XXXXXX"));
    const QString jpeg = QDir(scratch.path()).filePath("Picture.jpg");
    QImageWriter writer(jpeg, "jpg");
    writer.setQuality(90);
    if (image.isNull() || !scratch.isValid() || !writer.write(image))
        error = QStringLiteral("The picture could not be written.");
    else
        saved = copyInto(jpeg, picturesFolder(), &error);
    RunLoop::main().post([completion = std::move(completion), saved, error] {
        if (completion)
            completion(saved, error);
    });
}

QString PhotoAlbum::copyInto(const QString& path, const QString& folderPath, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    QFileInfo source(path);
    if (!source.isFile())
        return fail(QStringLiteral("The file to save does not exist."));
    QDir folder(folderPath);
    if (!folder.mkpath("."))
        return fail(QStringLiteral("The folder %1 cannot be created.").arg(folder.path()));

    // Copy under a temporary name first, so a full disk never leaves a file that looks finished.
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    const QString base = source.completeBaseName() + '-' + stamp;
    const QString suffix = source.suffix().isEmpty() ? QString() : '.' + source.suffix();
    const QString partial = folder.filePath('.' + base + suffix + ".part");
    QFile::remove(partial);
    if (!QFile::copy(path, partial)) {
        QFile::remove(partial);
        return fail(QStringLiteral("The file could not be copied to %1.").arg(folder.path()));
    }
    if (QFileInfo(partial).size() != source.size()) {
        QFile::remove(partial);
        return fail(QStringLiteral("The file could not be copied completely to %1.").arg(folder.path()));
    }
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        QString name = attempt == 1 ? base + suffix : QStringLiteral("%1-%2%3").arg(base).arg(attempt).arg(suffix);
        QString target = folder.filePath(name);
        if (QFileInfo::exists(target))
            continue;
        // rename() refuses an existing target, so a name taken meanwhile is never overwritten.
        if (QFile::rename(partial, target))
            return target;
    }
    QFile::remove(partial);
    return fail(QStringLiteral("No free file name in %1.").arg(folder.path()));
}

void PhotoAlbum::saveVideo(const QString& path, Completion completion)
{
    QString error;
    QString saved = copyVideo(path, &error);
    RunLoop::main().post([completion = std::move(completion), saved, error] {
        if (completion)
            completion(saved, error);
    });
}

}
