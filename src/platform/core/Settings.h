#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <mutex>

// Settings the app is configured with (server hosts, scheme, salts, ids): the bundle's
// "Settings.plist", each overridden by a user default of the same name and by the environment
// variable ZOLTO_SETTING_<Name> (the setting's own name, e.g. ZOLTO_SETTING_PromoServerHost) or
// ZOLTO_SETTING_<NAME> (the same in upper case). Thread-safe.

namespace platform {

class Settings {
public:
    static Settings& shared();
    static void resetShared(); // tests: re-read the bundle file

    QVariant value(const QString& name) const;
    QString string(const QString& name, const QString& fallback = {}) const;
    bool boolean(const QString& name, bool fallback = false) const;
    qint64 integer(const QString& name, qint64 fallback = 0) const;

private:
    Settings();
    QVariantMap m_file;
};

}
