// The sharing screen's YouTube upload: the form, the upload with a progress panel that can stop it,
// the error alerts that bring the form back, and on success the video's links, the result panel and
// the upload's registration with the promotion server.
#include "sharing/ShareMainView.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Strings.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/util/VXHtmlEntities.h"
#include "promo/util/VXURLUtils.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareTextField.h"
#include "sharing/ShareTextView.h"
#include "sharing/SharingSessionData.h"
#include "sharing/VXProgressBar.h"
#include "sharing/YouTubeUploadFinished.h"
#include "sharing/YouTubeUploadProgress.h"

#include <QUrl>
#include <memory>
#include <utility>

namespace zolto {

using platform::Settings;
using platform::Strings;
using platform::YouTubeClient;

namespace {

// The created entry is fetched again for its player and thumbnail links.
constexpr double kEntryFetchTimeout = 30.0;
// Markers searched for in the entry's XML text. The quoted value follows each one and ends at the
// next space; getSubstring cuts it out.
const QString kThumbnailStart = QStringLiteral("media:thumbnail url=");
const QString kPlayerStart = QStringLiteral("media:content url=");
const QString kAutoplay = QStringLiteral("&autoplay=1");
const QString kServiceName = QStringLiteral("YouTube");

// One client is shared by every instance of the screen. youTubeServiceWithUser creates it on first
// use, and it lives until resetYouTubeService drops it.
std::unique_ptr<YouTubeClient>& service()
{
    static std::unique_ptr<YouTubeClient> client;
    return client;
}

bool isWebLink(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

}

// The credentials are replaced on every call. Both fields filled sets them; either one empty
// clears them, so an earlier user's log-in is not reused. The developer key is read from the
// settings again each time.
YouTubeClient& ShareMainView::youTubeServiceWithUser(const QString& username, const QString& password)
{
    if (!service()) {
        service() = std::make_unique<YouTubeClient>();
        service()->setFollowNextLinks(true);
        service()->setRetryEnabled(true);
    }
    if (!username.isEmpty() && !password.isEmpty())
        service()->setUserCredentials(username, password);
    else
        service()->clearUserCredentials();
    service()->setDeveloperKey(Settings::shared().string(kYouTubeDeveloperKeySetting));
    return *service();
}

void ShareMainView::resetYouTubeService()
{
    service().reset();
}

void ShareMainView::showYouTubeForm()
{
    showYouTubeUpload();
}

// Creates the form once and loads its views only while they are missing. The default title goes in
// only when the title is empty, so a title typed before an error is still there when the form
// returns.
void ShareMainView::showYouTubeUpload()
{
    if (!m_youTubeUpload)
        m_youTubeUpload = new YouTubeUpload(this);
    if (!m_youTubeUpload->usernameView())
        m_youTubeUpload->loadViewWithDelegate(this);
    if (m_youTubeUpload->titleView()->text().isEmpty())
        m_youTubeUpload->titleView()->setText(kDefaultYouTubeTitle);
    showPanel(m_youTubeUpload);
}

void ShareMainView::closeYouTubeUpload()
{
    if (m_youTubeUpload)
        m_youTubeUpload->hide();
    closeShareMainViewWithActionSheetBackOn();
}

// Copies the form's fields before hiding it. shareVideo and the success path read these copies, so
// they must be taken before shareVideo is called.
void ShareMainView::showYouTubeUploadProgress()
{
    m_youTubeUploadProgress->loadViewWithDelegate(this);
    m_ytUsername = m_youTubeUpload->usernameView()->text();
    m_ytPassword = m_youTubeUpload->passwordView()->text();
    m_ytTitle = m_youTubeUpload->titleView()->text();
    m_ytDescription = m_youTubeUpload->descriptionView()->toPlainText();
    m_youTubeUpload->hide();
    showPanel(m_youTubeUploadProgress);
    shareVideo();
}

// The bar goes back to zero on each attempt, including a retry from the form.
void ShareMainView::shareVideo()
{
    m_youTubeUploadProgress->progressView()->setProgress(0);
    uploadVideoFile(m_ytUsername, m_ytPassword, m_videoPath, m_ytTitle, kYouTubeCategory, m_ytDescription,
        Settings::shared().string(kYouTubeKeywordsSetting));
}

void ShareMainView::uploadVideoFile(const QString& username, const QString& password, const QString& videoPath,
    const QString& title, const QString& category, const QString& description, const QString& keywords)
{
    m_idleTimerDisabled = true;
    YouTubeClient& client = youTubeServiceWithUser(username, password);
    const QUrl feed = client.uploadUrlForUser(QStringLiteral("default"));

    // The promotion text follows the user's own words directly, on one line.
    QString text = description;
    // The promotion text is flattened onto one line. "\r\n" is replaced first so that one line
    // break gives one space: "a\r\nb" becomes "a b", not "a  b".
    if (const std::optional<QString>& promo = VXAppsGrid::sharedAppsGrid().promoText())
        text += QString(*promo).replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));

