/*
 * Downloads, caches and pages the promotional app grid. updateGridItems posts a request that
 * carries device parameters, usage time and installed app ids. Its callback checks the JSON answer
 * and writes it atomically to a cache file whose modification date serves as the refresh clock. It
 * then rebuilds groups and items, fetches icons and posts the grid-loaded notification. Pages
 * sized for the current orientation are built lazily and kept until the orientation or the data
 * changes. Usage seconds are persisted in user defaults and settled against what each request
 * reported, and push tokens are re-sent after a refresh interval.
 */
#include "promo/grid/VXAppsGrid.h"

#include "platform/core/BoundedFile.h"
#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/DeviceIdentity.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGridDelegate.h"
#include "promo/grid/VXAppsGridGroup.h"
#include "promo/grid/VXAppsGridInstalls.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/grid/VXGridContentListener.h"
#include "promo/grid/VXGridNewsSource.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/util/NSData_VXHexAdditions.h"
#include "promo/util/VXFileLib.h"
#include "promo/util/VXJSONArrayExt.h"
#include "promo/util/VXLocalizationLib.h"
#include "promo/util/VXUIDeviceHardware.h"
#include "promo/util/VXURLUtils.h"
#include "promo/util/VXUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zolto {

namespace {

// User-defaults keys for the running usage count and for the count held back after a failed
// report.
const char* const kUsageCurrentKey = "g_cut";
const char* const kUsagePreviousKey = "g_put";
// Time of the last successful push registration, compared against m_pushTokenRefreshInterval.
const char* const kLastPushRegistrationKey = "lastAPNReg";
const char* const kPushRegistrationResponseKey = "APNRegResp";
// Seconds before the delegate hears that an icon has arrived.
constexpr double kDelegateDelay = 0.01;
// Page sizes used by prepareGridGroups; a landscape page holds one fewer item.
constexpr int kItemsPerPage = 9;
constexpr int kItemsPerLandscapePage = 8;

std::shared_ptr<VXAppsGrid>& installedGrid()
{
    // A shared_ptr, so callers of sharedAppsGridPointer keep their grid alive across
    // resetSharedAppsGrid.
    static std::shared_ptr<VXAppsGrid> grid;
    return grid;
}

VXGridNewsSource*& newsSource()
{
    // Not owned. While it is null, debug mode is off, vxmsg is "0" and newsTs is 0.
    static VXGridNewsSource* source = nullptr;
    return source;
}

bool& landscapeOrientation()
{
    // Process-wide orientation flag, shared by every grid instance.
    static bool landscape = false;
    return landscape;
}

std::optional<QString> textOrNil(const QJsonObject& d, const char* key)
{
    return VXJSONArrayExt::getStringFromJSONDict(d, key);
}

QString textOrZero(const QJsonObject& d, const char* key)
{
    // Missing link fields become the text "0" rather than being left unset.
    return VXJSONArrayExt::getStringFromJSONDict(d, key).value_or(QStringLiteral("0"));
}

// Parses an answer: only a JSON object counts.
std::optional<QJsonObject> parseAnswer(const std::optional<QString>& text)
{
    // Both a failed read and valid JSON that is an array or a scalar give nullopt.
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool writeFileAtomically(const QString& path, const QByteArray& data)
{
    // Only a plain file (or none) is replaced: never a device or a pipe that a link points to.
    const auto there = platform::BoundedFile::check(path, std::numeric_limits<qint64>::max());
    // Missing is allowed so that the first answer can create the cache; any other status refuses
    // the write.
    if (there != platform::BoundedFile::Status::Ok && there != platform::BoundedFile::Status::Missing)
        return false;
    // QSaveFile writes to a temporary file and renames it on commit, so an interrupted write
    // leaves the old cache in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    // commit also fails after a write error, discarding the temporary file.
    return file.commit();
}

}

VXAppsGrid::VXAppsGrid()
{
    // Usage time is restored here, so the first request reports seconds left over from earlier
    // sessions.
    loadUsageTimeData();
}

VXAppsGrid::~VXAppsGrid() = default;

// ---------------------------------------------------------------- single instance

VXAppsGrid& VXAppsGrid::sharedAppsGrid()
{
    return *sharedAppsGridPointer();
}

std::shared_ptr<VXAppsGrid> VXAppsGrid::sharedAppsGridPointer()
{
    auto& grid = installedGrid();
    // Created on first use; a grid installed with setSharedAppsGrid is returned instead.
    if (!grid)
        grid = std::make_shared<VXAppsGrid>();
    return grid;
}

bool VXAppsGrid::hasSharedAppsGrid()
{
    return installedGrid() != nullptr;
}

void VXAppsGrid::setSharedAppsGrid(std::shared_ptr<VXAppsGrid> grid)
{
    // Passing nullptr makes the next sharedAppsGrid call build a fresh grid.
    installedGrid() = std::move(grid);
}

void VXAppsGrid::resetSharedAppsGrid()
{
    installedGrid().reset();
}

void VXAppsGrid::setNewsSource(VXGridNewsSource* source)
{
    newsSource() = source;
}

bool VXAppsGrid::isNewsDebugMode()
{
    return newsSource() && newsSource()->isDebugMode();
}

void VXAppsGrid::addContentListener(VXGridContentListener* listener)
{
    // Null and duplicate listeners are ignored, so each listener is told once per answer.
    if (listener && std::find(m_contentListeners.begin(), m_contentListeners.end(), listener) == m_contentListeners.end())
        m_contentListeners.push_back(listener);
}

void VXAppsGrid::removeContentListener(VXGridContentListener* listener)
{
    // Removes every copy; removing a listener that is absent does nothing.
    m_contentListeners.erase(std::remove(m_contentListeners.begin(), m_contentListeners.end(), listener),
        m_contentListeners.end());
}

// ---------------------------------------------------------------- protocol

QString VXAppsGrid::dataFilePath()
{
    return VXUtils::documentsPath(kVXGridCacheFileName);
}

void VXAppsGrid::invalidateLastCheckDate()
{
    // The cache file's date is the refresh clock that updateGridItemsIfNeeded reads.
    VXFileLib::setOldFileDate(dataFilePath());
}

QString VXAppsGrid::getGridLastTimeUpdatedStr()
{
    return getFileLastUpdatedTime(dataFilePath());
}

QString VXAppsGrid::getFileLastUpdatedTime(const QString& path)
{
    auto date = VXFileLib::getFileModificationDate(path);
    if (!date)
        return QStringLiteral("0");
    // Whole seconds with no fraction, rounded, e.g. 12.6 gives "13"; "0" when the file is missing.
    return QString::number(*date, 'f', 0);
}

QVariantMap VXAppsGrid::genericProxyPingParams()
{
    QVariantMap params {
        { "appname", VXAppsGridItem::getAppURLScheme() },
        { "v", VXAppsGridItem::getAppVersion() },
        { "dm", isNewsDebugMode() ? "1" : "0" },
        { "did", platform::DeviceIdentity::uniqueIdentifier() },
    };
    return params;
}

void VXAppsGrid::startUpGridLoadSequence()
{
    // This may start a request, which sets m_gridUpdateInProgress; the loaded notification then
    // comes from that request's completion instead.
    updateGridItemsIfNeeded();
    if (m_gridUpdateInProgress)
        return;
    // With no request out, the model is filled from the cache file before listeners hear that the
    // grid is loaded.
    if (m_appsGridGroups.empty())
        getGridItems(-1);
    postGridHasBeenLoadedNotification();
}

void VXAppsGrid::updateGridItemsIfNeeded()
{
    const double now = platform::Clock::shared().now();
    auto modified = VXFileLib::getFileModificationDate(dataFilePath());
    // Due when there is no cache file or its date is more than m_appsGridRefreshInterval away from
    // now in either direction, so a clock set back also counts as due.
    const bool due = !modified || std::fabs(*modified - now) > m_appsGridRefreshInterval;
    // A forced refresh bypasses both the spacing and the due check, and it is consumed after one
    // use.
    if (m_forceGridRefreshFlag) {
        m_forceGridRefreshFlag = false;
        updateGridItems(std::nullopt);
        return;
    }
    // kRequestSpacing throttles requests even when the cache is due; it is measured from the start
    // of the last request.
    if (std::fabs(now - m_lastDateCheck) >= kRequestSpacing && due) {
        updateGridItems(std::nullopt);
        return;
    }
    // No request this time; only the primary address reachability is rechecked.
    VXHttpProxyHelper::checkIfPrimaryAddressReachable();
}

void VXAppsGrid::updateGridItems(const std::optional<QString>& requestTag)
{
    // The total counter gives each request a rising id for the stale-answer check; the per-session
    // counter singles out the first request.
    ++m_gridRequestsCounter;
    ++m_gridRequestsCounterPerSession;
    std::optional<QString> tag = requestTag;
    // The first untagged request of a session gets the first-request tag, so a failure of that
    // request triggers the proxy fallback retry.
    if (!tag && m_gridRequestsCounterPerSession == 1)
        tag = QString::fromLatin1(kVXGridFirstRequestTag);
    // Only requests tagged first or second ask for news through the newsTs parameter.
    const bool news = tag && (*tag == kVXGridFirstRequestTag || *tag == kVXGridSecondRequestTag);

    // Records the usage time that was sent, so the completion settles exactly that amount.
    UsageReport report;
    QString url = createGridUrlWithParams(m_appsGridBaseURL, VXAppsGridItem::getAppURLScheme(), news, &report);
    // Taken at request start; this is the point kRequestSpacing is measured from.
    m_lastDateCheck = platform::Clock::shared().now();

    auto request = VXAsyncHttpRequest::createWithStringURL(url);
    // The report is captured by value, so the completion settles what this request sent even if
    // another request has started since.
    request->setCallback(lateCallOwner(), [this, report](VXAsyncHttpRequest& r) { updateGridItemsCallback(r, report); });
    request->setTimeoutInterval(kGridRequestTimeout);
    request->setMaximumBodySize(maximumAnswerBytes());
    request->setAcceptEncodingGZip(true);
    // No tag gives a null QVariant, which the callback reads back as an empty tag.
    request->setRequestIdStr(tag ? QVariant(*tag) : QVariant());
    request->setRequestId(m_gridRequestsCounter);
    request->setHttpMethod(QStringLiteral("POST"));
    // The answer replaces the cache and drives what the app opens: it may only come from the
    // promotion server's own hosts.
    request->setRedirectFilter(&VXHttpProxyHelper::isPromoServerUrl);
    // Ids are this app's and the server's own; sent as the server reads them, unescaped.
    QString body = "ia=" + VXAppsGridInstalls::sharedInstalls().getInstalledAppsArray().join(',');
    const bool started = request->sendRequestWithBody(body);
    // Set even on a refused start; runFailureCompletion clears it again right away.
    m_gridUpdateInProgress = true;
    if (!started) {
        // A refused start never calls back; finish the way a failed request does so that the
        // launch sequence still hears "VXGridHasBeenLoaded".
        runFailureCompletion(!QFile::exists(dataFilePath()), report);
    }
}

void VXAppsGrid::updateGridItemsCallback(VXAsyncHttpRequest& request, UsageReport report)
{
    const QString tag = request.requestIdStr().toString();
    const bool firstRequests = tag == kVXGridFirstRequestTag || tag == kVXGridSecondRequestTag;

    // Only a 2xx answer whose body is a JSON object is a success: an HTML page or garbage with
    // status 200 (captive portal, proxy error) must not replace a good cache.
    std::optional<QString> text;
    std::optional<QJsonObject> answer;
    // A non-2xx status skips parsing; text then stays unset, since it is only read on success.
    bool success = request.isHTTPSuccess();
    if (success) {
        text = request.getDataAsString();
        answer = parseAnswer(text);
        success = answer.has_value() && isUsableAnswer(*answer);
        if (!success)
            platform::Log::print("grid: the answer is not a grid document; the last good one stays\n");
    }

    // Each failed first or second request flips the proxy fallback. Only the first request
    // retries, with the second tag, and returns before any completion runs, so the failure hooks
    // run once.
    if (firstRequests && !success) {
        if (VXHttpProxyHelper::isProxyFallbackActive()) {
            VXHttpProxyHelper::setProxyFallbackActive(false);
        } else {
            VXHttpProxyHelper::setLastPrimaryPingCheckToNow();
            VXHttpProxyHelper::setProxyFallbackActive(true);
        }
        if (tag == kVXGridFirstRequestTag) {
            updateGridItems(QString::fromLatin1(kVXGridSecondRequestTag));
            return;
        }
    }
    // Only a success raises the highest completed id.
    if (success && request.requestId() > m_gridRequestsMaxIdCompleted)
        m_gridRequestsMaxIdCompleted = request.requestId();
    // Example: request 3 succeeded, then request 2 finishes; 2 < 3, so its result, success or
    // failure, is ignored and m_gridUpdateInProgress is left unchanged.
    if (request.requestId() < m_gridRequestsMaxIdCompleted)
        return; // stale: a newer answer is already applied

    // Checked before the write, so the success and failure hooks can tell a first answer from a
    // refresh.
    const bool noCacheBefore = !QFile::exists(dataFilePath());
    if (!success) {
        runFailureCompletion(noCacheBefore, report);
        return;
    }

    // If the write is refused or fails, the answer is still applied in memory; only the cache file
    // and its date stay old.
    if (writeFileAtomically(dataFilePath(), text->toUtf8())) {
        // The file's date is the refresh clock; keep it on the app's clock.
        VXFileLib::setFileModificationDate(dataFilePath(), platform::Clock::shared().now());
    }
    // A live answer, so the listeners receive its news field.
    updateAppsGridWithJSONDict(answer, false);
    int iconDownloads = 0;
    // Only calls that return no cached image count toward kMaximumIconDownloadsPerAnswer, so cache
    // hits never use up the limit.
    for (const auto& item : m_allGridItems) {
        if (iconDownloads >= kMaximumIconDownloadsPerAnswer)
            break;
        if (!item->iconURL().isEmpty() && getGridImage(item->iconURL(), lateCallOwner(), &VXAppsGrid::iconLoadCallback).isNull())
            ++iconDownloads;
    }
    // Fetches this app's grid button image from the new items.
    getGridItemButtonImage(m_allGridItems);
    usageTimeGridUpdateSuccess(report);
    VXAppsGridInstalls::sharedInstalls().updateInstalledAppsFromDeviceAndWithGridApps(m_allGridItems, *this);
    updateGridItemsCallbackSuccess(noCacheBefore);
    VXHttpProxyHelper::checkIfPrimaryAddressReachable();
    // Cleared only after the success hooks have run, just before the listeners hear that the grid
    // is loaded.
    m_gridUpdateInProgress = false;
    postGridHasBeenLoadedNotification();
}

void VXAppsGrid::runFailureCompletion(bool noCacheBefore, UsageReport report)
{
    // The sent seconds are held back for the next report before the failure hook runs.
    usageTimeGridUpdateFailure(report);
    updateGridItemsCallbackFailed(noCacheBefore);
    m_gridUpdateInProgress = false;
    postGridHasBeenLoadedNotification();
}

void VXAppsGrid::updateAppsGridWithJSONDict(const std::optional<QJsonObject>& dict, bool isCachedData)
{
    // Built in locals and swapped in at the end; a nullopt dict leaves the model with no groups or
    // items.
    Groups groups;
    Items all;
    if (dict) {
        const QJsonObject& d = *dict;
        const QString thisApp = VXAppsGridItem::getAppURLScheme();
        const QJsonArray groupValues = VXJSONArrayExt::getArrayFromJSONDict(d, "appGroups").value_or(QJsonArray {});
        for (const QJsonValue& g : groupValues) {
            if (!g.isObject())
                continue;
            // Stops at kMaximumGridGroups groups or kMaximumGridItems items; each group is given
            // only the item room that remains.
            if (int(groups.size()) >= kMaximumGridGroups || int(all.size()) >= kMaximumGridItems)
                break;
            auto group = std::make_shared<VXAppsGridGroup>(g.toObject(), thisApp, kMaximumGridItems - int(all.size()));
            for (const auto& item : group->appsGridItems())
                all.push_back(item);
            groups.push_back(std::move(group));
        }
        m_adProvidersList = VXJSONArrayExt::getArrayFromJSONDict(d, "adProviderPriority");
        (void)d.value("offersProvider"); // read by the offer walls, which are never switched on
        m_my_WAN_IP = d.value("ip");
        m_fbLikeLink = textOrZero(d, "fbl");
        m_aboutFBLink = textOrZero(d, "aboutFBUrl");
        m_aboutTWLink = textOrZero(d, "aboutTWUrl");
        m_appStoreGiftUrl = textOrNil(d, "giftUrl");
        m_pushNotificationsURL = textOrNil(d, "pnp");
        m_promoText = textOrNil(d, "promoText");
        m_promoHTML = textOrNil(d, "promoRichText");
        m_newsletterSubscribeBody = textOrNil(d, "news_body");
        m_newsletterSubscribeSubject = textOrNil(d, "news_subject");
        m_newsletterSubscribeEmail = textOrNil(d, "subscriptionEmail");
        m_inAppNewsAlertURL = textOrNil(d, "promoVideoUrl");
        m_inAppNewsAlertText = textOrNil(d, "promoVideoText");
        // Left unchanged when the key is absent; any value other than "true" sets it to false.
        if (auto first = textOrNil(d, "firstInstall"))
            m_firstInstall = *first == "true";
        auto subscribed = textOrNil(d, "subscribed");
        // Kept only when the value is exactly "true"; any other value or a missing key clears it.
        m_newsletterSubscriptionCode = subscribed && *subscribed == "true" ? subscribed : std::nullopt;
        if (!isCachedData) {
            const QJsonValue news = d.value("news");
            // Iterates a copy, so a listener may add or remove listeners during its call.
            const auto listeners = m_contentListeners;
            for (VXGridContentListener* listener : listeners)
                listener->processNewsData(news);
        }
    }
    // Dropping the pages makes the next page lookup rebuild them from the new groups.
    m_appsGridGroupsPreordered.reset();
    m_appsGridGroups = std::move(groups);
    m_allGridItems = std::move(all);
}

void VXAppsGrid::updateAppsGridWithJSONStr(const std::optional<QString>& text, bool isCachedData)
{
    updateAppsGridWithJSONDict(parseAnswer(text), isCachedData);
}

bool VXAppsGrid::updateAppsGridFromFile()
{
    platform::BoundedFile::Result file = platform::BoundedFile::read(dataFilePath(), maximumAnswerBytes());
    // A failed read or an empty file leaves the model unchanged and returns false.
    if (!file.ok() || file.data.isEmpty())
        return false;
    // Invalid JSON in the file still returns true, and it leaves the model with no groups.
    updateAppsGridWithJSONStr(QString::fromUtf8(file.data), true);
    return true;
}

qint64 VXAppsGrid::maximumAnswerBytes()
{
    return platform::Transfer::boundSetting(QStringLiteral("GridMaximumAnswerBytes"), kDefaultMaximumAnswerBytes);
}

qint64 VXAppsGrid::maximumIconBytes()
{
    return platform::Transfer::boundSetting(QStringLiteral("GridMaximumIconBytes"), kDefaultMaximumIconBytes);
}

platform::ImageDecoder::Bounds VXAppsGrid::iconBounds()
{
    // Target icon size: 240 px square on the tablet idiom, 120 px otherwise.
    const int pixels = platform::Device::isTablet() ? 240 : 120;
    return { platform::Transfer::boundSetting(QStringLiteral("GridMaximumIconPixels"), kDefaultMaximumIconPixels),
        QSize(pixels, pixels) };
}

bool VXAppsGrid::isUsableAnswer(const QJsonObject& answer)
{
    // An empty object carries nothing and would only wipe the groups of a good cache.
    if (answer.isEmpty())
        return false;
    // Without groups the answer still carries settings and news: it is applied with no groups.
    const QJsonValue groups = answer.value(QLatin1String("appGroups"));
    if (groups.isUndefined())
        return true;
    // What the model reads: an array of groups or a single group, each an object whose items are
    // an array or a single item. Anything else there is a broken answer, not an empty grid.
    if (!groups.isArray() && !groups.isObject())
        return false;
    // A single group object is wrapped, so both shapes go through the same checks.
    const QJsonArray list = groups.isArray() ? groups.toArray() : QJsonArray { groups };
    for (const QJsonValue& group : list) {
        if (!group.isObject())
            return false;
        const QJsonValue items = group.toObject().value(QLatin1String("appGroupItems"));
        // Absent or null items are accepted; that group is simply empty.
        if (!items.isUndefined() && !items.isNull() && !items.isArray() && !items.isObject())
            return false;
    }
    return true;
}

void VXAppsGrid::postGridHasBeenLoadedNotification()
{
    platform::NotificationCenter::defaultCenter().post(kVXGridHasBeenLoadedNotification);
}

QVariantMap VXAppsGrid::genericUrlParameters() const
{
    QVariantMap params {
        { "v", VXAppsGridItem::getAppVersion() },
        { "iapu", "1" },
        { "model", VXUIDeviceHardware::platform() },
        { "did", platform::DeviceIdentity::uniqueIdentifier() },
        { "os", platform::DeviceIdentity::systemVersion() },
        { "lc", VXLocalizationLib::getUserLanguageSetting() },
        { "vxmsg", newsSource() && newsSource()->canUseSmsView() ? "1" : "0" },
    };
    // An empty override sends no cc.
    if (!m_countryCodeOverride.isEmpty())
        params.insert("cc", m_countryCodeOverride);
    // Values that are unavailable are left out; the rest are still sent.
    for (auto it = params.begin(); it != params.end();) {
        // toString is empty for a null QVariant too, so missing values are dropped along with
        // empty ones.
        if (it->toString().isEmpty())
            it = params.erase(it);
        else
            ++it;
    }
    return params;
}

QString VXAppsGrid::createQueryStringFromDict(const std::optional<QVariantMap>& params) const
{
    // nullopt stands for the generic parameters alone.
    return VXURLUtils::createQueryStringFromDict(params ? *params : genericUrlParameters());
}

QString VXAppsGrid::createGridUrlWithParams(const QString& baseUrl, const QString& appName, bool getNews,
    UsageReport* report)
{
    QVariantMap params = genericUrlParameters();
    // Read before getUserUsageTimeForUrl, which reports the held-back count while one is pending.
    const bool wasPending = m_usageTimePrevious != 0;
    // Example: nothing pending and 42.7 s counted gives ut 42, and the report records 42, not
    // pending.
    const int ut = getUserUsageTimeForUrl();
    if (report)
        *report = { ut, wasPending };
    params.insert("appname", appName);
    params.insert("ut", QString::number(ut));
    params.insert("last_update", getGridLastTimeUpdatedStr());
    params.insert("vsg", m_videoSharingGalleryEnabled ? "true" : "false");
    if (getNews) {
        // Sends 0 in debug mode or when there is no news source.
        qint64 ts = isNewsDebugMode() || !newsSource() ? 0 : newsSource()->getNewsTimestamp();
        params.insert("newsTs", QString::number(ts));
    }
    return baseUrl + "?" + createQueryStringFromDict(params);
}

QString VXAppsGrid::createNewsUrlByAddingStdParams(const QString& url) const
{
    // Appends after "&", so url must already carry a query string.
    return url + "&" + createQueryStringFromDict(std::nullopt);
}

// ---------------------------------------------------------------- model

QString VXAppsGrid::imageCacheFilePath()
{
    return VXUtils::documentsPath(kVXGridImageCacheFolder);
}

QString VXAppsGrid::imageCacheFileName(const QString& url)
{
    // A blank URL has no cache name; callers treat that as no image.
    if (url.trimmed().isEmpty())
        return {};
    // One file per whole URL (host-neutral, so the fallback host's copy is the same file): two
    // icons with the same file name in different folders never share a cache entry, and nothing
    // from the server ends up as a path component.
    QString name = VXURLUtils::sha1StringWithString(VXHttpProxyHelper::getFallbackUrl(url));
    QString lastComponent = QUrl(url).path().section('/', -1);
    QString suffix = QFileInfo(lastComponent).suffix().toLower();
    // Only a lowercase alphanumeric suffix of 1 to 8 characters is kept, e.g. "png"; anything else
    // leaves the bare hash as the name.
    static const QRegularExpression kSafeSuffix("^[a-z0-9]{1,8}$");
    if (kSafeSuffix.match(suffix).hasMatch())
        name += "." + suffix;
    return name;
}

QImage VXAppsGrid::getGridImage(const QString& url, const void* owner, ImageCallback callback)
{
    QString name = imageCacheFileName(url);
    if (name.isEmpty())
        return {};
    QDir folder(imageCacheFilePath());
    QString path = folder.filePath(name);
    // A cache file that fails to decode falls through to a fresh download.
    if (QFileInfo::exists(path)) {
        // Read through the bounded reader: a pipe or a huge file in the cache must not hang the grid.
        const auto file = platform::ImageDecoder::decodeFile(path, maximumIconBytes(), iconBounds());
        if (file.ok())
            return file.image;
    }
    // Creates the cache folder so the callback can store the download.
    QDir().mkpath(folder.path());
    // Without a callback this is a cache-only lookup.
    if (callback) {
        auto request = VXAsyncHttpRequest::createWithStringURL(url);
        request->setMaximumBodySize(maximumIconBytes());
        request->setCallback(owner, std::move(callback));
        request->sendRequest();
    }
    // Null while a download runs; the image is reported later through the callback.
    return {};
}

bool VXAppsGrid::iconLoadCallback(VXAsyncHttpRequest& request)
{
    if (!request.isHTTPSuccess())
        return false;
    // Stores under the name derived from the request's own URL.
    QString name = imageCacheFileName(request.urlStr());
    // A 200 page that is no picture (a portal page) would otherwise sit in the cache for ever.
    if (name.isEmpty())
        return false;
    QDir().mkpath(imageCacheFilePath());
    return platform::ImageDecoder::decodeAndStore(request.receivedData(), QDir(imageCacheFilePath()).filePath(name), iconBounds()).ok();
}

void VXAppsGrid::gridIconLoadCallback(VXAsyncHttpRequest& request)
{
    // The delegate is told, after kDelegateDelay, only when the icon was stored. It is checked
    // again when the call runs, because it may have been cleared in the meantime.
    if (iconLoadCallback(request) && m_delegate) {
        callLater(kDelegateDelay, [this] {
            if (m_delegate)
                m_delegate->gridIconIsAvailable();
        });
    }
}

bool VXAppsGrid::isIPad()
{
    // Decided by the hardware model string, independent of Device::isTablet.
    return VXUIDeviceHardware::platform().toLower().contains("ipad");
}

bool VXAppsGrid::isRetinaDisplay()
{
    return VXUtils::isRetinaDisplay();
}

QString VXAppsGrid::getRetinaImageUrl(const QString& url, bool isAppIcon)
{
    int slash = url.lastIndexOf('/');
    QString last = slash < 0 ? url : url.mid(slash + 1);
    // Only the last path component changes, and every match in it is replaced. On retina, 57
    // becomes 114 for app icons and 60 becomes 120 for other images, e.g. btn60.png becomes
    // btn120.png.
    if (isRetinaDisplay()) {
        QString small = isAppIcon ? "57" : "60";
        QString big = isAppIcon ? "114" : "120";
        if (!last.contains(small))
            return url;
        return VXURLUtils::replaceLastPathComponentInUrl(url, last.replace(small, big));
    }
    // Off retina, app icons and every image on the tablet idiom keep their URL; only iPad hardware
    // on the phone idiom maps 120 to 60.
    if (isAppIcon || platform::Device::isTablet())
        return url;
    if (isIPad() && last.contains("120"))
        return VXURLUtils::replaceLastPathComponentInUrl(url, last.replace("120", "60"));
    return url;
}

void VXAppsGrid::setLandscapeOrientation(bool landscape)
{
    landscapeOrientation() = landscape;
}

bool VXAppsGrid::isLandscapeOrientation()
{
    return landscapeOrientation();
}

// page < 0 returns all items; a page out of range returns an empty list.
VXAppsGrid::Items VXAppsGrid::getGridItems(int page)
{
    // The cache is loaded lazily when the model is empty. An empty or unreadable cache leaves the
    // model empty, and it is read again on every call.
    if (m_appsGridGroups.empty())
        updateAppsGridFromFile();
    if (page < 0)
        return m_allGridItems;
    return getGridItemsForPage(page).value_or(Items {});
}

std::optional<VXAppsGrid::Items> VXAppsGrid::getGridItemsForPage(int page)
{
    if (m_appsGridGroups.empty())
        updateAppsGridFromFile();
    auto group = appsGridGroupForPage(page);
    if (!group)
        return std::nullopt;
    return group->appsGridItems();
}

int VXAppsGrid::getGroupCount()
{
    // Returns 0 without building pages when there are no groups.
    if (m_appsGridGroups.empty())
        return 0;
    updateGridItemsAccordingToOrientation();
    return int(m_appsGridGroupsPreordered->size());
}

std::shared_ptr<VXAppsGridGroup> VXAppsGrid::appsGridGroupForPage(int page)
{
    updateGridItemsAccordingToOrientation();
    // The pages are rebuilt first, so the bound matches the current orientation.
    if (page < 0 || page >= int(m_appsGridGroupsPreordered->size()))
        return nullptr;
    return (*m_appsGridGroupsPreordered)[std::size_t(page)];
}

const VXAppsGrid::Groups& VXAppsGrid::appsGridGroupsPreordered()
{
    updateGridItemsAccordingToOrientation();
    return *m_appsGridGroupsPreordered;
}

void VXAppsGrid::updateGridItemsAccordingToOrientation()
{
    // The tablet idiom always uses the portrait page size.
    const bool landscape = !platform::Device::isTablet() && isLandscapeOrientation();
    // Rebuilt when no pages exist (new data) or the orientation has changed.
    if (!m_appsGridGroupsPreordered || landscape != m_landscapeMode) {
        m_landscapeMode = landscape;
        m_appsGridGroupsPreordered = prepareGridGroups(m_appsGridGroups, landscape);
    }
}

VXAppsGrid::Groups VXAppsGrid::prepareGridGroups(const Groups& groups, bool forLandscapeDisplay)
{
    const std::size_t perPage = std::size_t(forLandscapeDisplay ? kItemsPerLandscapePage : kItemsPerPage);
    Groups pages;
    for (const auto& group : groups) {
        // Groups that fit are kept as they are, hidden items included. Larger groups are split
        // into pages of at most perPage visible items, e.g. 20 visible items in portrait give
        // pages of 9, 9 and 2.
        if (group->appsGridItems().size() <= perPage) {
            pages.push_back(group);
            continue;
        }
        std::shared_ptr<VXAppsGridGroup> page;
        for (const auto& item : group->appsGridItems()) {
            // Hidden items are dropped only from groups that need splitting.
            if (item->isAppHidden())
                continue;
            // Each new page is made from the source group with withGroup before items are added to
            // it.
            if (!page)
                page = VXAppsGridGroup::withGroup(*group);
            page->addAppsGridItem(item);
            if (page->appsGridItems().size() == perPage) {
                pages.push_back(page);
                page.reset();
            }
        }
        if (page)
            pages.push_back(page);
    }

    auto firstPageWith = [&](const std::function<bool(const VXAppsGridItem&)>& match) -> int {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            for (const auto& item : pages[i]->appsGridItems()) {
                if (match(*item))
                    return int(i);
            }
        }
        return -1;
    };
    // The home page is the first page holding this app's item. On iPad hardware with the phone
    // idiom, the app's "ipad" id is tried next; with neither, it is page 0.
    int home = firstPageWith([](const VXAppsGridItem& item) { return item.isThisAppItem(); });
    if (home < 0 && !platform::Device::isTablet() && isIPad()) {
        const QString ipadId = VXAppsGridItem::getAppURLScheme() + "ipad";
        home = firstPageWith([&](const VXAppsGridItem& item) { return item.appId() == ipadId; });
    }
    m_homeGroup = std::max(home, 0);
    return pages;
}

