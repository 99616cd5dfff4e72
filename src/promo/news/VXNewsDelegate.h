#pragma once

#include <optional>

// What the news manager tells and asks its delegate (the scene). Every call has a neutral default:
// a manager without a delegate, or a delegate that does not answer a question, reads as "no".
// The optional answers are empty when the delegate does not answer the question, which the
// manager treats differently from an answer. Main thread.

namespace zolto {

class VXNewsItem;

class VXNewsDelegate {
public:
    virtual ~VXNewsDelegate() = default;

    // A splash became ready within the launch window; the delegate shows it when it can.
    virtual void VorbexNewsNewSplashScreenReady() { }
    virtual bool didReceivePushNotification() { return false; }
    virtual bool isSingleSignOnStart() { return false; }
    // Every news item of a fresh grid answer, before it is compared with the stored one.
    virtual void VorbexNewsUpdateWithNewsItem(const VXNewsItem& item) { (void)item; }
    virtual void VorbexNewsDidClose() { }
    // Empty: the delegate has no opinion, the splash may show.
    virtual std::optional<bool> canOpenVXNewsItem(const VXNewsItem& item) { (void)item; return std::nullopt; }
    // True: the delegate performed the action itself. Empty or false: the manager does.
    virtual std::optional<bool> handleVXNewsItemAction(const VXNewsItem& item) { (void)item; return std::nullopt; }
    virtual void didCloseNewsAlert() { }
};

}
