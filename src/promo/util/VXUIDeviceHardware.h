#pragma once

#include <QString>

// The device model code the promotion server expects ("hw.machine"). On this platform it is the
// machine string unless the "DeviceModel" setting names one (tests pretend to be "iPad2,1").
// Class-level; any thread.

namespace zolto {

class VXUIDeviceHardware {
public:
    VXUIDeviceHardware() = delete;

    // The model code; "f" when the system reports an empty one.
    static QString platform();
    // 1..9 for the model codes of the known table, 0 for any other.
    static int platformString();
};

}
