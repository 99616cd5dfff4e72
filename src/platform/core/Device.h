#pragma once

#include <QSize>
#include <QString>

// The device the app pretends to be: a phone (320x480 points, low-resolution art), a retina phone
// (320x480 points, art at 2x) or a tablet (768x1024 points). Chosen by --device or ZOLTO_DEVICE;
// the default is the tablet. Main thread.

namespace platform {

enum class DeviceProfile { Phone, PhoneRetina, Tablet };

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

class Device {
public:
    static DeviceProfile profile();
    static void setProfile(DeviceProfile profile);
    // "phone", "phone-retina" or "tablet"; false for anything else.
    static bool setProfile(const QString& name);
    static QString profileName();

    static bool isTablet();
    static UserInterfaceIdiom idiom();
    static bool isRetina();
    static double scale();
    static QSize screenSize(); // points

    // "AnimationsZoltoIpad/", "AnimationsZolto/" or "AnimationsZoltoLow/".
    static QString animationsFolder();

    // The "hw.machine" string, from uname.
    static QString machine();

    // Applies ZOLTO_DEVICE, then a --device NAME or --device=NAME argument. Returns false on an
    // unknown name (the profile is left as it was).
    static bool configure(int argc, char** argv);
};

}
