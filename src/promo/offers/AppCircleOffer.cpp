/*
 * Builds an offer from a recommendation entry, opens its referral address, hands out the service
 * client's ad view, and fetches the icon asynchronously. loadAppIcon is static and takes the offer
 * by shared_ptr so that the request callback can keep the offer alive until the icon is decoded
 * into it. The done callback is the only completion signal callers get.
 */
#include "promo/offers/AppCircleOffer.h"

#include "promo/http/VXHttpProxyHelper.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/ImageDecoder.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/util/VXJSONArrayExt.h"
#include "promo/util/VXWebUrl.h"

namespace zolto {

AppCircleOffer::AppCircleOffer(const QJsonObject& dictionary)
    : appName(VXJSONArrayExt::getStringFromJSONDict(dictionary, "@appName").value_or(QString()))
    , referralUrl(VXJSONArrayExt::getStringFromJSONDict(dictionary, "@actionUrl").value_or(QString()))
    , appIconURL(VXJSONArrayExt::getStringFromJSONDict(dictionary, "@appIconUrl").value_or(QString()))
{
}

bool AppCircleOffer::openDownloadURL() const
{
    return VXHttpProxyHelper::openUrl(referralUrl);
}

QWidget* AppCircleOffer::getTapJoyAd() const
{
    return isTapJoyOffer ? adView.data() : nullptr;
}

void AppCircleOffer::loadAppIcon(const std::shared_ptr<AppCircleOffer>& offer, std::function<void()> done)
{
    // A null offer or a non-web icon address still posts done to the main run loop instead of
    // calling it inline, so callers see the same asynchronous order either way.
    if (!offer || !isWebUrl(offer->appIconURL)) {
        platform::RunLoop::main().post(std::move(done));
        return;
    }
    auto request = VXAsyncHttpRequest::create(offer->appIconURL, "GET");
    request->setIsContentTypeJSON(false);
    // An app icon like the grid's, under the same bound.
    request->setMaximumBodySize(VXAppsGrid::maximumIconBytes());
    // The lambda holds the offer by value until the answer arrives. A failed request leaves
    // appIcon as it was and still calls done.
    request->setCallback([offer, done = std::move(done)](VXAsyncHttpRequest& r) {
        if (r.isHTTPSuccess())
            offer->appIcon = platform::ImageDecoder::decode(r.receivedData(), VXAppsGrid::iconBounds()).image;
        done();
    });
    request->sendRequest();
}

}
