#pragma once

#include <QString>
#include <QUrl>
#include <memory>

// The switch between the promotion server's primary and fallback host: kept across launches in
// Documents/"hphs.txt", applied to URLs by rewriting "://primary/" to "://fallback/", and turned
// back off by a daily ping of the primary host once the fallback is active. Hosts ("host[:port]")
// and the scheme are settings; with no hosts configured nothing is rewritten and no ping is sent.
// URLs are opened with the system only for http and https. Main thread only (no lock).

namespace zolto {

class VXAsyncHttpRequest;

inline constexpr const char* kVXProxyStateFileName = "hphs.txt";
inline constexpr const char* kVXPromoServerHostSetting = "PromoServerHost";
inline constexpr const char* kVXPromoServerFallbackHostSetting = "PromoServerFallbackHost";
inline constexpr const char* kVXPromoServerSchemeSetting = "PromoServerScheme";

class VXHttpProxyHelper : public std::enable_shared_from_this<VXHttpProxyHelper> {
public:
    // Receives the ping's completion; created on first use.
    static VXHttpProxyHelper& sharedProxy();

    static QString primaryHost();
    static QString fallbackHost();
    // "https" unless the setting names another ("http" for loopback test servers).
    static QString serverScheme();
    // scheme + "://" + primary host, e.g. "https://promo.example"; empty without a host.
    static QString primaryBaseUrl();

    static void loadProxyState();
    static bool saveProxyState();
    static void setProxyFallbackActive(bool active);
    static bool isProxyFallbackActive();
    static void setLastPrimaryPingCheckToNow();
    static double lastPrimaryPingCheck();

    static QString getFallbackUrl(const QString& url);
    static QString getUrl(const QString& url);
    // Rewrites, then asks the system to open the URL; false for an invalid URL and for any scheme
    // other than http and https.
    static bool openUrl(const QString& url);
    static bool areUrlsEqual(const QString& first, const QString& second);
    // Whether the URL is a web address on the primary or the fallback host (host and port as the
    // settings name them; without a port the scheme's own).
    static bool isPromoServerUrl(const QUrl& url);

    static void checkIfPrimaryAddressReachable();
    void gotPrimaryAddressReachable(VXAsyncHttpRequest& request);

    // Tests: forget the in-memory state so the next use reads "hphs.txt" again.
    static void resetForTesting();

    // The ping's answer finds a destroyed helper gone.
    ~VXHttpProxyHelper();

private:
    VXHttpProxyHelper() = default;
};

}