    const YouTubeClient::MediaGroup group { title, text, category, keywords, false };
    // An earlier ticket still in flight is cancelled, so only the newest upload reports to this
    // screen.
    if (m_youTubeUploadTicket)
        m_youTubeUploadTicket->cancel();
    // Clears the state of any earlier upload, so the stop button does not ask about the sent video
    // or finish it early.
    m_uploadSentWhole = false;
    m_finishUploadedVideo = nullptr;
    // Both callbacks hold a guarded pointer; once the screen is destroyed, progress and results
    // are dropped.
    QPointer<ShareMainView> self(this);
    m_youTubeUploadTicket = client.insertEntry(
        YouTubeClient::UploadEntry::fromFile(videoPath, group), feed,
        [self](quint64 delivered, quint64 total) {
            if (self)
                self->uploadProgress(delivered, total);
        },
        [self](const std::optional<YouTubeClient::Entry>& entry, const YouTubeClient::ErrorInfo& error) {
            if (self)
                self->uploadTicketFinished(entry, error);
        });
}

void ShareMainView::uploadProgress(quint64 delivered, quint64 total)
{
    // Either count at zero gives zero instead of a division. For example, 512 of 2048 bytes gives
    // 0.25.
    const float progress = delivered > 0 && total > 0 ? float(double(delivered) / double(total)) : 0.0f;
    m_youTubeUploadProgress->progressView()->setProgress(progress);
    // Every byte is handed over: the full bar alone would look stuck while the service takes its
    // time to answer.
    if (total > 0 && delivered >= total) {
        m_uploadSentWhole = true;
        m_youTubeUploadProgress->showWaitingText(Strings::localized(kYouTubeWaitingForAnswer));
    }
}

// There are three cases. If the links are still pending, the result is shown now. If all bytes
// were sent and the ticket is live, the person is asked. Otherwise the upload stops and the form
// returns.
void ShareMainView::stopUploadClicked()
{
    if (m_finishUploadedVideo) {
        // The service took the video; only its links are still on their way: the result, at once.
        auto finish = std::exchange(m_finishUploadedVideo, nullptr);
        finish();
        return;
    }
    if (m_uploadSentWhole && m_youTubeUploadTicket) {
        askAboutSentUpload(kYouTubeAlreadySent, kTagYouTubeUploadAlreadySent);
        return;
    }
    stopYouTubeUpload();
}

// Cancels and drops the ticket, then shows the form again with the fields as the person left them.
void ShareMainView::stopYouTubeUpload()
{
    m_idleTimerDisabled = false;
    m_uploadSentWhole = false;
    if (m_youTubeUploadTicket) {
        m_youTubeUploadTicket->cancel();
        m_youTubeUploadTicket.reset();
    }
    m_youTubeUploadProgress->hide();
    showYouTubeUpload();
}

std::optional<QString> ShareMainView::getSubstring(const QString& start, const QString& end, const QString& content)
{
    const qsizetype at = content.indexOf(start);
    if (at < 0)
        return std::nullopt;
    const qsizetype valueAt = at + start.size();
    const qsizetype endAt = content.indexOf(end, valueAt, Qt::CaseInsensitive);
    if (endAt < 0)
        return std::nullopt;
    // The value's quotes are dropped: from the second character after start to the one before end.
    const qsizetype from = valueAt + 1;
    const qsizetype to = endAt - 1;
    if (to <= from)
        return std::nullopt;
    return content.mid(from, to - from);
}

