/*
 * Keeps a process-wide switch that sends promotion-server addresses to the fallback host instead
 * of the primary one, and stores it with the time of the last primary ping in a property-list
 * file. All accessors share one static state struct, which ensureLoaded fills from the file on
 * first use, so reads made before any write still see the stored values. getUrl, openUrl and
 * areUrlsEqual apply the host rewrite. While the switch is on and a refresh interval has passed,
 * checkIfPrimaryAddressReachable sends a GET to the primary host. Its answer reaches the shared
 * helper, which clears the switch on success and otherwise saves the new check time.
 */
#include "promo/http/VXHttpProxyHelper.h"

#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/services/UrlOpener.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/util/VXURLUtils.h"
#include "promo/util/VXUtils.h"

#include <QUrl>
#include <QVariantMap>
#include <cmath>

namespace zolto {

namespace {

const char* const kIsActiveKey = "isActive";
const char* const kLastCheckKey = "lastCheck";
const char* const kPingPath = "/rest/chirraPals/v1/ping";
const char* const kTestPingPath = "/rest/chirraPals/v1/testPing";
// Timeout given to the ping request.
constexpr double kPingTimeout = 60.0;

// Class-level state; main thread only.
struct ProxyState {
    // True while promotion URLs are rewritten to the fallback host.
    bool active = false;
    // Clock time at which the last ping was sent; it is compared with the grid's refresh interval.
    double lastCheck = 0;
    // Set before the file is read, so a missing or unreadable file is not read again on every
    // access.
    bool loaded = false;
};

ProxyState& state()
{
    static ProxyState s;
    return s;
}

std::shared_ptr<VXHttpProxyHelper>& sharedInstance()
{
    // Empty until sharedProxy first runs, then held until exit.
    static std::shared_ptr<VXHttpProxyHelper> instance;
    return instance;
}

void ensureLoaded()
{
    if (!state().loaded)
        VXHttpProxyHelper::loadProxyState();
}

}

VXHttpProxyHelper::~VXHttpProxyHelper()
{
    // Drops main-loop work still queued for this object, so a late ping answer is not delivered to
    // a destroyed helper.
    platform::RunLoop::main().cancelAll(this);
}

VXHttpProxyHelper& VXHttpProxyHelper::sharedProxy()
{
    auto& instance = sharedInstance();
    // Built with new because the constructor is private and make_shared cannot reach it.
    if (!instance)
        instance.reset(new VXHttpProxyHelper());
    return *instance;
}

QString VXHttpProxyHelper::primaryHost()
{
    return platform::Settings::shared().string(kVXPromoServerHostSetting).trimmed();
}

QString VXHttpProxyHelper::fallbackHost()
{
    return platform::Settings::shared().string(kVXPromoServerFallbackHostSetting).trimmed();
}

QString VXHttpProxyHelper::serverScheme()
{
    QString scheme = platform::Settings::shared().string(kVXPromoServerSchemeSetting).trimmed().toLower();
    // An empty setting gives "https"; " HTTP " becomes "http".
    return scheme.isEmpty() ? QStringLiteral("https") : scheme;
}

QString VXHttpProxyHelper::primaryBaseUrl()
{
    QString host = primaryHost();
    return host.isEmpty() ? QString() : serverScheme() + "://" + host;
}

void VXHttpProxyHelper::loadProxyState()
{
    ProxyState& s = state();
    s.loaded = true;
    auto value = platform::PropertyList::readFile(VXUtils::documentsPath(kVXProxyStateFileName));
    // A missing file, or one that is not a dictionary, leaves the defaults: inactive, last check
    // 0.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return;
    QVariantMap map = value->toMap();
    QVariant active = map.value(kIsActiveKey);
    // Only a real boolean counts, so a stored string "true" is ignored.
    if (active.typeId() == QMetaType::Bool)
        s.active = active.toBool();
    QVariant lastCheck = map.value(kLastCheckKey);
    bool ok = false;
    double check = lastCheck.toDouble(&ok);
    // Non-numeric, NaN and infinite values keep the current time.
    if (ok && std::isfinite(check))
        s.lastCheck = check;
}

bool VXHttpProxyHelper::saveProxyState()
{
    const ProxyState& s = state();
    QVariantMap map { { kIsActiveKey, s.active }, { kLastCheckKey, s.lastCheck } };
    // Written to a temporary file and renamed: a crash never leaves a half-written switch.
    return platform::PropertyList::writeFile(VXUtils::documentsPath(kVXProxyStateFileName), map);
}

void VXHttpProxyHelper::setProxyFallbackActive(bool active)
{
    ensureLoaded();
    state().active = active;
    saveProxyState();
}

bool VXHttpProxyHelper::isProxyFallbackActive()
{
    ensureLoaded();
    return state().active;
}

void VXHttpProxyHelper::setLastPrimaryPingCheckToNow()
{
    ensureLoaded();
    // Changed in memory only; the file gets it at the next saveProxyState.
    state().lastCheck = platform::Clock::shared().now();
}

double VXHttpProxyHelper::lastPrimaryPingCheck()
{
    ensureLoaded();
    return state().lastCheck;
}

bool VXHttpProxyHelper::isPromoServerUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    for (const QString& host : { primaryHost(), fallbackHost() }) {
        // The configured host is parsed with the URL's own scheme, so a "host:port" setting yields
        // its port and a bare host gets the same default.
        const QUrl configured(scheme + "://" + host);
        if (!host.isEmpty() && configured.isValid() && configured.host().compare(url.host(), Qt::CaseInsensitive) == 0
            && configured.port(defaultPort) == url.port(defaultPort))
            return true;
    }
    return false;
}

