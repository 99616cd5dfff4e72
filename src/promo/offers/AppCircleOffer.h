#pragma once

#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// One offer to install another app, from the recommendations of the offer-wall REST service or from
// the offer-wall service client: its title (may hold HTML entities), icon, where a tap leads, and for
// a display-ad offer the service's ad view. Held by shared_ptr; main thread.

namespace zolto {

class AppCircleOffer {
public:
    AppCircleOffer() = default;
    // From a recommendation entry: "@actionUrl", "@appName", "@appIconUrl" (texts; others read empty).
    explicit AppCircleOffer(const QJsonObject& dictionary);

    // Opens the referral URL in the desktop browser; false for anything but a web address.
    bool openDownloadURL() const;
    // The display-ad view of an offer of the service client; nullptr otherwise.
    QWidget* getTapJoyAd() const;

    // Downloads the offer's icon (no JSON headers) into appIcon; done runs once afterwards, whether
    // the download worked or not, and also at once (queued) when there is no web address to ask.
    static void loadAppIcon(const std::shared_ptr<AppCircleOffer>& offer, std::function<void()> done);

    QString appName;
    QImage appIcon;
    QString referralUrl;
    QString appIconURL;
    bool isTapJoyOffer = false;
    QPointer<QWidget> adView; // owned by the service client
};

}