QImage VXAppsGrid::getGridItemButtonImage()
{
    return getGridItemButtonImage(getGridItems(-1));
}

QImage VXAppsGrid::getGridItemButtonImage(const Items& items)
{
    // Button URL preference: this app's item first, then its ipad item (iPad hardware, phone
    // idiom), then the first item with any button URL.
    QString url;
    for (const auto& item : items) {
        // Tested with isNull, not isEmpty, so an empty but non-null URL is still chosen.
        if (item->isThisAppItem() && !item->appGridButtonUrl().isNull()) {
            url = item->appGridButtonUrl();
            break;
        }
    }
    if (url.isNull() && !platform::Device::isTablet() && isIPad()) {
        const QString ipadId = VXAppsGridItem::getAppURLScheme() + "ipad";
        for (const auto& item : items) {
            if (item->appId() == ipadId && !item->appGridButtonUrl().isNull()) {
                url = item->appGridButtonUrl();
                break;
            }
        }
    }
    if (url.isNull()) {
        for (const auto& item : items) {
            if (!item->appGridButtonUrl().isNull()) {
                url = item->appGridButtonUrl();
                break;
            }
        }
    }
    if (url.isNull())
        return {};
    // Passed as not an app icon, so the 60/120 mapping applies.
    return getGridImage(getRetinaImageUrl(url, false), lateCallOwner(),
        [this](VXAsyncHttpRequest& r) { gridIconLoadCallback(r); });
}

