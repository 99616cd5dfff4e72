#pragma once

#include <QString>

// What the promotion server is told about the device: a unique identifier made once per install
// (a random UUID kept in the user defaults; the machine id is never sent), the system version and
// the local time zone. Main thread.

namespace platform {

class DeviceIdentity {
public:
    static QString uniqueIdentifier();
    // e.g. "12" on Debian 12; empty when unknown.
    static QString systemVersion();
    // IANA name, e.g. "Europe/Berlin"; empty when unknown.
    static QString timeZoneName();
    // The zone's offset from GMT without daylight saving, in seconds.
    static int timeZoneStandardOffset();
};

}
