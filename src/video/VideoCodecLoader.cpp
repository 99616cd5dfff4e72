/*
 * Finds and loads the encoding module once per process and hands out the codec object that the
 * module creates. candidatePaths gives the search order. codec walks that order under one mutex
 * and keeps the first module whose entry function returns an object of the expected interface
 * version; for each path it rejects, it records one reason. The codec pointer is kept for the rest
 * of the process, and a separate atomic flag lets isLoaded answer without taking the mutex.
 */
#include "video/VideoCodecLoader.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <atomic>
#include <mutex>

#ifndef ZOLTO_CODEC_MODULE_PATH
#define ZOLTO_CODEC_MODULE_PATH ""
#endif

namespace zolto {

namespace {

std::mutex g_mutex;
VideoCodec* g_codec = nullptr; // guarded by g_mutex; set once, never unloaded
// Stored with release right after g_codec is set, so isLoaded can read it with acquire and never
// waits behind a load in progress.
std::atomic<bool> g_loaded { false };

using Entry = VideoCodec* (*)();

}

QStringList VideoCodecLoader::candidatePaths()
{
    QStringList paths;
    const QString explicitPath = qEnvironmentVariable("ZOLTO_CODEC_MODULE");
    if (!explicitPath.isEmpty())
        return { explicitPath };
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + "/" + kModuleFileName;
    const QString built = QString::fromUtf8(ZOLTO_CODEC_MODULE_PATH);
    // The build's path is skipped when it equals the one beside the executable, so the same file
    // is never tried twice.
    if (!built.isEmpty() && !paths.contains(built))
        paths << built;
    return paths;
}

VideoCodec* VideoCodecLoader::codec(QString* error)
{
    std::lock_guard lock(g_mutex);
    // Later calls return here at once. A failed call leaves g_codec null, so the next call
    // searches all candidates again.
    if (g_codec)
        return g_codec;
    QStringList reasons;
    for (const QString& path : candidatePaths()) {
        if (!QFileInfo(path).isFile()) {
            reasons << QString("%1: no such file").arg(path);
            continue;
        }
        // The module is never unloaded (the codec object lives in it and callers keep the pointer);
        // QLibrary's destructor leaves a loaded module in place, so the object itself need not live on.
        QLibrary library(path);
        auto fail = [&](const QString& text) {
            reasons << QString("%1: %2").arg(path, text);
            // Each rejected module is unloaded before the next candidate is tried, so only the
            // accepted one stays loaded.
            library.unload();
        };
        if (!library.load()) {
            fail(library.errorString());
            continue;
        }
        auto entry = reinterpret_cast<Entry>(library.resolve(VideoCodec::kEntryName));
        if (!entry) {
            fail(QString("no %1 entry").arg(VideoCodec::kEntryName));
            continue;
        }
        VideoCodec* codec = entry();
        if (!codec || codec->interfaceVersion() != VideoCodec::kInterfaceVersion) {
            fail(QString("interface version %1, expected %2")
                     .arg(codec ? codec->interfaceVersion() : -1)
                     .arg(VideoCodec::kInterfaceVersion));
            continue;
        }
        codec->setLogEnabled(platform::Log::isEnabled());
        g_codec = codec;
        g_loaded.store(true, std::memory_order_release);
        return g_codec;
    }
    // Example: two candidates a and b, both absent, give "the video encoder cannot be loaded (a:
    // no such file; b: no such file)"; an empty candidate list gives "nowhere to look".
    const QString text = "the video encoder cannot be loaded (" + (reasons.isEmpty() ? QString("nowhere to look") : reasons.join("; ")) + ")";
    platform::Log::print("%s\n", qPrintable(text));
    if (error)
        *error = text;
    return nullptr;
}

bool VideoCodecLoader::isLoaded()
{
    return g_loaded.load(std::memory_order_acquire);
}

}
