/*
 * Parses the ZOLTO_AUDIO setting into a Config and keeps one process-wide copy behind a mutex.
 * current() parses the environment only on its first call; on a bad value it warns and falls back
 * to the device default. setConfig and configure replace the copy and reset the shared file
 * device. The availability checks read the current kind: the file backend answers from its config,
 * the device backend from Qt's default devices.
 */
#include "platform/audio/AudioBackend.h"

#include "platform/audio/FileAudioDevice.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex; // guards g_config and g_loaded
AudioBackend::Config g_config;
bool g_loaded = false;

}

std::optional<AudioBackend::Config> AudioBackend::parse(const QString& setting, QString* error)
{
    auto fail = [&](const QString& text) -> std::optional<Config> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    Config config;
    const QString trimmed = setting.trimmed();
    // Empty or "device" gives the default Config, which is the device backend.
    if (trimmed.isEmpty() || trimmed == QLatin1String("device"))
        return config;
    if (trimmed != QLatin1String("file") && !trimmed.startsWith(QLatin1String("file:")))
        return fail(QStringLiteral("unknown audio backend \"%1\"").arg(setting));
    config.kind = Kind::File;
    // Drops the "file:" prefix; a bare "file" gives an empty string and so no options. For
    // example, "file:in=a.wav,pace=untimed" sets inPath to "a.wav" and pace to Untimed.
    const QString options = trimmed.mid(5);
    for (const QString& option : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int eq = option.indexOf(QLatin1Char('='));
        // Only the key is trimmed; the value keeps its spaces, so "pace= untimed" is rejected.
        const QString key = (eq < 0 ? option : option.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : option.mid(eq + 1);
        if (key == QLatin1String("in"))
            config.inPath = value;
        else if (key == QLatin1String("out"))
            config.outPath = value;
        else if (key == QLatin1String("pace") && value == QLatin1String("realtime"))
            config.pace = Pace::Realtime;
        else if (key == QLatin1String("pace") && value == QLatin1String("untimed"))
            config.pace = Pace::Untimed;
        else if (key == QLatin1String("pace") && value == QLatin1String("clock"))
            config.pace = Pace::Clock;
        else if (key == QLatin1String("noinput") && eq < 0)
            config.noInput = true;
        else if (key == QLatin1String("failstart") && (value == QLatin1String("input") || value == QLatin1String("both")))
            config.failInputStart = true, config.failOutputStart = value == QLatin1String("both");
        else if (key == QLatin1String("failstart") && value == QLatin1String("output"))
            config.failOutputStart = true;
        else
            return fail(QStringLiteral("bad audio backend option \"%1\"").arg(option));
    }
    return config;
}

AudioBackend::Config AudioBackend::current()
{
    std::lock_guard lock(g_mutex);
    // Set before parsing, so a bad value is warned about once and not parsed again on later calls.
    if (!g_loaded) {
        g_loaded = true;
        QString error;
        if (auto parsed = parse(qEnvironmentVariable("ZOLTO_AUDIO"), &error))
            g_config = *parsed;
        else
            qWarning("ZOLTO_AUDIO: %s; using the sound device", qPrintable(error));
    }
    return g_config;
}

void AudioBackend::setConfig(const Config& config)
{
    {
        std::lock_guard lock(g_mutex);
        g_config = config;
        g_loaded = true;
    }
    // Called after the lock is released, so the file device's reset does not run under g_mutex.
    FileAudioDevice::shared().reset(config);
}

bool AudioBackend::configure(const QString& setting, QString* error)
{
    auto parsed = parse(setting, error);
    // On a parse error the current configuration is left as it was.
    if (!parsed)
        return false;
    setConfig(*parsed);
    return true;
}

bool AudioBackend::inputAvailable()
{
    const Config config = current();
    // The file backend always has an output, and has an input unless noinput was given.
    if (config.kind == Kind::File)
        return !config.noInput;
    return !QMediaDevices::defaultAudioInput().isNull();
}

bool AudioBackend::outputAvailable()
{
    if (current().kind == Kind::File)
        return true;
    return !QMediaDevices::defaultAudioOutput().isNull();
}

}
