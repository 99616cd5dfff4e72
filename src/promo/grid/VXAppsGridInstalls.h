#pragma once

#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

// The set of the maker's apps known to be installed: this app, the apps the server marks installed
// and the apps the device can open by their URL scheme. It only grows, is told to the server with
// every grid request ("ia=" body) and lives in Documents/"GridApps.json" (a property list despite
// the name). The offer bookkeeping dictionaries are kept and written back unchanged.
// Main thread.

namespace zolto {

class VXAppsGrid;
class VXAppsGridItem;

inline constexpr const char* kVXInstalledAppsFileName = "GridApps.json";

class VXAppsGridInstalls {
public:
    // Starts with this app's id, then reads the file.
    VXAppsGridInstalls();
    virtual ~VXAppsGridInstalls() = default;

    static VXAppsGridInstalls& sharedInstalls();
    static bool hasSharedInstalls();
    static void setSharedInstalls(std::shared_ptr<VXAppsGridInstalls> instance);
    static void resetSharedInstalls(); // tests

    static QString dataFilePath();

    void loadInstalledApps();
    bool saveInstalledApps();
    // Insertion order: this app first, then as learned.
    QStringList getInstalledAppsArray() const { return m_installedApps; }

    // After every successful grid answer. May force one more grid request on `grid`.
    void updateInstalledAppsFromDeviceAndWithGridApps(const std::vector<std::shared_ptr<VXAppsGridItem>>& items,
        VXAppsGrid& grid);
    void updateInstalledAppsFromDeviceGrid();

    bool didChange() const { return m_didChange; }

    // Bounds of the file: ids come from the server, so a hostile answer must not grow it without
    // end. Far above the maker's number of apps.
    static constexpr int kMaximumInstalledApps = 1000;
    static constexpr int kMaximumAppIdLength = 256;

private:
    bool add(const QString& id);

    QStringList m_installedApps;
    QSet<QString> m_installedAppsSet; // the same ids, for the membership check
    QVariantMap m_pendingOffers;                // "iap"
    QVariantMap m_lastShownOfferAppIdForPrice; // "loai"
    bool m_didChange = false;
};

}
