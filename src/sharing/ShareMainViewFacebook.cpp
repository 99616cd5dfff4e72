// The sharing screen's Facebook flow: the log-in (through the scene's session object), the comment
// panel, the upload-limit check, the video or picture upload with progress, one retry after a
// fresh log-in, the result panel, the like prompt, and the feed dialog that posts an uploaded
// YouTube video on the user's wall.
#include "sharing/ShareMainView.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Strings.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/Button.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "sharing/ConvertingVideoView.h"
#include "sharing/FacebookBeforeUploadView.h"
#include "sharing/FacebookSession.h"
#include "sharing/FacebookUpload.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareTextView.h"
#include "sharing/SharingSessionData.h"
#include "sharing/VXProgressBar.h"
#include "sharing/YouTubeUploadFinished.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace zolto {

using platform::Strings;

namespace {

const QString kAppName = QStringLiteral("Chirra Zolto");
const QString kCheckingLimit = QStringLiteral("Checking user upload limit...");
const QString kUploadingVideo = QStringLiteral("Uploading video...");
const QString kUploadingImage = QStringLiteral("Uploading image...");
const QString kInfo = QStringLiteral("Info");
const QString kLimitExceeded = QStringLiteral(
    "Cannot upload to Facebook. Video size exceeds your Facebook upload limit. To increase video upload limits, you can verify "
    "your account with Facebook.");
const QString kBecomeFan = QStringLiteral("Become a fan on Facebook?");
const QString kNo = QStringLiteral("NO");
const QString kYes = QStringLiteral("YES");
const QString kPostcardUploaded = QStringLiteral("Your postcard was uploaded to Facebook.");
const QString kSessionExpired = QStringLiteral("Your session has expired. Please login.");
const QString kCancel = QStringLiteral("Cancel");
const QString kRetry = QStringLiteral("Retry");
const QString kUploadCancelled = QStringLiteral("Upload cancelled");
const QString kDefaultLikeLink = QStringLiteral("fb://profile/%@/info");

// A JSON string literal, escaped.
QString jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A JSON object written with its keys in the given order (the service reads the attachment in
// that order), ending at the first missing value. Values are JSON texts already.
QString orderedObject(const std::vector<std::pair<QString, QString>>& members)
{
    QStringList parts;
    for (const auto& [key, value] : members) {
        if (value.isEmpty())
            break;
        parts << jsonString(key) + ':' + value;
    }
    return '{' + parts.join(',') + '}';
}

QString textOrNone(const QString& text)
{
    return text.isEmpty() ? QString() : jsonString(text);
}

// The comment, then the promotion text, either alone when the other is missing.
QString withPromotion(const QString& text, bool imageMode)
{
    const QString promo = imageMode ? QString() : VXAppsGrid::sharedAppsGrid().promoText().value_or(QString());
    return text + promo;
}

QString setting(const QString& name)
{
    return platform::Settings::shared().string(name).trimmed();
}

// The post's link to the maker's web site: the one set for Facebook, else the one the about page
// shows. Without either the post has no action link rather than one that leads nowhere.
QVariantMap withActionLinks(QVariantMap params)
{
    QString site = setting(ShareMainView::kFacebookSiteLinkSetting);
    if (site.isEmpty())
        site = setting(ShareMainView::kMakerWebSiteSetting);
    if (!site.isEmpty())
        params.insert("action_links", '[' + orderedObject({ { "text", jsonString(kAppName) }, { "href", jsonString(site) } }) + ']');
    return params;
}

// Video ids are digits (and underscores in composite ids); anything else makes no link, since the
// link goes on into a mail.
bool isSafeId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9_]{1,64}$"));
    return pattern.match(id).hasMatch();
}

// The service refused the session (REST's expired session, Graph's invalid token, or a bare 401):
// only then can a fresh log-in help. Any other failure is asked about with the session kept, so
// that Retry sends the request again without a log-in.
bool isSessionFailure(const platform::FacebookError& error)
{
    if (error.domain != platform::FacebookClient::kErrorDomain)
        return false;
    return error.code == platform::FacebookClient::kErrorSessionExpired || error.code == 190 || error.code == 401;
}

}

