#include "scene/LaunchServices.h"

#include "platform/core/Device.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace zolto {

QString LaunchGrid::getDisplayResolutionStr()
{
    if (platform::Device::isTablet())
        return QStringLiteral("1024");
    return platform::Device::isRetina() ? QStringLiteral("960") : QStringLiteral("480");
}

void GridWithoutData::startUpGridLoadSequence()
{
    // Like a completion, the news arrives after the launch step that asked for it.
    platform::RunLoop::main().post([] {
        platform::NotificationCenter::defaultCenter().post(kGridHasBeenLoadedNotification);
    });
}

}