void ShareMainView::uploadTicketFinished(const std::optional<YouTubeClient::Entry>& entry, const YouTubeClient::ErrorInfo& error)
{
    m_idleTimerDisabled = false;
    m_youTubeUploadTicket.reset();
    closeSentUploadQuestion();
    // On failure, the code comes from the error key, or else the log-in error key. An alert
    // follows, then the progress panel closes and the form comes back for another try.
    if (!entry) {
        QString code = error.value(YouTubeClient::kErrorKey).toString();
        if (code.isEmpty())
            code = error.value(YouTubeClient::kLoginErrorKey).toString();
        const QString title = Strings::localized(kError);
        const QString ok = Strings::localized(kOK);
        const QString lower = code.toLower();
        // Without a code, the reason is the description, or else the failure reason. A
        // secure-connection failure replaces it, and an unreachable service gets the localized
        // text instead of the transport's words.
        if (code.isEmpty()) {
            QString reason = error.value(YouTubeClient::kDescriptionKey).toString();
            if (reason.isEmpty())
                reason = error.value(YouTubeClient::kFailureReasonKey).toString();
            const QString secureFailure = error.value(YouTubeClient::kSecureFailureKey).toString();
            if (!secureFailure.isEmpty()) {
                reason = Strings::localized(kSecureConnectionFailed).arg(kYouTube, secureFailure);
            } else if (error.value(YouTubeClient::kUnreachableKey).toBool()) {
                // The transport's words ("Connection refused") mean little to a person; they go to the log.
                platform::Log::print("sharing: YouTube cannot be reached: %s\n", qPrintable(reason.left(200)));
                reason = Strings::localized(kYouTubeUnreachable);
            }
            showAlert(title, reason, ok, {}, 0);
        } else if (lower == QLatin1String("captcharequired")) {
            showAlert(title, Strings::localized(kCannotUploadNow), ok, {}, 0);
        } else if (lower == QLatin1String("badauthentication")) {
            showAlert(title, Strings::localized(kWrongAccount), ok, {}, 0);
        } else if (lower == QLatin1String("nolinkedyoutubeaccount")) {
            // Only this alert has a second button; its tag lets the alert's handler act on it.
            showAlert(title, Strings::localized(kNoLinkedAccount), ok, { Strings::localized(kLinkMyAccount) }, kTagYouTubeAccountNotLinked);
        } else {
            showAlert(title, Strings::localized(kYouTubeUploadError), ok, {}, 0);
        }
        closeUploadToYouTubeOnErrorView();
        showYouTubeUpload();
        return;
    }

    const QString rawXml = entry->rawXml;
    const QString pageLink = entry->links.isEmpty() ? QString() : entry->links.first().toString();
    // The flag is shared by every copy of the lambda: the stop button's, the fetch callback's, and
    // the direct calls. Whichever runs first finishes the upload, and later calls return at once.
    auto completed = std::make_shared<bool>(false);
    auto complete = [this, rawXml, pageLink, completed](const QString& fullEntry) {
        if (std::exchange(*completed, true))
            return;
        // Clears the pending finish, so a later stop click does not find it.
        m_finishUploadedVideo = nullptr;
        // The values are cut from the XML text as it stands: "&amp;" and the like become characters.
        m_youtubeVideoThumbUrl = VXHtmlEntities::decode(getSubstring(kThumbnailStart, QStringLiteral(" "), fullEntry).value_or(QString()));
        const std::optional<QString> player = getSubstring(kPlayerStart, QStringLiteral(" "), fullEntry);
        // The autoplay parameter is added only when a player link was found; otherwise the link
        // stays empty.
        m_youtubeVideoSwfUrl = player ? VXHtmlEntities::decode(*player) + kAutoplay : QString();
        m_youtubeVideoUrl = pageLink;
        m_record.setYtTitle(m_ytTitle);
        m_record.setYtDescription(m_ytDescription);
        m_record.setYoutubeVideoSwfUrl(m_youtubeVideoSwfUrl);
        m_record.setYoutubeVideoThumbUrl(m_youtubeVideoThumbUrl);
        m_record.setYoutubeVideoUrl(m_youtubeVideoUrl);
        // The registration gets the upload's own XML, not the fetched entry. Its answer is only
        // logged, and without a registration address nothing is sent.
        if (const QString url = registerUploadUrl(m_youtubeVideoUrl, m_isIpad); !url.isEmpty()) {
            auto request = VXAsyncHttpRequest::create(url, QStringLiteral("POST"));
            request->setIsContentTypeJSON(false);
            request->setCallback([](VXAsyncHttpRequest& r) {
                platform::Log::print("async GAE request returned %d (url: %s )\n", r.httpStatus(), qPrintable(r.urlStr()));
            });
            request->sendRequestWithBody(rawXml);
        }
        // Hides the bar before the panels change, then closes the progress panel and shows the
        // result.
        m_youTubeUploadProgress->progressView()->hide();
        closeUploadToYouTubeViews();
    };

    // The entry is read again without credentials, and only from a web address; the progress
    // panel stays up meanwhile. Without an answer the player and thumbnail links stay empty.
    const QUrl self = entry->selfLink;
    // A self link that is not http or https is not fetched. The upload completes at once, and the
    // thumbnail and player links stay empty.
    if (!isWebLink(self)) {
        complete(QString());
        return;
    }
    // While the fetch runs, the stop button finishes at once with no entry text.
    m_finishUploadedVideo = [complete] { complete(QString()); };
    auto fetch = VXAsyncHttpRequest::create(self.toString(), QStringLiteral("GET"), false);
    fetch->setIsContentTypeJSON(false);
    // Both the inactivity timeout and the overall deadline are 30 seconds.
    fetch->setTimeoutInterval(kEntryFetchTimeout);
    fetch->setDeadlineInterval(kEntryFetchTimeout);
    QPointer<ShareMainView> guard(this);
    // Once the screen is gone, the answer is ignored. A non-success HTTP answer completes with
    // empty text, leaving the player and thumbnail links empty.
    fetch->setCallback([guard, complete](VXAsyncHttpRequest& r) {
        if (!guard)
            return;
        complete(r.isHTTPSuccess() ? r.getDataAsString().value_or(QString()) : QString());
    });
    // If the request cannot be sent, the upload completes at once instead of waiting for a
    // callback that never comes.
    if (!fetch->sendRequest())
        complete(QString());
}

