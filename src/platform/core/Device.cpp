/*
 * Keeps the chosen device profile in one atomic global, Tablet until set. Idiom, scale, screen
 * size and art folder are derived from it on each call.
 */
#include "platform/core/Device.h"

#include <atomic>
#include <cstring>
#include <sys/utsname.h>

namespace platform {

namespace {
std::atomic<DeviceProfile> g_profile { DeviceProfile::Tablet };
}

DeviceProfile Device::profile() { return g_profile.load(); }
void Device::setProfile(DeviceProfile profile) { g_profile.store(profile); }

bool Device::setProfile(const QString& name)
{
    // An unknown name returns false and leaves the profile unchanged.
    if (name == "phone")
        setProfile(DeviceProfile::Phone);
    else if (name == "phone-retina")
        setProfile(DeviceProfile::PhoneRetina);
    else if (name == "tablet")
        setProfile(DeviceProfile::Tablet);
    else
        return false;
    return true;
}

QString Device::profileName()
{
    switch (profile()) {
    case DeviceProfile::Phone: return "phone";
    case DeviceProfile::PhoneRetina: return "phone-retina";
    case DeviceProfile::Tablet: return "tablet";
    }
    // Reached only for a value outside the enumerators.
    return "tablet";
}

bool Device::isTablet() { return profile() == DeviceProfile::Tablet; }
UserInterfaceIdiom Device::idiom() { return isTablet() ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone; }
bool Device::isRetina() { return profile() == DeviceProfile::PhoneRetina; }
double Device::scale() { return isRetina() ? 2.0 : 1.0; }
// Phone and retina phone share 320x480 points; they differ only in scale.
QSize Device::screenSize() { return isTablet() ? QSize(768, 1024) : QSize(320, 480); }

QString Device::animationsFolder()
{
    switch (profile()) {
    case DeviceProfile::Phone: return "AnimationsZoltoLow/";
    case DeviceProfile::PhoneRetina: return "AnimationsZolto/";
    case DeviceProfile::Tablet: return "AnimationsZoltoIpad/";
    }
    return "AnimationsZoltoIpad/";
}

QString Device::machine()
{
    struct utsname name;
    // If uname() fails, "unknown" is returned.
    if (uname(&name) != 0)
        return "unknown";
    return QString::fromLocal8Bit(name.machine);
}

bool Device::configure(int argc, char** argv)
{
    bool ok = true;
    QString env = qEnvironmentVariable("ZOLTO_DEVICE");
    // setProfile() runs before && so every name is still applied, and the last valid one wins:
    // ZOLTO_DEVICE=phone with --device=tablet gives tablet. One bad name makes the result false. A
    // final "--device" with no value is ignored.
    if (!env.isEmpty())
        ok = setProfile(env) && ok;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc)
            ok = setProfile(QString::fromLocal8Bit(argv[++i])) && ok;
        else if (std::strncmp(argv[i], "--device=", 9) == 0)
            ok = setProfile(QString::fromLocal8Bit(argv[i] + 9)) && ok;
    }
    return ok;
}

}
