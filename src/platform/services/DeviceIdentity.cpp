/*
 * Static helpers that read the device's identity from the user defaults and from the system's
 * version and time-zone information; only uniqueIdentifier() writes, storing its identifier on the
 * first call.
 */
#include "platform/services/DeviceIdentity.h"

#include "platform/core/UserDefaults.h"

#include <QDateTime>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>

namespace platform {

namespace {
const char* const kDeviceIdentifierKey = "ZoltoDeviceIdentifier";
}

QString DeviceIdentity::uniqueIdentifier()
{
    UserDefaults& defaults = UserDefaults::standard();
    QString id = defaults.stringForKey(kDeviceIdentifierKey);
    // A new identifier is an uppercase UUID without braces, written out through synchronize() at
    // once and not left for a later save.
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults.setString(kDeviceIdentifierKey, id);
        defaults.synchronize();
    }
    return id;
}

QString DeviceIdentity::systemVersion()
{
    // Qt answers "unknown" when it cannot tell; that becomes an empty string.
    return QSysInfo::productVersion() == "unknown" ? QString() : QSysInfo::productVersion();
}

QString DeviceIdentity::timeZoneName()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

int DeviceIdentity::timeZoneStandardOffset()
{
    // The standard offset at the current moment, e.g. 3600 for a zone one hour ahead of GMT.
    return QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTimeUtc());
}

}
