/*
 * Reports the device's model identifier and maps it through a fixed table to an integer code; a
 * settable override replaces the device's identifier.
 */
#include "voice/UIDeviceHardware.h"

#include "platform/core/Device.h"

namespace zolto {

namespace {
// When set, platform() answers it instead of the device; setting an empty optional restores the
// device's identifier.
std::optional<QString> g_override;

struct Model {
    const char* name;
    int code;
};
constexpr Model kModels[] = {
    { "iPhone1,1", 1 }, { "iPhone1,2", 2 }, { "iPhone2,1", 3 }, { "iPhone3,1", 4 }, { "iPod1,1", 5 },
    { "iPod2,1", 6 }, { "iPod3,1", 7 }, { "iPod4,1", 8 }, { "i386", 9 },
};
}

QString UIDeviceHardware::platform()
{
    if (g_override)
        return *g_override;
    const QString machine = platform::Device::machine();
    // The fallback for an empty identifier matches no table entry, so platformString() gives 0.
    return machine.isEmpty() ? QStringLiteral("f") : machine;
}

int UIDeviceHardware::codeForPlatform(const QString& name)
{
    for (const auto& model : kModels)
        if (name == QLatin1String(model.name))
            return model.code;
    // Any identifier not in the table, compared exactly, gives 0.
    return 0;
}

int UIDeviceHardware::platformString()
{
    return codeForPlatform(platform());
}

void UIDeviceHardware::setPlatformOverride(std::optional<QString> name)
{
    g_override = std::move(name);
}

}