const QStringList& ShareMainView::facebookPermissions()
{
    static const QStringList permissions { "publish_stream", "manage_notifications", "user_photos", "user_videos" };
    return permissions;
}

// ---------------------------------------------------------------------------------------------
// Entries used by the rest of the screen

void ShareMainView::startFacebookFlow()
{
    showFacebookUpload();
}

void ShareMainView::publishYouTubeVideoOnFacebook()
{
    facebookStreamPublish();
}

void ShareMainView::checkUploadLimit()
{
    if (!isFacebookSetUp()) {
        facebookLogin(); // says so
        return;
    }
    showFacebookBackground();
    if (isShareImageMode())
        uploadFacebookVideo(); // a picture has no limit to check
    else
        facebookCheckUserVideoLimit();
}

void ShareMainView::logoutAndStartFacebookLogin()
{
    if (m_facebook)
        m_facebook->logout();
    FacebookSession::forget();
    callLater(0.2, [this] { facebookLogin(); });
}

void ShareMainView::logOutFacebook()
{
    if (m_facebook)
        m_facebook->logout(nullptr);
    FacebookSession::forget();
}

// ---------------------------------------------------------------------------------------------
// Log-in

void ShareMainView::showFacebookUpload()
{
    showFacebookBackground();
    facebookLogin();
}

void ShareMainView::showFacebookBackground()
{
    m_facebookBackground->loadViewsWithDelegate(this);
    m_facebookBackground->facebookCancelUploadButton()->hide();
    m_facebookBackground->progressViewFacebookUpload()->setProgress(0);
    m_facebookBackground->progressViewFacebookUpload()->hide();
    showPanel(m_facebookBackground);
}

bool ShareMainView::isFacebookSetUp() const
{
    return m_facebook && m_facebook->isConfigured();
}

void ShareMainView::facebookLogin()
{
    if (!isFacebookSetUp()) {
        removeFacebookBackground();
        showAlert(Strings::localized(kFacebook), Strings::localized(kFacebookNotSetUp), Strings::localized(kOK), {},
            kTagFacebookLoginEnded);
        return;
    }
    if (m_shareType == ShareType::YouTube)
        m_record.setShareType(ShareType::YouTubeVideoToFacebook);
    if (m_facebook && m_facebook->isSessionValid()) {
        fbDidLogin();
        return;
    }
    m_record.setIsSingleSignOnActive(true);
    facebookAuthorize();
}

void ShareMainView::facebookAuthorize()
{
    if (!m_facebook) {
        platform::Log::print("sharing: no Facebook session\n");
        removeFacebookBackground();
        closeShareMainViewWithActionSheetBackOn();
        return;
    }
    // The result goes to the scene, the session's delegate, which brings this screen on.
    m_facebook->authorize(facebookPermissions());
    if (m_facebook->isLoginPending())
        showFacebookLoginWaiting();
}

void ShareMainView::showFacebookLoginWaiting()
{
    m_waitingForFacebookLogin = true;
    if (m_facebookBackground->isHidden())
        showFacebookBackground();
    m_facebookBackground->showWaitingText(Strings::localized(kFacebookLoginWaiting));
}

void ShareMainView::cancelFacebookLogin()
{
    m_waitingForFacebookLogin = false;
    QPointer<ShareMainView> self(this);
    // The client reports the cancel to the scene, which passes it on here.
    m_facebook->cancelLogin();
    if (self && !m_dismissed && !m_facebookBackground->isHidden()) {
        // Nothing was pending in this process (a log-in left over from before): end the wait here.
        m_facebook->logout();
        returnAfterFacebookLogin();
    }
}

void ShareMainView::fbDidLogin()
{
    m_waitingForFacebookLogin = false;
    removeFacebookBackground();
    hideSavingToPhotos();
    callLater(0.2, [this] { facebookUserDidLogin(); });
}

