/*
 * Works out the app's four folders once into process-wide strings guarded by one mutex. They all
 * go under ZOLTO_HOME when it is set, or else into the platform's standard data, cache, config and
 * temp locations. Each getter resolves them if needed, creates its folder and returns the path;
 * reset clears them so the next call resolves again.
 */
#include "platform/core/Paths.h"

#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
QString g_documents, g_caches, g_temporary, g_config;

void resolveLocked()
{
    // An empty documents path means not yet resolved; all four are set together.
    if (!g_documents.isEmpty())
        return;
    QString home = qEnvironmentVariable("ZOLTO_HOME");
    if (!home.isEmpty()) {
        QDir root(home);
        g_documents = root.filePath("Documents");
        g_caches = root.filePath("Caches");
        g_temporary = root.filePath("tmp");
        g_config = root.filePath("Config");
    } else {
        QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zolto";
        g_documents = data + "/Documents";
        g_caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/zolto";
        // Per-user folder under the shared temp dir, with "user" when USER is unset.
        g_temporary = QDir::tempPath() + "/zolto-" + qEnvironmentVariable("USER", "user");
        g_config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/zolto";
    }
}

QString ensure(QString path)
{
    // Runs on every call, so a folder deleted since is made again; mkpath's result is not checked.
    QDir().mkpath(path);
    return path;
}
}

QString Paths::documents()
{
    std::lock_guard lock(g_mutex);
    resolveLocked();
    return ensure(g_documents);
}

QString Paths::caches()
{
    std::lock_guard lock(g_mutex);
    resolveLocked();
    return ensure(g_caches);
}

QString Paths::temporary()
{
    std::lock_guard lock(g_mutex);
    resolveLocked();
    return ensure(g_temporary);
}

QString Paths::config()
{
    std::lock_guard lock(g_mutex);
    resolveLocked();
    return ensure(g_config);
}

QString Paths::documentsPath(const QString& name)
{
    return QDir(documents()).filePath(name);
}

QString Paths::cachesPath(const QString& name)
{
    return QDir(caches()).filePath(name);
}

void Paths::reset()
{
    std::lock_guard lock(g_mutex);
    g_documents.clear();
    g_caches.clear();
    g_temporary.clear();
    g_config.clear();
}

}