int VXAppsGrid::adProvider()
{
    if (m_adProvider < 0)
        getGridItems(-1);
    return m_adProvider;
}

void VXAppsGrid::logGridItemClick(const VXAppsGridItem& item, const QString& location)
{
    // The value joins the id and the location, e.g. "abc in store".
    VXAnalitics::event("GridIconClicked", { { "appName", item.appId() + " " + location } });
}

void VXAppsGrid::didClickOnGridItemWillOpenAppOnDevice(const VXAppsGridItem& item)
{
    logGridItemClick(item, QStringLiteral("on device"));
}

void VXAppsGrid::didClickOnGridItemWillOpenAppStorePage(const VXAppsGridItem& item)
{
    logGridItemClick(item, QStringLiteral("in store"));
}

void VXAppsGrid::didClickOnGridItemGiftIcon(const VXAppsGridItem& item)
{
    VXAnalitics::event("GridIconClicked", { { "GridGiftAnApp", item.appId() } });
}

void VXAppsGrid::didShowPage(int page)
{
    auto group = appsGridGroupForPage(page);
    // A page out of range logs nothing.
    if (group)
        VXAnalitics::event("GridPageShown", { { "group", group->groupId() } });
}

void VXAppsGrid::didClickOnGridItemTellAFriendIcon()
{
    VXAnalitics::event("GridTellAFriend");
}

