#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What the house-ad banner needs of the news feature's text-message actions: finding a message in
// an action address and showing the message composer. The app's news manager (VorbexNews) installs
// itself as the handler while it lives; without one no address is treated as a text message and
// the device cannot send text ("vxmsg" = 0). On a desktop, which cannot send text, a text-message
// action opens nothing: neither a composer nor the address in the browser. Main thread.

namespace zolto {

class VorbexAdSmsHandler {
public:
    virtual ~VorbexAdSmsHandler() = default;
    // The message of an SMS action address ("vxmsg://..." or a click-count address wrapping one).
    virtual std::optional<QString> smsMessageFromUrl(const QString& url) const = 0;
    virtual bool canUseSmsView() const = 0;
    // Shows the composer over parent; finished runs once when it is dismissed.
    virtual void showSms(const QString& message, QWidget* parent, const QString& analyticsSource,
        const QString& originalUrl, std::function<void()> finished) = 0;
};

}
