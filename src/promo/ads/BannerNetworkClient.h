#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

// The door to one banner-ad network: it makes the network's banner view once (with the app's
// identifier at that network and the container frame), asks it for ads and reports back through a
// listener. This system ships no network client; a build that links one installs a factory. Without
// a factory, or when the factory has no client for a network, that network "is missing at run
// time" and the rotation skips it. Clients may call the listener from any thread; the rotation
// moves the calls to the main thread. create() and the factory run on the main thread.

namespace zolto {

class BannerNetworkClient {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void bannerDidLoadAd(QWidget* banner) = 0;
        virtual void bannerDidFailToLoadAd(QWidget* banner) = 0;
        virtual void bannerWillPresentFullScreen(QWidget* banner) = 0;
        virtual void bannerDidDismissFullScreen(QWidget* banner) = 0;
    };

    using Factory = std::function<std::unique_ptr<BannerNetworkClient>(int providerId, const QString& appIdentifier,
        const QRect& frame, Listener& listener)>;
    // Starts a network's session with the app's identifier ("initMobclix"); false when absent.
    using SessionStarter = std::function<bool(int providerId, const QString& appIdentifier)>;

    virtual ~BannerNetworkClient() = default;

    // The banner view; owned by the client, alive as long as it is.
    virtual QWidget* bannerView() = 0;
    virtual void requestAd() = 0;
    // True when the view already holds an ad at the moment it is asked for one.
    virtual bool isAdLoaded() const = 0;
    // Stops loading and detaches the listener; no listener call follows.
    virtual void stop() = 0;
    // The older of the network's two banner views (it is 2 points shorter on a phone).
    virtual bool isLegacyView() const { return false; }

    // Nothing (a missing client) without a factory or when it has none for the network.
    static std::unique_ptr<BannerNetworkClient> create(int providerId, const QString& appIdentifier,
        const QRect& frame, Listener& listener);
    static void setFactory(Factory factory);
    static bool startSession(int providerId, const QString& appIdentifier);
    static void setSessionStarter(SessionStarter starter);
};

}
