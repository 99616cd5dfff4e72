#pragma once

#include "platform/services/FacebookLoginReceiver.h"
#include "platform/ui/FacebookPublishDialog.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QWidget;

// The Facebook client: one session object (application id, access token, expiry) shared by the
// scene and the sharing screen, the log-in, REST and Graph requests, and the feed dialog. All
// endpoints come from settings. The log-in opens the authorisation page in the desktop browser
// with a redirect to a loopback port this client listens on; the return carries a random state
// that must match the pending log-in, and a code the client exchanges for the token together with
// the log-in's PKCE verifier (a desktop app has no client secret to keep). A return can also come
// in as an "fb<AppId>://" URL (the launch's --open-url), accepted only while a log-in is pending.
// Every call that carries the code, the verifier or the token follows SecretTransport's rule; a
// refused one fails with a message. The client keeps the token in memory only: its owner stores it.
// Threads: main thread only; every callback comes from the main event loop.

namespace platform {

class Transfer;

struct FacebookError {
    int code = 0;
    QString domain;
    QString description;
};

class FacebookRequest {
public:
    // Which thread: the main thread. No call after cancelConnection() or after the context given
    // with the request is destroyed.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void requestLoading(FacebookRequest*) { }
        virtual void requestDidLoad(FacebookRequest*, const QVariant&) { }
        virtual void requestDidFailWithError(FacebookRequest*, const FacebookError&) { }
        virtual void requestWasCancelled(FacebookRequest*) { }
        virtual void requestDidSendBodyData(FacebookRequest*, qint64 /*written*/, qint64 /*total*/) { }
    };

    const QVariantMap& params() const { return m_params; }
    // The request's "actionType" parameter.
    QString actionType() const { return m_params.value(QStringLiteral("actionType")).toString(); }
    bool isFinished() const { return m_finished; }
    // Stops the transfer without any further callback (the caller carries on by itself).
    void cancelConnection();

private:
    friend class FacebookClient;
    QVariantMap m_params;
    Delegate* m_delegate = nullptr;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    QPointer<Transfer> m_transfer;
    bool m_finished = false;
};

class FacebookDialog {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void dialogDidComplete(FacebookDialog*) { }
        virtual void dialogDidNotComplete(FacebookDialog*) { }
        virtual void dialogDidFailWithError(FacebookDialog*, const FacebookError&) { }
    };
    const QVariantMap& params() const { return m_params; }
    QString actionType() const { return m_params.value(QStringLiteral("actionType")).toString(); }
    FacebookPublishDialog* view() const { return m_view; }

private:
    friend class FacebookClient;
    QVariantMap m_params;
    Delegate* m_delegate = nullptr;
    QPointer<FacebookPublishDialog> m_view;
};

class FacebookClient final : public QObject {
public:
    // The log-in's result; main thread.
    class SessionDelegate {
    public:
        virtual ~SessionDelegate() = default;
        virtual void fbDidLogin() { }
        virtual void fbDidNotLogin(bool /*cancelled*/) { }
        virtual void fbDidLogout() { }
    };

    // Settings.
    static inline const QString kAppIdSetting = QStringLiteral("FacebookAppId");
    static inline const QString kAppIdTabletSetting = QStringLiteral("FacebookAppIdIpad");
    static inline const QString kAuthorizeUrlSetting = QStringLiteral("FacebookAuthorizeUrl");
    static inline const QString kGraphUrlSetting = QStringLiteral("FacebookGraphUrl");
    static inline const QString kRestUrlSetting = QStringLiteral("FacebookRestUrl");
    // How long a log-in waits for the browser's return before it gives up (seconds).
    static inline const QString kLoginTimeoutSetting = QStringLiteral("FacebookLoginTimeoutSeconds");
    static constexpr int kDefaultLoginTimeoutSeconds = 180;
    // Error codes and domains the callers tell apart.
    static constexpr int kErrorSessionExpired = 102;
    static constexpr int kErrorNotConnected = -1009;
    // The secure connection failed; the description says why, in words.
    static constexpr int kErrorSecureConnectionFailed = -1202;
    static constexpr int kErrorCancelled = -999;
    static inline const QString kErrorDomain = QStringLiteral("facebookErrDomain");
    static inline const QString kNetworkErrorDomain = QStringLiteral("NSURLErrorDomain");
    static inline const QString kCancelErrorDomain = QStringLiteral("FBRequestCancel");
    // Where a log-in that may outlive the process keeps its state, redirect and PKCE verifier (a
    // credential: it would let a forged return through).
    static inline const QString kPendingLoginKey = QStringLiteral("facebook-loginState");
    // Answers above this size fail like a network failure.
    static constexpr qint64 kMaxAnswerBytes = 1 << 20;

    FacebookClient(const QString& appId, SessionDelegate* delegate, QObject* parent = nullptr);
    ~FacebookClient() override;

    // The application id for this device (phone or tablet setting).
    static QString appIdForDevice();

