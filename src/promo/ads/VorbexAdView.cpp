/*
 * Implements the house banner. refreshAd picks between the bundled offline picture and a two-step
 * server fetch: first the ad description, then its image. Each answer is checked against
 * m_requestSequence, so only the latest request's replies count. A good fetch moves the pending
 * description into the action and image addresses, draws the picture through one child ImageView
 * and reports success to the delegate; every failure records its reason, logs it and reports
 * failure. Touches open the action, pass text-message actions to the class-wide SMS handler, or
 * report a click on the offline banner.
 */
#include "promo/ads/VorbexAdView.h"

#include "animation/PermutationGenerator.h"
#include "platform/core/Bundle.h"
#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/services/DeviceIdentity.h"
#include "platform/ui/ImageView.h"
#include "promo/ads/VorbexAdSmsHandler.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGridInstalls.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/util/VXJSONArrayExt.h"
#include "promo/util/VXURLUtils.h"
#include "promo/util/VXUtils.h"
#include "promo/util/VXWebUrl.h"

#include <QLocale>
#include <QMouseEvent>
#include <QUrl>
#include <cmath>

namespace zolto {

namespace {

// Shared by every view and replaced through setSmsHandler; this file never deletes it.
VorbexAdSmsHandler* g_smsHandler = nullptr;

// The offline picture's name and the bag that draws from it; the bag is rebuilt when the device's
// picture name changes.
struct OfflineBanners {
    QString name;
    std::optional<PermutationGenerator<QString>> bag;
};

OfflineBanners& offlineBanners()
{
    static OfflineBanners instance;
    return instance;
}

// The tablet test comes first, so a tablet gets the tablet picture whatever its display.
QString offlineBannerName()
{
    if (platform::Device::isTablet())
        return QString::fromLatin1(kVorbexAdOfflineTablet);
    return QString::fromLatin1(VXUtils::isRetinaDisplay() ? kVorbexAdOfflineRetinaPhone : kVorbexAdOfflinePhone);
}

}

VorbexAdView::VorbexAdView(const AdProvider& provider, int format, Delegate* delegate, QWidget* parent)
    : QWidget(parent)
    , m_adProvider(provider)
    , m_adFormat(format)
    , m_delegate(delegate)
{
    // Child widgets are clipped to the banner, as the banner's content must be.
    resize(getRectForFormat(format));
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The offline load and a bad-address failure both go through callLater, so they run after the
    // constructor returns.
    refreshAd();
}

VorbexAdView::~VorbexAdView() = default;

platform::ImageDecoder::Bounds VorbexAdView::imageBounds()
{
    // The pixel limit comes from the setting, bounded against the default; the box is the tablet
    // format doubled, 1456 x 180.
    return { platform::Transfer::boundSetting(QStringLiteral("AdMaximumImagePixels"), kDefaultMaximumImagePixels),
        getRectForFormat(kFormatTablet) * 2 };
}

QSize VorbexAdView::getRectForFormat(int format)
{
    // Any format other than kFormatTablet, unknown values included, gets the phone size.
    return format == kFormatTablet ? QSize(728, 90) : QSize(320, 50);
}

int VorbexAdView::formatForDevice()
{
    return platform::Device::isTablet() ? kFormatTablet : kFormatPhone;
}

void VorbexAdView::setAdProvider(const AdProvider& provider)
{
    // Setting the same provider keeps the request spacing and any answer still in flight.
    if (provider == m_adProvider)
        return;
    m_adProvider = provider;
    // Zeroing the start time lets the next refreshAd pass the spacing check at once.
    m_adLoadStart = 0;
    // Answers still on their way belong to the old provider.
    ++m_requestSequence;
}

void VorbexAdView::refreshAd()
{
    // The offline provider never uses the network and ignores the spacing; the 0.1 s delay keeps
    // its report off the caller's stack.
    if (m_adProvider.providerId() == AdProvider::VorbexDefault) {
        callLater(0.1, [this] { loadDefaultAdFromDisk(); });
        return;
    }
    const double now = platform::Clock::shared().now();
    // Example: last request at 1000 s, now 1015 s, and 15 < 20, so no request is made; a loaded
    // view reports success again after 0.1 s, while an unloaded one reports nothing.
    if (now - double(m_adLoadStart) >= kMinimumRequestSpacing)
        getNewAdFromServer();
    else if (m_isAdLoaded)
        callLater(0.1, [this] { reportSuccess(); });
}

QString VorbexAdView::getParametersForRequest() const
{
    // A retina phone asks for 640 x 100; a tablet without retina asks for 728 x 90.
    const QSize size = getRectForFormat(m_adFormat) * (VXUtils::isRetinaDisplay() ? 2 : 1);
    QVariantMap params {
        { "w", size.width() },
        { "h", size.height() },
    };
    if (m_adProvider.providerId() == AdProvider::VorbexPersonalised) {
        const QString salt = platform::Settings::shared().string(kVorbexAdCidSaltSetting);
        // cid is the SHA-1 text of the device identifier followed by the salt setting, so the raw
        // identifier is not in the query.
        params.insert("cid", VXURLUtils::sha1StringWithString(platform::DeviceIdentity::uniqueIdentifier() + salt));
        params.insert("appid", VXAppsGridItem::getAppURLScheme());
        params.insert("v", VXAppsGridItem::getAppVersion());
        params.insert("platform", platform::Device::isTablet() ? "iPad" : "iPhone");
        // Language part only: a locale named fr_CA gives fr.
        params.insert("lc", QLocale().name().section('_', 0, 0));
        // Tells the server whether a text-message action can work here; 0 without a handler.
        params.insert("vxmsg", g_smsHandler && g_smsHandler->canUseSmsView() ? "1" : "0");
    }
    return VXURLUtils::createQueryStringFromDict(params);
}

void VorbexAdView::getNewAdFromServer()
{
    const QString& base = m_adProvider.providerUrl();
    // The start time is stored before the address check, so a bad address also starts the
    // 20-second spacing.
    m_adLoadStart = qint64(std::floor(platform::Clock::shared().now()));
    // Taking a new number makes the answers of every earlier request stale.
    const int requestId = ++m_requestSequence;
    if (!isWebUrl(base)) {
        // Reported later, as an answer would be: the caller is still setting up.
        callLater(0, [this, requestId] {
            // A newer request or a provider change in the meantime drops this failure.
            if (requestId == m_requestSequence)
                reportFailure(QStringLiteral("The ad server address is not a web address."));
        });
        return;
    }
    // A base that already holds a query gets the parameters after "&", otherwise after "?".
    const QString url = base + (base.contains('?') ? "&" : "?") + getParametersForRequest();
    const bool personalised = m_adProvider.providerId() == AdProvider::VorbexPersonalised;
    auto request = VXAsyncHttpRequest::create(url, personalised ? "POST" : "GET");
    request->setRequestId(requestId);
    request->setTimeoutInterval(kRequestTimeout);
    request->setCallback(static_cast<const platform::RunLoopOwner*>(this), [this](VXAsyncHttpRequest& r) { gotNewAdFromServer(r); });
    std::optional<QString> body;
    // Only the personalised POST carries a body: the installed apps, comma-joined after "ia=".
    if (personalised)
        body = "ia=" + VXAppsGridInstalls::sharedInstalls().getInstalledAppsArray().join(',');
    request->sendRequestWithBody(body);
}

void VorbexAdView::gotNewAdFromServer(VXAsyncHttpRequest& request)
{
    // Stale answers are dropped without any delegate call.
    if (request.requestId() != m_requestSequence)
        return;
    std::optional<QJsonObject> ad;
    if (request.isHTTPSuccess()) {
        const auto text = request.getDataAsString();
        const auto doc = text ? VXJSONArrayExt::getDictionaryFromJSONStr(*text) : std::nullopt;
        if (doc && doc->isObject()) {
            const auto ads = VXJSONArrayExt::getArrayFromJSONDict(doc->toObject(), "ad");
            // Only the first entry of "ad" counts, and only when it has text imageURL and
            // actionURL and the image is a web address.
            if (ads && !ads->isEmpty() && ads->first().isObject()) {
                const QJsonObject first = ads->first().toObject();
                const auto image = VXJSONArrayExt::getStringFromJSONDict(first, "imageURL");
                if (image && VXJSONArrayExt::getStringFromJSONDict(first, "actionURL") && isWebUrl(*image))
                    ad = first;
            }
        }
    }
    if (!ad) {
        // An HTTP success with unusable content reports the malformed-JSON text; a failed transfer
        // reports the transfer's own error.
        reportFailure(request.isHTTPSuccess() ? QString::fromLatin1(kVorbexAdErrorMalformedJson) : request.getErrorString());
        return;
    }
    // Held until the picture decodes; the shown action and image addresses change only then.
    m_pendingAd = ad;
    // The image request carries the same number, so it is judged against the same sequence.
    getNewAdImage(ad->value("imageURL").toString(), request.requestId());
}

void VorbexAdView::getNewAdImage(const QString& url, int requestId)
{
    // When the same picture is already showing, the download is skipped and success is reported at
    // once.
    if (m_isAdLoaded && url == m_adImageUrl) {
        reportSuccess();
        return;
    }
    auto request = VXAsyncHttpRequest::create(url, "GET");
    request->setIsContentTypeJSON(false);
    request->setMaximumBodySize(platform::Transfer::boundSetting(QStringLiteral("AdMaximumImageBytes"), kDefaultMaximumImageBytes));
    request->setRequestId(requestId);
    request->setTimeoutInterval(kRequestTimeout);
    request->setCallback(static_cast<const platform::RunLoopOwner*>(this), [this](VXAsyncHttpRequest& r) { gotNewAdImage(r); });
    request->sendRequest();
}

void VorbexAdView::gotNewAdImage(VXAsyncHttpRequest& request)
{
    // A refresh or provider change during the download discards this picture.
    if (request.requestId() != m_requestSequence)
        return;
    QImage image;
    if (request.isHTTPSuccess())
        image = platform::ImageDecoder::decode(request.receivedData(), imageBounds()).image;
    if (image.isNull()) {
        reportFailure(request.isHTTPSuccess() ? QString::fromLatin1(kVorbexAdErrorMalformedImage) : request.getErrorString());
        return;
    }
    proccessNewAdData(image);
}

void VorbexAdView::proccessNewAdData(const QImage& image)
{
    // An image with no description waiting is reported as a failure, not shown.
    if (!m_pendingAd) {
        reportFailure(QString::fromLatin1(kVorbexAdErrorNoPendingAd));
        return;
    }
    m_adActionUrl = m_pendingAd->value("actionURL").toString();
    m_adImageUrl = m_pendingAd->value("imageURL").toString();
    m_pendingAd.reset();
    // An equal picture is not redrawn; the loaded flag and the success report follow either way.
    if (image != m_adImage)
        displayImage(image);
    m_isAdLoaded = true;
    reportSuccess();
}

void VorbexAdView::displayImage(const QImage& source)
{
    const QSize size = getRectForFormat(m_adFormat);
    if (!m_adView) {
        m_adView = new platform::ImageView(this);
        m_adView->setObjectName(QStringLiteral("adView"));
    }
    m_adView->setGeometry(QRect(QPoint(0, 0), size));
    resize(size);

    QImage image = source;
    // A 640 x 100 picture on a retina phone is taken as double resolution, so it fills 320 x 50
    // points instead of being cropped.
    if (m_adFormat != kFormatTablet && VXUtils::isRetinaDisplay() && image.size() == QSize(640, 100))
        image.setDevicePixelRatio(2.0);
    const double scale = image.devicePixelRatio();
    const QSizeF points = platform::ImageLoader::pointSize(image);
    // Crop example: an 800 x 100 picture at ratio 1 on a phone is 800 points wide, more than 320,
    // so the top-left 320 x 50 pixels are kept.
    if (points.width() > size.width() || points.height() > size.height()) {
        const QRect pixels(0, 0, std::min(image.width(), int(std::lround(size.width() * scale))),
            std::min(image.height(), int(std::lround(size.height() * scale))));
        image = image.copy(pixels);
        // The crop keeps the source's ratio, so its pixels still map to the banner's points.
        image.setDevicePixelRatio(scale);
    }
    // The uncropped source is kept, so later comparisons are against the picture as received.
    m_adImage = source;
    m_adView->setImage(image);
    m_adView->show();
}

void VorbexAdView::loadDefaultAdFromDisk()
{
    // Cleared so that a touch on the offline banner finds no action and reports a click instead.
    m_adImageUrl.clear();
    m_adActionUrl.clear();
    m_pendingAd.reset();
    OfflineBanners& banners = offlineBanners();
    const QString name = offlineBannerName();
    if (!banners.bag || banners.name != name) {
        banners.name = name;
        banners.bag.emplace(std::vector<QString> { name });
    }
    // A draw that yields nothing falls back to an empty name.
    const QString next = banners.bag->nextObject().value_or(QString());
    const QString path = platform::Bundle::pathForResource(next, {});
    // A missing resource and an unreadable file both end in the no-default-image failure.
    const QImage image = path.isEmpty() ? QImage() : platform::ImageLoader::load(path);
    if (image.isNull()) {
        reportFailure(QString::fromLatin1(kVorbexAdErrorNoDefaultImage));
        return;
    }
    if (image != m_adImage)
        displayImage(image);
    m_isAdLoaded = true;
    reportSuccess();
}

void VorbexAdView::reportSuccess()
{
    if (m_delegate)
        m_delegate->VorbexAdRequestSucceeded(*this);
}

void VorbexAdView::reportFailure(const QString& reason)
{
    // The reason is kept for lastError before it is logged.
    m_lastError = reason;
    platform::Log::print("house ad: %s\n", qPrintable(reason));
    if (m_delegate)
        m_delegate->VorbexAdRequestFailed(*this);
}

void VorbexAdView::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted even when nothing follows, so it does not reach the widgets beneath.
    event->accept();
    if (!m_isAdLoaded)
        return;
    if (!m_adActionUrl.isEmpty()) {
        // Without a handler no address counts as a text message, and the address goes to the
        // browser.
        const auto message = g_smsHandler ? g_smsHandler->smsMessageFromUrl(m_adActionUrl) : std::nullopt;
        if (message && !g_smsHandler->canUseSmsView()) {
            // The browser would only be sent on to a "vxmsg://" address it cannot open.
            platform::Log::print("house ad: a text-message action, and this device cannot send text\n");
            return;
        }
        if (message) {
            // The delegate pauses first; the matching dismiss comes from messageComposerDidFinish
            // once the composer's finished call runs.
            if (m_delegate)
                m_delegate->VorbexAdWillPresentFullScreen(*this);
            g_smsHandler->showSms(*message, window(), QString::fromLatin1(kVorbexAdAnalyticsSource), m_adActionUrl,
                bindOwned([this] { messageComposerDidFinish(); }));
            return;
        }
        VXHttpProxyHelper::openUrl(m_adActionUrl);
        return;
    }
    // Only the offline banner reports a click without an action; other providers do nothing here.
    if (m_adProvider.providerId() == AdProvider::VorbexDefault && m_delegate)
        m_delegate->VorbexAdClickOnDefaultAd(*this);
}

void VorbexAdView::messageComposerDidFinish()
{
    // Recorded on each dismissal of the composer.
    VXAnalitics::event(kVorbexAdSmsSendEvent, { { "source", kVorbexAdAnalyticsSource } });
    if (m_delegate)
        m_delegate->VorbexAdDidDismissFullScreen(*this);
}

void VorbexAdView::setSmsHandler(VorbexAdSmsHandler* handler)
{
    // Replaces any earlier handler; null removes it.
    g_smsHandler = handler;
}

VorbexAdSmsHandler* VorbexAdView::smsHandler()
{
    return g_smsHandler;
}

void VorbexAdView::resetDefaultAdsForTesting()
{
    // The next offline load rebuilds the bag from the device's picture name.
    offlineBanners() = OfflineBanners {};
}

}