QString VXHttpProxyHelper::getFallbackUrl(const QString& url)
{
    QString primary = primaryHost();
    QString fallback = fallbackHost();
    if (primary.isEmpty() || fallback.isEmpty())
        return url;
    QString result = url;
    return result.replace("://" + primary + "/", "://" + fallback + "/");
}

QString VXHttpProxyHelper::getUrl(const QString& url)
{
    ensureLoaded();
    return state().active ? getFallbackUrl(url) : url;
}

bool VXHttpProxyHelper::openUrl(const QString& url)
{
    QUrl u(getUrl(url), QUrl::StrictMode);
    if (!u.isValid() || u.isEmpty())
        return false;
    QString scheme = u.scheme().toLower();
    // The callers hand over addresses from the server's answer; the desktop opener would also
    // launch local files and handlers for other schemes.
    if ((scheme != "http" && scheme != "https") || u.host().isEmpty())
        return false;
    return platform::UrlOpener::openUrl(u);
}

bool VXHttpProxyHelper::areUrlsEqual(const QString& first, const QString& second)
{
    return getFallbackUrl(first) == getFallbackUrl(second);
}

void VXHttpProxyHelper::checkIfPrimaryAddressReachable()
{
    ensureLoaded();
    ProxyState& s = state();
    if (!s.active)
        return;
    double now = platform::Clock::shared().now();
    // The ping runs only when strictly more than the interval has passed: with an interval of 100,
    // a last check of 1000 and now 1100, 100 is not greater than 100, so nothing is sent.
    if (!(now - s.lastCheck > VXAppsGrid::sharedAppsGrid().appsGridRefreshInterval()))
        return;
    QString base = primaryBaseUrl();
    if (base.isEmpty())
        return;
    QString url = VXURLUtils::urlStringWithParameters(
        base + (VXAppsGrid::isNewsDebugMode() ? kTestPingPath : kPingPath), VXAppsGrid::genericProxyPingParams());
    auto request = VXAsyncHttpRequest::create(url, QStringLiteral("GET"), false);
    request->setIsContentTypeJSON(false);
    request->setTimeoutInterval(kPingTimeout);
    VXHttpProxyHelper& proxy = sharedProxy();
    request->setCallback(&proxy, [&proxy](VXAsyncHttpRequest& r) { proxy.gotPrimaryAddressReachable(r); });
    request->sendRequest();
    // Recorded when the request is sent, not when it is answered, so a ping that never answers
    // still waits a full interval. It reaches the file only when the answer is handled.
    s.lastCheck = now;
}

void VXHttpProxyHelper::gotPrimaryAddressReachable(VXAsyncHttpRequest& request)
{
    // Success turns the fallback off and saves. A failure keeps the fallback on and still writes
    // the check time set when the ping went out.
    if (request.isHTTPSuccess())
        setProxyFallbackActive(false);
    else
        saveProxyState();
}

void VXHttpProxyHelper::resetForTesting()
{
    // loaded goes back to false as well, so the next access reads the file again.
    state() = ProxyState {};
}

}