    const QString& appId() const { return m_appId; }
    SessionDelegate* sessionDelegate() const { return m_sessionDelegate; }
    void setSessionDelegate(SessionDelegate* delegate) { m_sessionDelegate = delegate; }
    const QString& accessToken() const { return m_accessToken; }
    void setAccessToken(const QString& token) { m_accessToken = token; }
    const QDateTime& expirationDate() const { return m_expirationDate; }
    void setExpirationDate(const QDateTime& date) { m_expirationDate = date; }
    // A token is held and its expiry lies ahead.
    bool isSessionValid() const;

    // Why the last log-in ended without a session, for the message the person gets.
    enum class LoginFailure { None, NotConfigured, Cancelled, Declined, TimedOut, Failed };

    // The application id and the endpoints a log-in needs are set, and may carry secrets.
    bool isConfigured() const;
    // The PKCE challenge of a verifier: base64url of its SHA-256, without padding (S256).
    static QString codeChallenge(const QString& verifier);
    // An answer decoded: an object, a list, or a plain value. A boolean or a 0/1 number reads as
    // the text "0" or "1", the way the REST answers were read. nullopt for text that is no JSON.
    static std::optional<QVariant> decodeAnswer(const QByteArray& body);
    // The service's error inside a decoded answer, if it is one.
    static std::optional<FacebookError> answerError(const QVariant& answer);
    // Opens the authorisation page in the browser and waits for its return on a loopback port,
    // at most the log-in time-out. The session delegate gets fbDidLogin or fbDidNotLogin.
    void authorize(const QStringList& permissions);
    bool isLoginPending() const;
    // Gives up a log-in that waits for the browser: the loopback port closes and the session
    // delegate gets fbDidNotLogin(true). Nothing happens when no log-in waits here.
    void cancelLogin();
    LoginFailure lastLoginFailure() const { return m_lastLoginFailure; }
    // A return from the authorisation page (the loopback redirect or an "fb<AppId>://" URL).
    // false when it is ignored: no pending log-in, another scheme, a state that does not match.
    bool handleOpenURL(const QUrl& url);
    // The loopback address the browser returns to, while a log-in waits.
    QUrl redirectUrl() const;
    // Drops the token, the cookies and any pending log-in; the delegate (if any) is told.
    void logout(SessionDelegate* delegate = nullptr);

    // REST method and Graph path requests; context (optional) is the delegate's QObject: once it
    // is destroyed no callback is made. QByteArray values go as file parts of a multipart body.
    FacebookRequest* requestWithMethodName(const QString& method, const QVariantMap& params, const QString& httpMethod,
        FacebookRequest::Delegate* delegate, QObject* context = nullptr);
    FacebookRequest* requestWithGraphPath(const QString& path, const QVariantMap& params, const QString& httpMethod,
        FacebookRequest::Delegate* delegate, QObject* context = nullptr);
    // The most recently started request (kept until the next starts or the client goes).
    FacebookRequest* getRequest() const { return m_lastRequest.get(); }

    // The feed dialog ("stream.publish"): shows the attachment over host and, when the user shares,
    // posts it to the Graph path "me/feed".
    FacebookDialog* dialog(const QString& action, const QVariantMap& params, FacebookDialog::Delegate* delegate, QWidget* host);
    FacebookDialog* currentDialog() const { return m_dialog.get(); }

private:
    FacebookRequest* startRequest(const QUrl& url, const QVariantMap& params, const QString& httpMethod, bool multipart,
        FacebookRequest::Delegate* delegate, QObject* context);
    void finishRequest(const std::shared_ptr<FacebookRequest>& request, const Transfer& transfer);
    FacebookLoginReceiver::Outcome takeReturn(const QUrl& url);
    void exchangeCode(const QString& code, const QString& redirect, const QString& verifier);
    // Forgets the pending log-in and lets the receiver tell the browser the outcome.
    void endLogin(FacebookLoginReceiver::Outcome outcome = FacebookLoginReceiver::Outcome::Failed);
    void clearPendingLogin();
    void dropReceiver(FacebookLoginReceiver::Outcome outcome = FacebookLoginReceiver::Outcome::Failed);
    void loginFailed(bool cancelled);
    void loginFailed(LoginFailure why);
    void finishDialog(int outcome, const FacebookError& error = {});

    QString m_appId;
    SessionDelegate* m_sessionDelegate = nullptr;
    QString m_accessToken;
    QDateTime m_expirationDate;
    std::unique_ptr<FacebookLoginReceiver> m_receiver;
    QString m_pendingState;
    QString m_pendingRedirect;
    QString m_pendingVerifier;
    bool m_exchanging = false;
    LoginFailure m_lastLoginFailure = LoginFailure::None;
    QTimer* m_loginTimer = nullptr;
    std::vector<std::shared_ptr<FacebookRequest>> m_running;
    std::shared_ptr<FacebookRequest> m_lastRequest;
    std::unique_ptr<FacebookDialog> m_dialog;
    std::shared_ptr<FacebookRequest> m_dialogPost;
    struct DialogPoster;
    std::unique_ptr<DialogPoster> m_dialogPoster;
};

}
