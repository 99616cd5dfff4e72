/*
 * Keeps the list of installed app ids, with a set alongside for duplicate checks, plus the
 * pending-offer and last-shown-offer maps, all persisted in one property-list file. The
 * constructor adds this app's own id first and then merges in the file. The grid's items feed new
 * ids through updateInstalledAppsFromDeviceAndWithGridApps, which saves only on change and can
 * force a grid refresh.
 */
#include "promo/grid/VXAppsGridInstalls.h"

#include "platform/core/PropertyList.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/util/VXUtils.h"

namespace zolto {

namespace {
const char* const kIdsKey = "ias";
const char* const kPendingOffersKey = "iap";
const char* const kLastShownOfferKey = "loai";
constexpr int kMaximumRequestsForForcedRefresh = 3;

// Created lazily by sharedInstalls; setSharedInstalls and resetSharedInstalls replace or drop it.
std::shared_ptr<VXAppsGridInstalls>& installed()
{
    static std::shared_ptr<VXAppsGridInstalls> instance;
    return instance;
}
}

VXAppsGridInstalls::VXAppsGridInstalls()
{
    // Added before loading, so this app's id is always first; the file's copy of it is then
    // rejected as a duplicate.
    add(VXAppsGridItem::getAppURLScheme());
    loadInstalledApps();
}

VXAppsGridInstalls& VXAppsGridInstalls::sharedInstalls()
{
    auto& instance = installed();
    if (!instance)
        instance = std::make_shared<VXAppsGridInstalls>();
    return *instance;
}

bool VXAppsGridInstalls::hasSharedInstalls()
{
    return installed() != nullptr;
}

void VXAppsGridInstalls::setSharedInstalls(std::shared_ptr<VXAppsGridInstalls> instance)
{
    installed() = std::move(instance);
}

void VXAppsGridInstalls::resetSharedInstalls()
{
    installed().reset();
}

QString VXAppsGridInstalls::dataFilePath()
{
    return VXUtils::documentsPath(kVXInstalledAppsFileName);
}

bool VXAppsGridInstalls::add(const QString& id)
{
    // Rejects empty, overlong and duplicate ids, and any id once the list holds
    // kMaximumInstalledApps, answering false without touching m_didChange.
    if (id.isEmpty() || id.size() > kMaximumAppIdLength || m_installedApps.size() >= kMaximumInstalledApps
        || m_installedAppsSet.contains(id))
        return false;
    m_installedApps.append(id);
    m_installedAppsSet.insert(id);
    m_didChange = true;
    return true;
}

void VXAppsGridInstalls::loadInstalledApps()
{
    auto value = platform::PropertyList::readFile(dataFilePath());
    // A missing file, an unreadable file or a non-dictionary root leaves the constructor's state
    // unchanged.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = value->toMap();
    // Each key is taken only when it has the expected type.
    QVariant ids = map.value(kIdsKey);
    if (ids.typeId() == QMetaType::QVariantList) {
        for (const QVariant& id : ids.toList()) {
            if (id.typeId() == QMetaType::QString)
                add(id.toString());
        }
    }
    QVariant pending = map.value(kPendingOffersKey);
    if (pending.typeId() == QMetaType::QVariantMap)
        m_pendingOffers = pending.toMap();
    QVariant lastShown = map.value(kLastShownOfferKey);
    if (lastShown.typeId() == QMetaType::QVariantMap)
        m_lastShownOfferAppIdForPrice = lastShown.toMap();
}

bool VXAppsGridInstalls::saveInstalledApps()
{
    QVariantMap map {
        { kIdsKey, QVariant(m_installedApps).toList() },
        { kPendingOffersKey, m_pendingOffers },
        { kLastShownOfferKey, m_lastShownOfferAppIdForPrice },
    };
    // Cleared before the write, so it reads false whether or not writeFile succeeds.
    m_didChange = false;
    return platform::PropertyList::writeFile(dataFilePath(), map);
}

void VXAppsGridInstalls::updateInstalledAppsFromDeviceAndWithGridApps(
    const std::vector<std::shared_ptr<VXAppsGridItem>>& items, VXAppsGrid& grid)
{
    // c0 to c1 counts ids the server reported as installed ("ia"); c1 to c2 counts those only the
    // device detects. For example, with c0=5, c1=6, c2=7, the device found one app the server does
    // not know about.
    const auto c0 = m_installedApps.size();
    for (const auto& item : items) {
        if (item->wasAppInstalledOnDevice())
            add(item->appId());
    }
    const auto c1 = m_installedApps.size();
    for (const auto& item : items) {
        if (item->isAppInstalled())
            add(item->appId());
    }
    const auto c2 = m_installedApps.size();
    if (c2 != c1) {
        // The device knows an installed app the server does not: tell it in this launch.
        if (grid.gridRequestsCounterPerSession() <= kMaximumRequestsForForcedRefresh) {
            grid.setForceGridRefreshFlag(true);
            // The force flag set just before this call makes the request go out regardless of the
            // refresh interval checks it otherwise applies.
            grid.updateGridItemsIfNeeded();
        }
        saveInstalledApps();
    } else if (c1 != c0) {
        saveInstalledApps();
    }
}

void VXAppsGridInstalls::updateInstalledAppsFromDeviceGrid()
{
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    // getGridItems loads the cache file first when no groups are in memory, so this works before
    // any answer arrives.
    updateInstalledAppsFromDeviceAndWithGridApps(grid.getGridItems(), grid);
}

}
