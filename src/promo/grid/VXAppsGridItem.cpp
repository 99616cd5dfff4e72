/*
 * Implements the grid item. This app's identity comes from the platform settings (URL schemes,
 * bundle identifier and version), read afresh on each call, while each item's texts, price, icon
 * and position are set by whoever builds it. The open methods check the item against this app's
 * scheme and the platform's installed-scheme rule before handing an address to the proxy helper or
 * the URL opener. The gift address is built from the grid's shared gift template and the store id
 * parsed out of the item's store URL.
 */
#include "promo/grid/VXAppsGridItem.h"

#include "platform/core/Settings.h"
#include "platform/services/UrlOpener.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/util/VXURLUtils.h"
#include "promo/util/VXUtils.h"

#include <QStringList>
#include <QUrl>
#include <cmath>

namespace zolto {

namespace {
const char* const kURLSchemesSetting = "CFBundleURLSchemes";
const char* const kBundleIdentifierSetting = "CFBundleIdentifier";
const char* const kBundleVersionSetting = "CFBundleVersion";

// Accepts the setting either as a list or as one comma-separated string: "vxzolto, fb123" gives
// ["vxzolto", "fb123"]. Entries are trimmed, and the removeAll below drops entries that are null
// strings.
QStringList configuredSchemes()
{
    QVariant value = platform::Settings::shared().value(kURLSchemesSetting);
    QStringList schemes;
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        for (const QVariant& v : value.toList())
            schemes.append(v.toString().trimmed());
    } else {
        for (const QString& s : value.toString().split(',', Qt::SkipEmptyParts))
            schemes.append(s.trimmed());
    }
    schemes.removeAll(QString());
    return schemes;
}
}

VXAppsGridItem::VXAppsGridItem(const QString& appId)
    : m_appId(appId)
    , m_appDeviceURL(appId + "://")
{
}

// Example: ["fb123", "zolto", "vxzolto"] gives "vxzolto" in the first pass, ["fb123", "zolto"]
// gives "zolto" in the second, and ["fb123"] alone falls through to the bundle identifier.
QString VXAppsGridItem::getAppURLScheme()
{
    const QStringList schemes = configuredSchemes();
    for (const QString& s : schemes) {
        if (s.startsWith("vx"))
            return s;
    }
    for (const QString& s : schemes) {
        if (!s.startsWith("fb"))
            return s;
    }
    return getBundleID();
}

QString VXAppsGridItem::getBundleID()
{
    return platform::Settings::shared().string(kBundleIdentifierSetting);
}

QString VXAppsGridItem::getAppVersion()
{
    return platform::Settings::shared().string(kBundleVersionSetting);
}

QString VXAppsGridItem::getLongAppTitle() const
{
    return m_description.isEmpty() ? m_title : m_description;
}

bool VXAppsGridItem::isFreeApp() const
{
    // Any price within 0.00001 of zero counts as free, so a value parsed as a tiny non-zero float
    // still reads as free.
    return std::fabs(m_price) < 0.00001f;
}

void VXAppsGridItem::setGiftIconEnabled(bool enabled)
{
    // A negative price never shows the gift icon, whatever the caller asks for.
    m_giftIconEnabled = enabled && m_price >= 0;
}

void VXAppsGridItem::setIconURL(const QString& url)
{
    // A null URL stays null instead of going through the rewrite; an empty but non-null URL is
    // still rewritten.
    m_iconURL = url.isNull() ? QString() : VXAppsGrid::getRetinaImageUrl(url, true);
}

void VXAppsGridItem::setIconImage(const QImage& image)
{
    QImage stored = image;
    // An image larger than 100 points on either side on a double-resolution display is marked 2x,
    // which halves its drawn size: a 228x228 image at ratio 1 becomes 114x114 points.
    if (VXUtils::isRetinaDisplay() && !image.isNull()) {
        QSizeF points = QSizeF(image.size()) / image.devicePixelRatio();
        if (points.width() > 100 || points.height() > 100)
            stored.setDevicePixelRatio(2.0);
    }
    m_iconImage = stored;
}

bool VXAppsGridItem::isThisAppItem() const
{
    // The device URL was fixed from the id at construction, while the scheme is read from the
    // settings now, so the answer follows the settings at call time.
    return m_appDeviceURL == getAppURLScheme() + "://";
}

bool VXAppsGridItem::isAppInstalled() const
{
    // The id itself must be an installed app's scheme, as written: "VXZOLTO", "vxzolto:" or "http"
    // from the server would otherwise make links the desktop reads differently.
    return platform::UrlOpener::isInstalledAppScheme(m_appId);
}

bool VXAppsGridItem::openAppStoreUrl() const
{
    return !m_appStoreURL.isNull() && VXHttpProxyHelper::openUrl(m_appStoreURL);
}

bool VXAppsGridItem::openAppDeviceUrl() const
{
    // Only another installed app's bare link; this app does not open itself.
    if (isThisAppItem() || !isAppInstalled())
        return false;
    return platform::UrlOpener::openUrl(QUrl(m_appId + QStringLiteral("://")));
}

std::optional<QString> VXAppsGridItem::storeIdFromStoreUrl(const QString& storeUrl)
{
    int at = storeUrl.indexOf("id=", 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    int start = at + 3;
    int end = storeUrl.indexOf('&', start);
    return storeUrl.mid(start, end < 0 ? -1 : end - start);
}

bool VXAppsGridItem::openAppStoreGiftUrl() const
{
    // Nothing opens when the grid has no gift template, the item has no store URL, no store id is
    // found, or the template lacks "%@".
    const std::optional<QString>& giftUrl = VXAppsGrid::sharedAppsGrid().appStoreGiftUrl();
    if (!giftUrl || m_appStoreURL.isNull())
        return false;
    auto storeId = storeIdFromStoreUrl(m_appStoreURL);
    int placeholder = giftUrl->indexOf("%@");
    if (!storeId || placeholder < 0)
        return false;
    // Plain replacement: the server's text never goes through a formatter.
    QString url = *giftUrl;
    // Only the first "%@" is replaced, with the encoded store id: template ".../gift?app=%@" and
    // id "123" give ".../gift?app=123".
    url.replace(placeholder, 2, VXURLUtils::URL_UTF8EncodedString(*storeId));
    return VXHttpProxyHelper::openUrl(url);
}

int VXAppsGridItem::comparePositions(const VXAppsGridItem& other) const
{
    if (m_positionInGrid < other.m_positionInGrid)
        return -1;
    if (m_positionInGrid > other.m_positionInGrid)
        return 1;
    return 0;
}

}
