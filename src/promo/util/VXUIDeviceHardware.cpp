/*
 * Reports the device model code, preferring the settings override, then the system's machine
 * string, and maps that code to its position in a fixed list.
 */
#include "promo/util/VXUIDeviceHardware.h"

#include "platform/core/Device.h"
#include "platform/core/Settings.h"

namespace zolto {

namespace {
const char* const kDeviceModelSetting = "DeviceModel";
}

QString VXUIDeviceHardware::platform()
{
    QString model = platform::Settings::shared().string(kDeviceModelSetting);
    if (model.isEmpty())
        model = platform::Device::machine();
    return model.isEmpty() ? QStringLiteral("f") : model;
}

int VXUIDeviceHardware::platformString()
{
    static const char* const kModels[] = { "iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPod1,1", "iPod2,1",
        "iPod3,1", "iPod4,1", "i386" };
    QString model = platform();
    // Linear search whose result is the position plus one: "iPod1,1", the fifth entry, gives 5,
    // and an unlisted code gives 0.
    for (int i = 0; i < 9; ++i) {
        if (model == QLatin1String(kModels[i]))
            return i + 1;
    }
    return 0;
}

}