void VXAppsGrid::didSendTellAFriendEMail()
{
    VXAnalitics::event("GridTellAFriendEmailSent");
}

void VXAppsGrid::didCloseGridView()
{
    VXAnalitics::event("GridClose");
}

// ---------------------------------------------------------------- usage time

void VXAppsGrid::loadUsageTimeData()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Negative stored values are read as 0.
    m_usageTimeCurrent = double(std::max<qint64>(0, defaults.integerForKey(kUsageCurrentKey)));
    m_usageTimePrevious = double(std::max<qint64>(0, defaults.integerForKey(kUsagePreviousKey)));
    resetUsageTimeStartTime();
}

void VXAppsGrid::saveUsageTimeData()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Stored as whole seconds; any fraction is dropped on save.
    defaults.setInteger(kUsageCurrentKey, qint64(m_usageTimeCurrent));
    defaults.setInteger(kUsagePreviousKey, qint64(m_usageTimePrevious));
    defaults.synchronize();
}

void VXAppsGrid::updateUsageTime(bool save)
{
    const double now = platform::Clock::shared().now();
    // Adds the seconds since the start mark and moves the mark to now, so repeated calls never
    // count the same time twice.
    m_usageTimeCurrent += now - m_usageTimeStartTime;
    m_usageTimeStartTime = now;
    if (save)
        saveUsageTimeData();
}

