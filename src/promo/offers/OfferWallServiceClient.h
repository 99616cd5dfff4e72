#pragma once

#include <QString>

class QWidget;

// The offer-wall service's client library, told by role: featured apps, the user's points and
// spending them, and a display ad. Its answers arrive as notifications on the default centre (names
// below, posted on the main thread). This system ships no client: none is installed, so every
// request for an offer fails at once. Tests install a fake. Main thread.

namespace zolto {

// userInfo "points" (int).
inline constexpr const char* kOfferWallPointsNotification = "OfferWallPointsReceived";
// userInfo "points" (int): what is left after spending.
inline constexpr const char* kOfferWallPointsSpentNotification = "OfferWallPointsSpent";
// userInfo "iconURL", "name", "redirectURL" (texts); without "name" there is no featured app.
inline constexpr const char* kOfferWallFeaturedAppNotification = "OfferWallFeaturedAppReceived";

class OfferWallServiceClient {
public:
    // The receiver of display ads (the service client's "display-ad delegate").
    class DisplayAdDelegate {
    public:
        virtual ~DisplayAdDelegate() = default;
        virtual void didReceiveAd(QWidget* adView, const QString& clickUrl) = 0;
        virtual void didFailToReceiveAd() = 0;
        virtual QString adContentSize() const = 0;
        virtual bool shouldRefreshAd() const = 0;
    };

    virtual ~OfferWallServiceClient() = default;

    // -1: no limit.
    virtual void setFeaturedAppDisplayCount(int count) = 0;
    virtual void requestFeaturedApp(const QString& deviceIdentifier) = 0;
    virtual void requestPoints() = 0;
    virtual void spendPoints(int points) = 0;
    virtual void requestDisplayAd(DisplayAdDelegate* delegate) = 0;
    virtual void refreshDisplayAd() = 0;
    // No call reaches the delegate afterwards.
    virtual void detachDisplayAdDelegate(DisplayAdDelegate* delegate) = 0;

    // Not owned; nullptr (the default) when no client is linked.
    static OfferWallServiceClient* shared();
    static void setShared(OfferWallServiceClient* client);
};

}