void ShareMainView::fbDidNotLogin(bool)
{
    using Failure = platform::FacebookClient::LoginFailure;
    m_waitingForFacebookLogin = false;
    removeFacebookBackground();
    hideSavingToPhotos();
    // Nothing of this log-in is carried on: a later share starts afresh (and asks for its comment).
    m_record.clearSingleSignOnData();
    const Failure why = m_facebook ? m_facebook->lastLoginFailure() : Failure::Failed;
    QString message;
    switch (why) {
    case Failure::Cancelled:
        returnAfterFacebookLogin(); // the person's own choice needs no message
        return;
    case Failure::NotConfigured:
        message = kFacebookNotSetUp;
        break;
    case Failure::TimedOut:
        message = kFacebookLoginTimedOut;
        break;
    case Failure::Declined:
        message = kFacebookLoginDeclined;
        break;
    default:
        message = kFacebookLoginFailed;
        break;
    }
    showAlert(Strings::localized(kFacebook), Strings::localized(message), Strings::localized(kOK), {}, kTagFacebookLoginEnded);
}

void ShareMainView::returnAfterFacebookLogin()
{
    m_waitingForFacebookLogin = false;
    removeFacebookBackground();
    hideSavingToPhotos();
    if (m_shareType == ShareType::YouTube || m_shareType == ShareType::YouTubeVideoToFacebook) {
        // The uploaded video's result panel is where the person asked for Facebook.
        showPanel(m_uploadYouTubeFinished);
        return;
    }
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::facebookUserDidLogin()
{
    m_facebookUploadRetired = m_record.isFacebookRetry();
    m_facebookVideoDescription = m_record.fbDescription();
    m_record.clearSingleSignOnData();
    if (m_shareType == ShareType::YouTube || m_shareType == ShareType::YouTubeVideoToFacebook)
        facebookStreamPublish();
    else
        proceedToUploadMedia();
}

// ---------------------------------------------------------------------------------------------
// The comment and the upload

void ShareMainView::proceedToUploadMedia()
{
    if (isShareImageMode())
        uploadVideoToFacebook();
    else
        facebookShowUploadView();
}

void ShareMainView::facebookShowUploadView()
{
    if (m_delegate)
        m_delegate->pauseAnimations();
    removeFacebookBackground();
    if (!m_facebookBeforeUploadView)
        m_facebookBeforeUploadView = new FacebookBeforeUploadView(this);
    m_facebookBeforeUploadView->loadViewsWithDelegate(this);
    if (isShareImageMode())
        m_facebookBeforeUploadView->descriptionView()->setPlainText(m_fbDescription);
    m_facebookBeforeUploadView->setParams(this);
    if (m_facebookUploadRetired) {
        // The retry after a fresh log-in sends the same comment without asking again.
        m_facebookBeforeUploadView->descriptionView()->setPlainText(m_facebookVideoDescription);
        m_facebookBeforeUploadView->shareVideo();
        return;
    }
    showPanel(m_facebookBeforeUploadView);
}

void ShareMainView::closeFacebookUploadView()
{
    if (m_facebookBeforeUploadView)
        m_facebookBeforeUploadView->hide();
    // Nothing was shared yet: the menu comes back with the recording, to share it elsewhere.
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::uploadVideoToFacebook()
{
    m_idleTimerDisabled = true;
    if (!isShareImageMode() && m_facebookBeforeUploadView) {
        m_fbDescription = m_facebookBeforeUploadView->descriptionView()->toPlainText();
        m_facebookBeforeUploadView->hide();
    }
    showFacebookBackground();
    if (isShareImageMode())
        uploadFacebookVideo();
    else
        facebookCheckUserVideoLimit();
}

void ShareMainView::facebookCheckUserVideoLimit()
{
    m_facebookBackground->facebookProgressLabel()->setText(Strings::localized(kCheckingLimit));
    m_facebookBackground->progressViewFacebookUpload()->setProgress(0);
    m_facebookBackground->progressViewFacebookUpload()->show();
    m_facebookBackground->facebookCancelUploadButton()->show();
    if (!m_facebook) {
        requestDidFailWithError(nullptr, { 0, platform::FacebookClient::kErrorDomain, QStringLiteral("No Facebook session.") });
        return;
    }
    m_facebook->requestWithMethodName(kActionUploadLimits, { { "actionType", kActionUploadLimits } }, "POST", this, this);
}

void ShareMainView::uploadFacebookVideo()
{
    const bool image = isShareImageMode();
    QVariantMap params { { "title", kAppName } };
    const QString text = withPromotion(m_fbDescription, image);
    if (!text.isEmpty())
        params.insert(image ? "caption" : "description", text);
    QFile file(image ? m_imagePath : m_videoPath);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    VXProgressBar* bar = m_facebookBackground->progressViewFacebookUpload();
    if (image) {
        bar->setProgress(0);
        m_facebookBackground->facebookProgressLabel()->setText(Strings::localized(kUploadingImage));
        params.insert("actionType", kActionPhotoUpload);
        params.insert("source", bytes);
    } else {
        bar->setProgress(0.1f);
        m_facebookBackground->facebookProgressLabel()->setText(Strings::localized(kUploadingVideo));
        params.insert("actionType", kActionVideoUpload);
        params.insert("video.mp4", bytes);
        params.insert("contentType", "video/mp4");
    }
    bar->show();
    m_facebookBackground->facebookCancelUploadButton()->show();
    m_uploadSentWhole = false;
    if (bytes.isEmpty() || !m_facebook) {
        // Nothing to send is a failed upload, not an empty post.
        platform::Log::print("sharing: the file to upload could not be read\n");
        platform::FacebookError error { 0, platform::FacebookClient::kErrorDomain, Strings::localized(kVideoUnreadable) };
        requestDidFailWithError(nullptr, error);
        return;
    }
    m_facebook->requestWithGraphPath(image ? "me/photos" : "me/videos", params, "POST", this, this);
}

void ShareMainView::updateFacebookUploadProgress(float progress)
{
    if (m_facebookBackground->isVisible() || !m_facebookBackground->isHidden())
        m_facebookBackground->progressViewFacebookUpload()->setProgress(progress);
}

void ShareMainView::requestDidSendBodyData(platform::FacebookRequest* request, qint64 written, qint64 total)
{
    if (total <= 0)
        return;
    const float f = float(double(written) / double(total));
    const QString action = request->actionType();
    if (isShareImageMode())
        updateFacebookUploadProgress(f);
    else if (action == kActionUploadLimits)
        updateFacebookUploadProgress(f * 0.1f);
    else
        updateFacebookUploadProgress(0.1f + 0.9f * f);
    // Every byte of the upload is handed over: the full bar alone would look stuck while the
    // service takes its time to answer.
    if (written >= total && (action == kActionVideoUpload || action == kActionPhotoUpload) && !m_facebookBackground->isHidden()) {
        m_uploadSentWhole = true;
        m_facebookBackground->facebookProgressLabel()->setText(Strings::localized(kFacebookWaitingForAnswer));
    }
}

void ShareMainView::requestDidLoad(platform::FacebookRequest* request, const QVariant& result)
{
    const QString action = request->actionType();
    if (action == kActionVideoUpload || action == kActionPhotoUpload)
        closeSentUploadQuestion();
    if (action == kActionUploadLimits) {
        // 64 bits: a limit of 2 GiB or more is no reason to refuse.
        const qint64 size = result.typeId() == QMetaType::QVariantMap ? result.toMap().value("size").toString().toLongLong() : 0;
        if (size < QFileInfo(m_videoPath).size()) {
            showAlert(Strings::localized(kInfo), Strings::localized(kLimitExceeded), Strings::localized(kOK), {}, 0);
            removeFacebookBackground();
            closeShareMainViewWithActionSheetBackOn();
            return;
        }
        uploadFacebookVideo();
    } else if (action == kActionVideoUpload) {
        const QString id = result.typeId() == QMetaType::QVariantMap ? result.toMap().value("id").toString() : QString();
        const QString prefix = setting(kFacebookVideoPageSetting);
        m_facebookVideoUrl = isSafeId(id) && !prefix.isEmpty() ? prefix + id : QString();
        hideFacebookBackground();
    } else if (action == kActionPhotoUpload) {
        hideFacebookBackground();
    } else if (action == kActionIsFan) {
        becomeFBPageFan(result.toString() == "0");
    }
}

void ShareMainView::requestDidFailWithError(platform::FacebookRequest* request, const platform::FacebookError& error)
{
    const QString action = request ? request->actionType() : (isShareImageMode() ? kActionPhotoUpload : kActionVideoUpload);
    if (action == kActionVideoUpload || action == kActionPhotoUpload)
        closeSentUploadQuestion();
    if (action == kActionIsFan) {
        // The upload is done: a failed like check only skips the prompt, it never logs in again
        // (which would upload the same video a second time).
        becomeFBPageFan(false);
        return;
    }
    if (error.code == platform::FacebookClient::kErrorNotConnected || error.code == platform::FacebookClient::kErrorSecureConnectionFailed) {
        // No log-in can help while the service cannot be reached: say so, keep the recording.
        m_facebookUploadRetired = false;
        platform::Log::print("sharing: Facebook cannot be reached: %s\n", qPrintable(error.description.left(200)));
        const QString message = error.code == platform::FacebookClient::kErrorSecureConnectionFailed
            ? Strings::localized(kSecureConnectionFailed).arg(kFacebook, error.description)
            : Strings::localized(kFacebookUnreachable);
        showAlert(Strings::localized(kFacebook), message, Strings::localized(kOK), {}, kTagFacebookUnreachable);
        return;
    }
    if (!m_facebookUploadRetired && isSessionFailure(error)) {
        // The session is no longer good: a fresh log-in, then the same request once more.
        m_facebookUploadRetired = true;
        if (m_facebook)
            m_facebook->logout();
        FacebookSession::forget();
        m_record.setVideoPath(m_videoPath);
        m_record.setShareType(m_shareType);
        m_record.setFbDescription(m_fbDescription);
        m_record.setIsFacebookRetry(true);
        facebookLogin();
        return;
    }
    m_facebookUploadRetired = false;
    const bool cancelled = error.domain == platform::FacebookClient::kCancelErrorDomain;
    QString message;
    if (cancelled)
        message = Strings::localized(kUploadCancelled);
    else if (error.code == platform::FacebookClient::kErrorSessionExpired)
        message = Strings::localized(kSessionExpired);
    else
        message = QStringLiteral("Error %1: %2").arg(error.code).arg(error.description);
    int tag = kTagFacebookOtherRequestFailed;
    if (cancelled || action == kActionVideoUpload || action == kActionPhotoUpload)
        tag = kTagFacebookRequestFailed;
    else if (action == kActionUploadLimits)
        tag = kTagFacebookRequestFailedAgain;
    showAlert(Strings::localized(kError), message, Strings::localized(kCancel), { Strings::localized(kRetry) }, tag);
}

void ShareMainView::requestWasCancelled(platform::FacebookRequest* request)
{
    const QString action = request->actionType();
    if (action == kActionVideoUpload || action == kActionPhotoUpload || action == kActionUploadLimits)
        showFacebookUpload();
}

void ShareMainView::cancelFacebookUpload()
{
    if (m_waitingForFacebookLogin && m_facebook) {
        cancelFacebookLogin();
        return;
    }
    if (m_uploadSentWhole) {
        askAboutSentUpload(isShareImageMode() ? kFacebookPictureAlreadySent : kFacebookVideoAlreadySent, kTagFacebookUploadAlreadySent);
        return;
    }
    stopFacebookUpload();
}

void ShareMainView::stopFacebookUpload()
{
    m_uploadSentWhole = false;
    // The cancel is silent: the flow starts again from here, once.
    if (m_facebook)
        if (platform::FacebookRequest* request = m_facebook->getRequest())
            request->cancelConnection();
    removeFacebookBackground();
    if (isShareImageMode())
        closeShareMainViewWithActionSheetBackOn();
    else
        showFacebookUpload();
}

// ---------------------------------------------------------------------------------------------
// After the upload

void ShareMainView::hideFacebookBackground()
{
    removeFacebookBackground();
    switch (m_shareType) {
    case ShareType::YouTubeVideoToFacebook:
        showFacebookDidFinishUpload();
        break;
    case ShareType::FacebookImage:
        showFacebookUploadImageSuccess();
        break;
    case ShareType::YouTube:
        showPanel(m_uploadYouTubeFinished);
        break;
    default:
        if (isFacebookApplicationInstalled()) {
            facebookIsUserFan();
        } else {
            showFacebookDidFinishUpload();
            showRatePromptOrReturn();
        }
        break;
    }
}

void ShareMainView::showDidFinishedUpload()
{
    if (m_shareType == ShareType::Facebook)
        showFacebookDidFinishUpload();
    else
        hideFacebookBackground();
}

void ShareMainView::showFacebookDidFinishUpload()
{
    logSharedEvent(QStringLiteral("facebook"));
    m_facebookUploadFinished->loadViewsWithDelegate(this, !m_facebookVideoUrl.isEmpty());
    showPanel(m_facebookUploadFinished);
}

void ShareMainView::closeFacebookUploadFinish()
{
    m_facebookUploadFinished->hide();
    closeModalDialog();
}

void ShareMainView::showFacebookUploadImageSuccess()
{
    logSharedEvent(QStringLiteral("facebook"));
    showMessage(kPostcardUploaded, kPoweredByFacebook, kFacebookLogoIpad, [this] { facebookUploadImageSuccess(); });
}

void ShareMainView::facebookUploadImageSuccess()
{
    if (isFacebookApplicationInstalled())
        facebookIsUserFan();
    else
        showRatePromptOrReturn();
}

// ---------------------------------------------------------------------------------------------
// The like prompt

bool ShareMainView::isFacebookApplicationInstalled() const
{
    const QString link = VXAppsGrid::sharedAppsGrid().fbLikeLink();
    if (link == "0")
        return false;
    if (link.startsWith("http"))
        return true;
    return platform::UrlOpener::canOpenUrl(QUrl("fb://"));
}

void ShareMainView::facebookIsUserFan()
{
    if (!m_facebook) {
        becomeFBPageFan(false);
        return;
    }
    m_facebook->requestWithMethodName(kActionIsFan, { { "page_id", setting(kFacebookPageIdSetting) }, { "actionType", kActionIsFan } },
        "POST", this, this);
}

void ShareMainView::becomeFBPageFan(bool ask)
{
    if (!isShareImageMode())
        showDidFinishedUpload();
    if (ask) {
        showAlert(kAppName, Strings::localized(kBecomeFan), Strings::localized(kNo), { Strings::localized(kYes) }, kTagFacebookFan);
        return;
    }
    showRatePromptOrReturn();
}

void ShareMainView::openFacebookLikeLink()
{
    const QString link = VXAppsGrid::sharedAppsGrid().fbLikeLink();
    const QString format = link.isEmpty() || link == "0" ? kDefaultLikeLink : link;
    // The server's text is a template, never a format: only its first "%@" takes the page id.
    QString text = format;
    const int at = text.indexOf("%@");
    if (at >= 0)
        text.replace(at, 2, QString::fromLatin1(QUrl::toPercentEncoding(setting(kFacebookPageIdSetting))));
    // Web pages only: whatever the text says, nothing else is launched.
    const QString scheme = QUrl(text).scheme().toLower();
    if (scheme != "http" && scheme != "https") {
        platform::Log::print("sharing: not opening a like link of scheme \"%s\"\n", qPrintable(scheme.left(16)));
        return;
    }
    VXHttpProxyHelper::openUrl(text);
}

// ---------------------------------------------------------------------------------------------
// The feed dialog

void ShareMainView::facebookStreamPublish()
{
    QStringList media;
    if (!m_youtubeVideoSwfUrl.isEmpty() || !m_youtubeVideoThumbUrl.isEmpty())
        media << orderedObject({ { "type", jsonString("flash") }, { "imgsrc", textOrNone(m_youtubeVideoThumbUrl) },
            { "swfsrc", textOrNone(m_youtubeVideoSwfUrl) } });
    const QString description = withPromotion(m_ytDescription, isShareImageMode());
    const QString attachment = orderedObject({ { "name", textOrNone(m_ytTitle) }, { "caption", textOrNone(m_youtubeVideoUrl) },
        { "description", textOrNone(description) }, { "media", media.isEmpty() ? QString() : '[' + media.join(',') + ']' },
        { "href", textOrNone(m_youtubeVideoUrl) } });
    if (!m_facebook) {
        // Without a session the result panel on screen stays the way out.
        platform::Log::print("sharing: no Facebook session\n");
        return;
    }
    m_facebook->dialog(kActionStreamPublish, withActionLinks({ { "attachment", attachment }, { "actionType", kActionPublishMedia } }), this, this);
}

void ShareMainView::facebookStreamPublishPostcard()
{
    const QString attachment = orderedObject({ { "name", jsonString(kAppName + " " + kPostcard) }, { "caption", jsonString(QString()) },
        { "description", jsonString(withPromotion(m_fbDescription, true)) } });
    if (!m_facebook) {
        // Without a session the result panel on screen stays the way out.
        platform::Log::print("sharing: no Facebook session\n");
        return;
    }
    m_facebook->dialog(kActionStreamPublish, withActionLinks({ { "attachment", attachment }, { "actionType", kActionPublishMedia } }), this, this);
}

void ShareMainView::shareToFacebook()
{
    m_uploadYouTubeFinished->hide();
    showFacebookBackground();
    if (m_shareType == ShareType::FacebookImage)
        facebookStreamPublishPostcard();
    else
        facebookLogin();
}

void ShareMainView::dialogDidComplete(platform::FacebookDialog* dialog)
{
    const QString action = dialog->actionType();
    if (action == kActionPublishMedia) {
        if (isShareImageMode()) {
            closeShareMainViewWithActionSheetBackOn();
        } else if (isFacebookApplicationInstalled()) {
            facebookIsUserFan();
        } else {
            removeFacebookBackground();
            showPanel(m_uploadYouTubeFinished);
        }
    } else if (action == kActionStreamPublish) {
        logSharedEvent(QStringLiteral("facebook_feed_publish"));
    }
}

void ShareMainView::dialogDidNotComplete(platform::FacebookDialog*)
{
    removeFacebookBackground();
    if (m_shareType == ShareType::YouTube)
        closeModalDialog();
    else
        closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::dialogDidFailWithError(platform::FacebookDialog* dialog, const platform::FacebookError& error)
{
    const QString detail = Strings::localized(kError) + QStringLiteral(" %1: %2").arg(error.code).arg(error.description);
    if (error.code == platform::FacebookClient::kErrorNotConnected || error.code == platform::FacebookClient::kErrorSecureConnectionFailed) {
        showAlert(Strings::localized(kError), detail, Strings::localized(kCancel), { Strings::localized(kRetry) }, kTagFacebookDialogNoInternet);
        return;
    }
    if (error.code == platform::FacebookClient::kErrorCancelled) {
        // A cancelled dialog ends like one the user closed; logging in again would reopen it.
        dialogDidNotComplete(dialog);
        return;
    }
    QString message = detail;
    if (error.code == platform::FacebookClient::kErrorSessionExpired) {
        message = Strings::localized(kSessionExpired);
        // The session is dead: the log-in must really ask, not find the old token valid.
        if (m_facebook)
            m_facebook->logout();
        FacebookSession::forget();
    }
    removeFacebookBackground();
    facebookLogin();
    showAlert(Strings::localized(kError), message, Strings::localized(kOK), {}, 0);
}

}
