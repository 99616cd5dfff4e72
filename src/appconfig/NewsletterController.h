#pragma once

#include "platform/core/RunLoop.h"
#include "platform/services/MailComposer.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Asks the user, at most twice and at least two days apart, whether to subscribe to the maker's
// newsletter. "YES" opens a mail to the newsletter address carrying a subscription token derived
// from the device, so the maker's server can recognise the subscription (which the grid answer then
// reports, ending the asking). The ask state lives in Documents/"letter.txt" (a property list with
// "askCount", "askDate", "code"), written whole. One per process; main thread only.

namespace zolto {

class VXAsyncHttpRequest;

class NewsletterController : public std::enable_shared_from_this<NewsletterController>, public platform::RunLoopOwner {
public:
    // Who asked for the prompt: the alert and the mail composer show over its view, and it hears
    // when the prompt is over.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual QWidget* newsletterPresenterView() { return nullptr; }
        virtual void didCloseNewsletterSubscription() { }
    };

    // Told after a sent mail (nothing in the app sets one).
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void newsletterSubscriptionMailSent() { }
    };

    static constexpr int kQuestionAlertTag = 766;
    static constexpr int kMailResultAlertTag = 888;
    static constexpr double kAskInterval = 172800.0;
    static constexpr double kDismissDelay = 0.5;
    static constexpr int kMaximumAskCount = 2;
    static inline const QString kLetterFileName = QStringLiteral("letter.txt");
    static inline const QString kAskCountKey = QStringLiteral("askCount");
    static inline const QString kAskDateKey = QStringLiteral("askDate");
    static inline const QString kCodeKey = QStringLiteral("code");
    static inline const QString kSaltSetting = QStringLiteral("NewsletterSubscriptionSalt");
    static inline const QString kQuestion = QStringLiteral("Subscribe to Chirra Pals Newsletter?");
    static inline const QString kDefaultSubject = QStringLiteral("I subscribe to the Chirra Pals Newsletter");
    static inline const QString kDefaultBody = QStringLiteral("Notify me about new apps and other fun stuff from Vorbex.");
    static inline const QString kTokenLabel = QStringLiteral("Subscription token:");
    static inline const QString kCannotSendMail = QStringLiteral("Cannot send email, your email client is not configured.");
    // The mail client took the mail; the person sends it from there.
    static inline const QString kMailSent = platform::MailComposer::kHandedOverText;
    static inline const QString kMailSaved = QStringLiteral("Mail was saved to drafts folder.");
    static inline const QString kMailNotSent = QStringLiteral("Mail was not sent. Error:");
    static inline const QString kCheckPhonePath = QStringLiteral("/rest/chirraPals/v2/newsletter/is-subscribed/iPhone/");
    static inline const QString kCheckTabletPath = QStringLiteral("/rest/chirraPals/v2/newsletter/is-subscribed/iPad/");

    NewsletterController() = default;
    ~NewsletterController() override;

    static NewsletterController& sharedNewsletter();
    static std::shared_ptr<NewsletterController> sharedNewsletterPointer();
    static void resetSharedNewsletter(); // tests

    // The platform's mail composer can send (or keep) a message.
    static bool canSendMail();

    // Shows the prompt unless the user is not to be asked now; answers whether that was so.
    bool checkIfUserHasSubscribedToNewsletter(Presenter* presenter);
    bool hasUserSubscribedToNewsletter();
    // askCount -1: from the about screen (always asks).
    void showNewsletterSubscribeDialog(Presenter* presenter, int askCount);
    void alertViewDidDismiss(int tag, int buttonIndex);
    void showNewsleterRegisterEmailView();
    // result: 0 cancelled, 1 saved, 2 sent, 3 failed.
    void mailComposeControllerDidFinish(int result, const QString& error);
    void sendMailDismissMailDialog();
    void closeNewsletterSubscription();
    QString getNewCode() const;
    void userWasAskedToSubscribeToNewsletter(bool done, const std::optional<QString>& code);
    void forceGridUpdateWithCode(const QString& code);
    static bool canUserSubscribeToNewsletter();
    static QString letterFilePath();

    // Dormant: asks the server, with a doubling interval, whether it knows the subscription.
    void startCheckingForNewsletterSubscription();
    void newsletterCheckLoop();
    static void checkOnServerIfSubscribedToNewsletter(std::function<void(VXAsyncHttpRequest&)> callback);
    static std::optional<bool> parseNewsletterSubscriptionResponse(const VXAsyncHttpRequest& request);
    // The body of a successful answer: YES for "subscribed" = "true"; nullopt when it is no object.
    static std::optional<bool> parseNewsletterSubscriptionAnswer(const QByteArray& body);
    void gotNewsletterSubscriptionStatus(VXAsyncHttpRequest& request);
    void stopCheckingForNewsletterSubscriptionStatus();

    bool didShowNewsletterAlert() const { return m_didShowNewsletterAlert; }
    bool didSendNewsletterMail() const { return m_didSendNewsletterMail; }
    int lastAskCount() const { return m_lastAskCount; }
    const QString& eventAppendAskCount() const { return m_eventAppendAskCount; }
    const QString& pendingCode() const { return m_pendingCode; }
    // The code the next grid request would carry (the grid protocol has no place for it yet).
    const QString& subscriptionCodeToSend() const { return m_subscriptionCodeToSend; }
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    Presenter* presenter() const { return m_viewCont; }
    // A presenter going away calls this, so the prompt never calls it afterwards.
    void forgetPresenter(Presenter* presenter);
    qint64 newsletterCheckInterval() const { return m_newsletterCheckInterval; }
    bool mailComposerShown() const { return m_mailShown; }

private:
    std::optional<QVariantMap> readLetter() const;
    void showAlert(const QString& title, const QString& message, int tag, bool withDelegate);
    QWidget* presenterView() const;

    Presenter* m_viewCont = nullptr; // not owned; its owner outlives the prompt or clears it
    QString m_pendingCode;
    bool m_mailShown = false;
    int m_lastAskCount = 0;
    QString m_eventAppendAskCount;
    bool m_didShowNewsletterAlert = false;
    bool m_didSendNewsletterMail = false;
    Delegate* m_delegate = nullptr;
    qint64 m_newsletterCheckInterval = 0;
    platform::TimerId m_checkLoop = 0;
    QString m_subscriptionCodeToSend;
};

}
