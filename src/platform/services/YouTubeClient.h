#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// The video service's upload client: an account log-in with user name and password (answering a
// token), then the video inserted into the user's upload feed as a multipart/related body (the
// Atom entry, then the file streamed from disk). Both endpoints are settings ("YouTubeLoginUrl",
// "YouTubeUploadFeedUrl" with "%1" for the user), so a deployment points it at its own service and
// tests at a loopback fake; both carry secrets (the password, then the token), so they follow
// SecretTransport's rule, and a refused one fails the upload with a message. The password is
// never logged.
// Main thread only. Progress and the finish call run on the main thread, never inside
// insertEntry(); the finish call comes exactly once per ticket, and never after cancel().

namespace platform {

class YouTubeClient {
public:
    static inline const QString kLoginUrlSetting = QStringLiteral("YouTubeLoginUrl");
    static inline const QString kUploadFeedUrlSetting = QStringLiteral("YouTubeUploadFeedUrl");
    static inline const QString kCategoryScheme = QStringLiteral("http://gdata.youtube.com/schemas/2007/categories.cat");
    // The keys of an error's information: the service's code ("error" from the upload, "Error"
    // from the log-in), else a text for the user.
    static inline const QString kErrorKey = QStringLiteral("error");
    static inline const QString kLoginErrorKey = QStringLiteral("Error");
    static inline const QString kDescriptionKey = QStringLiteral("NSLocalizedDescription");
    static inline const QString kFailureReasonKey = QStringLiteral("NSLocalizedFailureReason");
    // Set (true) when the service gave no answer: it could not be reached, or the transfer broke off.
    static inline const QString kUnreachableKey = QStringLiteral("unreachable");
    // With kUnreachableKey: the secure connection failed, and why, in words.
    static inline const QString kSecureFailureKey = QStringLiteral("secureFailure");

    struct MediaGroup {
        QString title;
        QString description;
        QString category;
        QString keywords; // one comma-separated text
        bool isPrivate = false;
    };

    // The file is read while it is sent, never held in memory whole.
    struct UploadEntry {
        MediaGroup mediaGroup;
        QString filePath;
        QString mimeType;
        QString slug;
        // MIME type from the extension ("video/mp4" when it gives none), slug = the file name.
        static UploadEntry fromFile(const QString& path, const MediaGroup& mediaGroup);
    };

    // The created video as the service described it.
    struct Entry {
        QString rawXml;
        QUrl selfLink;
        QList<QUrl> links; // in document order; the first is the video's page
    };

    using ErrorInfo = QVariantMap;
    using ProgressHandler = std::function<void(quint64 delivered, quint64 total)>;
    // entry is set on success; otherwise error holds the reason.
    using FinishedHandler = std::function<void(const std::optional<Entry>& entry, const ErrorInfo& error)>;

    class Ticket {
    public:
        // Stops the transfer; no progress or finish call follows.
        void cancel();
        bool isCancelled() const { return m_cancelled; }
        bool isFinished() const { return m_finished; }

    private:
        friend class YouTubeClient;
        struct State;
        std::shared_ptr<State> m_state;
        bool m_cancelled = false;
        bool m_finished = false;
    };

    YouTubeClient();
    ~YouTubeClient(); // running tickets end silently
    YouTubeClient(const YouTubeClient&) = delete;
    YouTubeClient& operator=(const YouTubeClient&) = delete;

    // Feed paging does not arise for uploads; kept so the caller's settings read as they are meant.
    void setFollowNextLinks(bool follow) { m_followNextLinks = follow; }
    bool followNextLinks() const { return m_followNextLinks; }
    // With retry on, a log-in that failed in transit is tried once more. An upload is never
    // repeated behind the user's back.
    void setRetryEnabled(bool retry) { m_retryEnabled = retry; }
    bool retryEnabled() const { return m_retryEnabled; }
    void setUserCredentials(const QString& username, const QString& password);
    void clearUserCredentials();
    bool hasUserCredentials() const { return !m_username.isEmpty(); }
    void setDeveloperKey(const QString& key) { m_developerKey = key; }

    // The log-in and upload-feed endpoints are set and allowed: an upload can be tried at all.
    static bool isConfigured();
    // The upload feed of a user ("default" is the logged-in one); empty when not configured.
    QUrl uploadUrlForUser(const QString& user) const;
    std::shared_ptr<Ticket> insertEntry(const UploadEntry& entry, const QUrl& feedUrl, ProgressHandler progress,
        FinishedHandler finished);

    static QString mimeTypeForPath(const QString& path);
    // The Atom entry that describes the upload.
    static QByteArray atomEntryXml(const MediaGroup& mediaGroup);
    // nullopt when the text is not an Atom entry.
    static std::optional<Entry> parseEntry(const QByteArray& xml);
    // The token in a log-in answer's "Auth=TOKEN" line; empty when there is none.
    static QByteArray loginToken(const QByteArray& answer);
    // The service's error code in an answer: "Error=CODE" lines (log-in) or <code>CODE</code> in an
    // error document (upload); empty when there is none.
    static QString errorCodeFromAnswer(const QByteArray& body);

private:
    void startLogin(const std::shared_ptr<Ticket>& ticket, int attempt);
    void startUpload(const std::shared_ptr<Ticket>& ticket);
    void finish(const std::shared_ptr<Ticket>& ticket, const std::optional<Entry>& entry, const ErrorInfo& error);
    void finishLater(const std::shared_ptr<Ticket>& ticket, const ErrorInfo& error);

    // Parent of the running transfers (they go with the client) and context of the late calls.
    std::unique_ptr<QObject> m_context;
    QString m_username;
    QString m_password;
    QString m_developerKey;
    QByteArray m_authToken; // for m_username and m_password; dropped when they change
    bool m_followNextLinks = false;
    bool m_retryEnabled = false;
    QList<std::weak_ptr<Ticket>> m_tickets;
};

}
