#pragma once

#include "promo/ads/VorbexAdSmsHandler.h"
#include "promo/news/VXNews.h"

// The app's news manager: the library's, installed as the single instance and connected to the
// shared grid (which hands it the "news" of fresh answers and asks it for the stored timestamp).
// It is also the house-ad banner's way to text-message actions, installed while it lives: the
// same rules as the news splash (a "vxmsg://" address or a click-count address wrapping one, the
// message composer, "smsOpened"). Main thread.

namespace zolto {

class VorbexNews : public VXNews, public VorbexAdSmsHandler {
public:
    VorbexNews() = default;
    ~VorbexNews() override;

    // The installed manager; when none is installed, creates and installs this class. Either way
    // the manager is made the grid's news source and a receiver of its answers.
    static VXNews& sharedNews();

    // VorbexAdSmsHandler
    std::optional<QString> smsMessageFromUrl(const QString& url) const override;
    bool canUseSmsView() const override { return VXNews::canUseSmsView(); }
    void showSms(const QString& message, QWidget* parent, const QString& analyticsSource,
        const QString& originalUrl, std::function<void()> finished) override;
};

}