// Returns an empty string when there is no primary host, and then no registration is made. The
// signature covers, in this order: the service name, the device kind, appname, the video URL, did,
// lc, v, model, the add-ons and the key setting. appname is signed but is not sent as a parameter.
QString ShareMainView::registerUploadUrl(const QString& videoUrl, bool ipad)
{
    const QString host = VXHttpProxyHelper::primaryHost();
    if (host.isEmpty())
        return {};
    const QVariantMap push = VXAppsGrid::sharedAppsGrid().genericPushParameters();
    const QString kind = ipad ? QStringLiteral("iPad") : QStringLiteral("iPhone");
    const QString addOns; // this app has none
    auto p = [&push](const char* key) { return push.value(QLatin1String(key)).toString(); };
    const QString signature = VXURLUtils::sha1StringWithString(kServiceName + kind + p("appname") + videoUrl + p("did") + p("lc")
        + p("v") + p("model") + addOns + Settings::shared().string(kRegisterUploadKeySetting));
    QVariantMap query;
    const std::pair<QString, QString> values[] = {
        { "videoUrl", videoUrl },
        { "did", p("did") },
        { "lc", p("lc") },
        { "v", p("v") },
        { "model", p("model") },
        { "addOns", addOns },
        { "sig", signature },
    };
    // Empty values are left out of the query, yet they still entered the signature as empty text.
    for (const auto& [key, value] : values)
        if (!value.isEmpty())
            query.insert(key, value);
    // The path is the register path, then "YouTube/", the device kind, and the app's URL scheme,
    // each followed by a slash.
    const QString base = VXHttpProxyHelper::serverScheme() + QStringLiteral("://") + host + kRegisterUploadPath + kServiceName
        + QLatin1Char('/') + kind + QLatin1Char('/') + VXAppsGridItem::getAppURLScheme() + QLatin1Char('/');
    return VXURLUtils::urlStringWithParameters(base, query);
}

void ShareMainView::closeUploadToYouTubeOnErrorView()
{
    m_idleTimerDisabled = false;
    hideUploadProgress();
}

void ShareMainView::hideUploadProgress()
{
    m_youTubeUploadProgress->hide();
}

// Hides the progress panel, shows the result panel, then asks for a rating only when
// shouldAskForRating allows it.
void ShareMainView::closeUploadToYouTubeViews()
{
    m_idleTimerDisabled = false;
    hideUploadProgress();
    justShowYouTubeFinished();
    if (shouldAskForRating())
        showUserApplicationRateDialog();
}

void ShareMainView::justShowYouTubeFinished()
{
    m_uploadYouTubeFinished->loadViewWithDelegate(this);
    showPanel(m_uploadYouTubeFinished);
}

// The "youtube" shared event is logged when the result panel is closed, not when the upload ends.
void ShareMainView::closeUploadYouTubeFinished()
{
    logSharedEvent(QStringLiteral("youtube"));
    m_uploadYouTubeFinished->hide();
    closeModalDialog();
}

void ShareMainView::openYouTubeAccountLinkPage()
{
    VXHttpProxyHelper::openUrl(Settings::shared().string(kYouTubeAccountLinkUrlSetting));
}

}