void VXAppsGrid::resetUsageTimeStartTime()
{
    m_usageTimeStartTime = platform::Clock::shared().now();
}

void VXAppsGrid::resetUsageTimeData()
{
    m_usageTimeCurrent = 0;
    resetUsageTimeStartTime();
    saveUsageTimeData();
}

int VXAppsGrid::getUserUsageTimeForUrl()
{
    // While a held-back count is pending, it is reported again instead of the running count.
    if (m_usageTimePrevious != 0)
        return int(m_usageTimePrevious);
    updateUsageTime(false);
    return int(m_usageTimeCurrent);
}

// Only what the request reported is settled: seconds counted while the request was out (or while
// an older report was pending) stay in the current count for the next report.
void VXAppsGrid::usageTimeGridUpdateSuccess(UsageReport report)
{
    updateUsageTime(false);
    // A pending report is what was sent, so it is settled and the running count stays whole.
    // Otherwise the sent seconds are subtracted, e.g. sent 42 with 50 counted now leaves 8.
    if (report.wasPending)
        m_usageTimePrevious = 0;
    else
        m_usageTimeCurrent = std::max(0.0, m_usageTimeCurrent - report.sent);
    saveUsageTimeData();
}

void VXAppsGrid::usageTimeGridUpdateFailure(UsageReport report)
{
    // An already pending count is kept, and the running count keeps growing until a request
    // succeeds.
    if (m_usageTimePrevious != 0)
        return;
    updateUsageTime(false);
    // Example: 42 sent with 50 counted leaves 42 held back and 8 current.
    m_usageTimePrevious = report.sent;
    m_usageTimeCurrent = std::max(0.0, m_usageTimeCurrent - report.sent);
    saveUsageTimeData();
}

