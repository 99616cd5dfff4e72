/*
 * Sets up the process for fuzz targets: initialize creates a Qt application object and a temporary
 * home folder, points ZOLTO_HOME at it and turns logging off. The scratch writers then put fuzz
 * input into files under that home. initialize must run before writeScratch, which reads g_home
 * without a null check.
 */
#include "FuzzSupport.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zolto::fuzz {

namespace {
QTemporaryDir* g_home = nullptr;
}

void initialize()
{
    // A non-null g_home marks the setup as done, so repeat calls return at once.
    if (g_home)
        return;
    // These are static because QCoreApplication keeps references to argc and argv for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QCoreApplication(argc, argv); // lives for the process
    g_home = new QTemporaryDir();
    qputenv("ZOLTO_HOME", g_home->path().toUtf8());
    platform::Log::setEnabled(false);
}

QString writeScratch(const QString& name, const std::uint8_t* data, std::size_t size)
{
    const QString path = QDir(g_home->path()).filePath(name);
    writeScratchAt(path, data, size);
    return path;
}

void writeScratchAt(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // If the file cannot be opened, nothing is written and the caller is not told.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
}

}
