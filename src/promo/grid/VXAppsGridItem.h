#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <optional>

// One advertised app of the grid: built from an item object of the grid answer, pinned when it is
// this app, shown or hidden by its product class, and able to open its store page, gift page or
// the app itself (web addresses, and the bare link of another app whose scheme the settings list as
// installed, are all that reach the desktop). Texts that the answer lacks are null QStrings.
// Main thread.

namespace zolto {

class VXAppsGridItem {
public:
    static constexpr int kThisAppPosition = -100;
    static constexpr int kThisAppClassPosition = -99;

    explicit VXAppsGridItem(const QString& appId);

    // This app's id for the server: the first configured URL scheme beginning "vx", else the first
    // not beginning "fb", else the bundle identifier.
    static QString getAppURLScheme();
    static QString getBundleID();
    static QString getAppVersion();

    QString getLongAppTitle() const;
    bool isFreeApp() const;
    void setGiftIconEnabled(bool enabled);
    // Stores the display-rewritten URL (57 -> 114 on a double-resolution display).
    void setIconURL(const QString& url);
    void setIconImage(const QImage& image);
    bool isThisAppItem() const;
    // The id is, exactly as written, the scheme of an installed app (platform::UrlOpener's rule).
    bool isAppInstalled() const;
    bool openAppStoreUrl() const;
    bool openAppStoreGiftUrl() const;
    bool openAppDeviceUrl() const;
    // -1, 1 or 0 by position.
    int comparePositions(const VXAppsGridItem& other) const;

    // The store id of a store URL: what follows "id=" (any case) up to "&"; nothing without "id=".
    static std::optional<QString> storeIdFromStoreUrl(const QString& storeUrl);

    const QString& appClassId() const { return m_appClassId; }
    const QString& appId() const { return m_appId; }
    const QString& appStoreURL() const { return m_appStoreURL; }
    const QString& appDeviceURL() const { return m_appDeviceURL; }
    const QString& appGridButtonUrl() const { return m_appGridButtonUrl; }
    const QString& iconURL() const { return m_iconURL; }
    const QImage& iconImage() const { return m_iconImage; }
    float price() const { return m_price; }
    int positionInGrid() const { return m_positionInGrid; }
    const QString& title() const { return m_title; }
    const QString& description() const { return m_description; }
    bool giftIconEnabled() const { return m_giftIconEnabled; }
    bool wasAppInstalledOnDevice() const { return m_wasAppInstalledOnDevice; }
    bool isAppHidden() const { return m_isAppHidden; }

    void setAppClassId(const QString& id) { m_appClassId = id; }
    void setAppStoreURL(const QString& url) { m_appStoreURL = url; }
    void setAppGridButtonUrl(const QString& url) { m_appGridButtonUrl = url; }
    void setPrice(float price) { m_price = price; }
    void setPositionInGrid(int position) { m_positionInGrid = position; }
    void setTitle(const QString& title) { m_title = title; }
    void setDescription(const QString& description) { m_description = description; }
    void setWasAppInstalledOnDevice(bool installed) { m_wasAppInstalledOnDevice = installed; }
    void setIsAppHidden(bool hidden) { m_isAppHidden = hidden; }

private:
    QString m_appClassId;
    QString m_appId;
    QString m_appStoreURL;
    QString m_appDeviceURL;
    QString m_appGridButtonUrl;
    QString m_iconURL;
    QImage m_iconImage;
    float m_price = 0;
    int m_positionInGrid = 0;
    QString m_title;
    QString m_description;
    bool m_giftIconEnabled = false;
    bool m_wasAppInstalledOnDevice = false;
    bool m_isAppHidden = false;
};

}