// ---------------------------------------------------------------- push registration

void VXAppsGrid::registerForPushWithProvider(const QByteArray& token)
{
    // The token is kept as a hex string even when no registration is sent.
    m_pushDeviceToken = NSData_VXHexAdditions::stringWithHexBytes(token);
    const double last = platform::UserDefaults::standard().doubleForKey(kLastPushRegistrationKey);
    const double elapsed = platform::Clock::shared().now() - last;
    // The time is stored only by the success callback, so after a failure the next token registers
    // again.
    if (elapsed > m_pushTokenRefreshInterval)
        sendPushProviderDeviceToken(token);
}

std::optional<QString> VXAppsGrid::getPushNotificationsURL(const QByteArray& token) const
{
    // No push URL from the grid answer means no registration.
    if (!m_pushNotificationsURL)
        return std::nullopt;
    QVariantMap params = genericPushParameters();
    params.insert("pt", NSData_VXHexAdditions::stringWithHexBytes(token));
    return VXURLUtils::urlStringWithParameters(*m_pushNotificationsURL, params);
}

bool VXAppsGrid::sendPushProviderDeviceToken(const QByteArray& token)
{
    auto url = getPushNotificationsURL(token);
    if (!url)
        return false;
    auto request = VXAsyncHttpRequest::createWithStringURL(*url);
    request->setCallback(lateCallOwner(), [this](VXAsyncHttpRequest& r) { sendPushProviderDeviceTokenCallback(r); });
    return request->sendRequest();
}

