/*
 * Resolves resource paths against one root folder. The root is chosen lazily on first use and kept
 * in a global guarded by a mutex, and each lookup builds a path from it and checks the file
 * system.
 */
#include "platform/core/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
QString g_root;
}

QString Bundle::root()
{
    std::lock_guard lock(g_mutex);
    // Chosen only while empty, so setRoot() with an empty string makes the next root() choose
    // again. Without a QCoreApplication the current folder stands in for the executable's.
    if (g_root.isEmpty()) {
        QString env = qEnvironmentVariable("ZOLTO_BUNDLE");
        if (!env.isEmpty())
            g_root = env;
        else if (QCoreApplication::instance())
            g_root = QCoreApplication::applicationDirPath() + "/bundle";
        else
            g_root = QDir::currentPath() + "/bundle";
    }
    return g_root;
}

void Bundle::setRoot(const QString& root)
{
    std::lock_guard lock(g_mutex);
    g_root = root;
}

QString Bundle::path(const QString& relative)
{
    return QDir(root()).filePath(relative);
}

bool Bundle::exists(const QString& relative)
{
    return QFileInfo::exists(path(relative));
}

QString Bundle::pathForResource(const QString& name, const QString& type, const QString& folder)
{
    // For example, name "intro", type "wav" and folder "Sounds" give "Sounds/intro.wav". A folder
    // at that path yields an empty string, because isFile() is required.
    QString file = type.isEmpty() ? name : name + "." + type;
    QString relative = folder.isEmpty() ? file : QDir(folder).filePath(file);
    QString full = path(relative);
    return QFileInfo(full).isFile() ? full : QString();
}

QStringList Bundle::filesInFolder(const QString& relativeFolder, const QString& suffix)
{
    QDir dir(path(relativeFolder));
    if (!dir.exists())
        return {};
    QStringList filters;
    // An empty suffix lists every file; ".png" becomes the pattern "*.png".
    if (!suffix.isEmpty())
        filters << "*" + suffix;
    QStringList names = dir.entryList(filters, QDir::Files, QDir::Name);
    QStringList result;
    result.reserve(names.size());
    for (const QString& n : names)
        result << dir.filePath(n);
    return result;
}

}
