/*
 * Resolves a named setting from the environment (two spellings), then the standard user defaults,
 * then the bundle's Settings.plist map read once at construction. The typed accessors convert what
 * value() finds and use their fallback when nothing is found or it does not convert. One shared
 * instance is created lazily under a mutex, and resetShared drops it so the next shared() reads
 * the file again.
 */
#include "platform/core/Settings.h"
#include "platform/core/Bundle.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"

#include <memory>

namespace platform {

namespace {
std::mutex g_mutex;
std::unique_ptr<Settings> g_shared;
}

Settings& Settings::shared()
{
    // The mutex covers only creating and dropping the instance; value() reads m_file without a
    // lock.
    std::lock_guard lock(g_mutex);
    if (!g_shared)
        g_shared.reset(new Settings());
    return *g_shared;
}

void Settings::resetShared()
{
    std::lock_guard lock(g_mutex);
    g_shared.reset();
}

Settings::Settings()
{
    // With no such resource m_file stays empty, so only the environment and user defaults can
    // answer.
    QString path = Bundle::pathForResource("Settings", "plist");
    if (!path.isEmpty()) {
        auto value = PropertyList::readFile(path);
        if (value)
            m_file = value->toMap();
    }
}

QVariant Settings::value(const QString& name) const
{
    // The setting's own name, as Settings.plist spells it, or the same in upper case; the own name
    // wins when both are set.
    for (const QString& spelling : { name, name.toUpper() }) {
        // For "PromoServerHost" this tries ZOLTO_SETTING_PromoServerHost, then
        // ZOLTO_SETTING_PROMOSERVERHOST; an environment value is always a string.
        const QByteArray envName = "ZOLTO_SETTING_" + spelling.toUtf8();
        if (qEnvironmentVariableIsSet(envName.constData()))
            return qEnvironmentVariable(envName.constData());
    }
    QVariant fromDefaults = UserDefaults::standard().object(name);
    if (fromDefaults.isValid())
        return fromDefaults;
    return m_file.value(name);
}

QString Settings::string(const QString& name, const QString& fallback) const
{
    QVariant v = value(name);
    return v.isValid() ? v.toString() : fallback;
}

bool Settings::boolean(const QString& name, bool fallback) const
{
    QVariant v = value(name);
    if (!v.isValid())
        return fallback;
    // Strings, such as environment values, are true only for "1", "yes" or "true" in any case, so
    // "0" or "on" give false.
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().toLower();
        return s == "1" || s == "yes" || s == "true";
    }
    return v.toBool();
}

qint64 Settings::integer(const QString& name, qint64 fallback) const
{
    QVariant v = value(name);
    bool ok = false;
    // An invalid value or non-numeric text leaves ok false and gives the fallback; the text "42"
    // gives 42.
    qint64 n = v.toLongLong(&ok);
    return ok ? n : fallback;
}

}