void VXAppsGrid::sendPushProviderDeviceTokenCallback(VXAsyncHttpRequest& request)
{
    if (!request.isHTTPSuccess())
        return;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setDouble(kLastPushRegistrationKey, platform::Clock::shared().now());
    defaults.synchronize();
}

QVariantMap VXAppsGrid::genericPushParameters() const
{
    QVariantMap params {
        { "appname", VXAppsGridItem::getAppURLScheme() },
        { "v", VXAppsGridItem::getAppVersion() },
        { "model", VXUIDeviceHardware::platform() },
        { "did", platform::DeviceIdentity::uniqueIdentifier() },
        { "os", platform::DeviceIdentity::systemVersion() },
        { "lc", VXLocalizationLib::getUserLanguageSetting() },
        { "tz", platform::DeviceIdentity::timeZoneName() },
    };
    // Empty values are dropped before tzo is added, so tzo is always sent.
    for (auto it = params.begin(); it != params.end();) {
        if (it->toString().isEmpty())
            it = params.erase(it);
        else
            ++it;
    }
    params.insert("tzo", platform::DeviceIdentity::timeZoneStandardOffset());
    return params;
}

bool VXAppsGrid::isFirstPushNotificationRegistrationResponse()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Returns true once; every later call finds the stored flag and returns false.
    if (defaults.boolForKey(kPushRegistrationResponseKey))
        return false;
    defaults.setBool(kPushRegistrationResponseKey, true);
    defaults.synchronize();
    return true;
}

}
