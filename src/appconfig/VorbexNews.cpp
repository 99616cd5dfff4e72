/*
 * Installs the app's VorbexNews as the shared news manager, ties it to the grid on each access,
 * and registers it as the house-ad banner's text-message handler while it lives. Showing a message
 * goes through the library's composer; the caller's finished callback runs whatever the result.
 */
#include "appconfig/VorbexNews.h"

#include "appconfig/AppsGridNews.h"
#include "promo/ads/VorbexAdView.h"

namespace zolto {

VorbexNews::~VorbexNews()
{
    // Clears the handler only when it still points here, so a handler installed later is not
    // dropped.
    if (VorbexAdView::smsHandler() == this)
        VorbexAdView::setSmsHandler(nullptr);
}

VXNews& VorbexNews::sharedNews()
{
    // Creates the manager only once; later calls reuse whatever is already installed.
    if (!VXNews::hasSharedNews())
        VXNews::setSharedNews(std::make_shared<VorbexNews>());
    VXNews& news = VXNews::sharedNews();
    // Runs on every call, so each access re-attaches the manager to the grid.
    news.attachToGrid(AppsGridNews::sharedAppsGridNews());
    // When the installed manager is another VXNews subclass, the banner's handler is left
    // unchanged.
    if (auto* vorbex = dynamic_cast<VorbexNews*>(&news))
        VorbexAdView::setSmsHandler(vorbex);
    return news;
}

std::optional<QString> VorbexNews::smsMessageFromUrl(const QString& url) const
{
    return VXNews::getSmsMsgFromUrl(url);
}

void VorbexNews::showSms(const QString& message, QWidget* parent, const QString& analyticsSource,
    const QString& originalUrl, std::function<void()> finished)
{
    (void)parent; // the composer is a window of its own here
    // The composer's result is discarded; a null finished callback is allowed and skipped.
    VXNews::showSmsWithMSg(message, [finished = std::move(finished)](int) {
        if (finished)
            finished();
    }, analyticsSource, originalUrl);
}

}
