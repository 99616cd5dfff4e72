/*
 * Records which variants of each product class are installed, then hides the free variant once the
 * paid one is installed.
 */
#include "promo/grid/VXAppsGridAppClass.h"

#include "promo/grid/VXAppsGridItem.h"

namespace zolto {

void VXAppsGridAppClass::setInstallStateForAppItem(const VXAppsGridItem& item)
{
    bool installed = item.isAppInstalled();
    if (item.isFreeApp())
        m_freeAppInstalled = installed;
    else
        m_paidAppInstalled = installed;
    if (item.isThisAppItem())
        m_thisAppClass = true;
}

// A paid variant outside this app's class shows only when installed; within this app's class, when
// either variant is.
bool VXAppsGridAppClass::shouldShowAppInGrid(const VXAppsGridItem& item) const
{
    if (item.isFreeApp())
        return !m_paidAppInstalled;
    if (m_thisAppClass)
        return m_freeAppInstalled || m_paidAppInstalled;
    return m_paidAppInstalled;
}

}
