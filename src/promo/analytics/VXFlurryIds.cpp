/*
 * Reads the analytics application key from settings, choosing the tablet or phone entry by device
 * idiom.
 */
#include "promo/analytics/VXFlurryIds.h"

#include "platform/core/Device.h"
#include "platform/core/Settings.h"

namespace zolto {

QString VXFlurryIds::getFlurryId()
{
    return platform::Settings::shared().string(platform::Device::isTablet() ? "AnalyticsKeyTablet" : "AnalyticsKeyPhone");
}

}
