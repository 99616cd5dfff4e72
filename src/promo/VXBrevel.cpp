/*
 * Gates every forwarder on one process-wide started flag: before initWithDelegate the getters
 * answer null, a null image or false, and setDelegate is dropped; after it, calls go to the shared
 * internal instance. resetForTesting clears the flag and destroys that instance, so a later start
 * builds a fresh one.
 */
#include "promo/VXBrevel.h"

#include "promo/VXBrevelInternal.h"

namespace zolto {

namespace {

bool& started()
{
    static bool flag = false;
    return flag;
}

}

void VXBrevel::initWithDelegate(VXBrevelDelegate* delegate, bool debugMode)
{
    VXBrevelInternal::sharedNetwork().startWithDelegate(delegate, debugMode);
    // A second call still reaches the internal start, which then only swaps the delegate.
    started() = true;
}

bool VXBrevel::isStarted() { return started(); }

void VXBrevel::setDelegate(VXBrevelDelegate* delegate)
{
    if (started())
        VXBrevelInternal::sharedNetwork().setDelegate(delegate);
}

platform::Button* VXBrevel::getGridButton()
{
    return started() ? VXBrevelInternal::sharedNetwork().getGridButton() : nullptr;
}

QImage VXBrevel::getGridButtonImage()
{
    return started() ? VXBrevelInternal::getGridButtonImage() : QImage();
}

QImage VXBrevel::getGridButtonImageRetina()
{
    return started() ? VXBrevelInternal::getGridButtonImageRetina() : QImage();
}

bool VXBrevel::showPendingNewsIfAvailable()
{
    return started() && VXBrevelInternal::sharedNetwork().showPendingNewsIfAvailable();
}

bool VXBrevel::showAppsGridViewIfAvailable()
{
    return started() && VXBrevelInternal::sharedNetwork().showAppsGridViewIfAvailable();
}

void VXBrevel::resetForTesting()
{
    started() = false;
    VXBrevelInternal::resetForTesting();
}

}
