#pragma once

#include "platform/core/RunLoop.h"
#include "platform/services/FacebookClient.h"
#include "sharing/SharingSessionData.h"
#include "platform/services/MailComposer.h"
#include "platform/services/YouTubeClient.h"
#include "platform/ui/AlertView.h"
#include "sharing/ShareMessage.h"
#include "sharing/SharePanelTarget.h"
#include "sharing/YouTubeUpload.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

// The sharing screen: carries out one share chosen in the share menu. It converts the recording
// into a video file on a background thread while the conversion panel shows the progress, then
// runs the target's step: the photo album, the mail composer, the YouTube form or the Facebook
// flow. It is the delegate of every alert it raises (told apart by tag) and ends either by closing
// completely (the scene resumes, the encoding files go) or by going back to the share menu (the
// files stay, so the same recording can be shared again without a new encoding).
// Threads: the screen lives on the main thread; only the encoding runs on its own thread. That
// thread reports through a relay the screen unhooks when it goes, so a report never reaches a
// destroyed screen, and a close during the encoding deletes the files only once it has ended.

namespace platform {
class ImageView;
}

namespace zolto {

class EncodingJob;

class AnimRecording;
class ConvertingVideoView;
class FacebookBeforeUploadView;
class FacebookUpload;
class FacebookUploadFinished;
class SharingSessionData;
class YouTubeUploadFinished;
class YouTubeUploadProgress;

class ShareMainView : public QWidget,
                      public SharePanelTarget,
                      public platform::AlertView::Delegate,
                      public YouTubeUpload::Delegate,
                      public platform::FacebookRequest::Delegate,
                      public platform::FacebookDialog::Delegate,
                      public platform::RunLoopOwner {
public:
    // The scene's side. Every call is optional (empty defaults).
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void pauseAnimations() { }
        // The screen closed completely; it is deleted once the current event is over.
        virtual void shareMainViewDidClose() { }
        virtual void showActionSheet() { }
        virtual void showActionSheetIpadOnMainThread() { }
        virtual void setGalleryImagePath(const QString&) { }
    };

    // Alert tags.
    enum AlertTag {
        kTagFacebookRequestFailed = 1,
        kTagFacebookRequestFailedAgain = 2,
        kTagFacebookDialogNoInternet = 6,
        kTagFacebookFan = 7,
        kTagMailCannotSend = 8,
        kTagMailFailed = 11,
        kTagRatePrompt = 12,
        kTagCannotSaveToPhotos = 14,
        kTagVideoConvertingFailed = 16,
        kTagFacebookOtherRequestFailed = 18,
        kTagYouTubeAccountNotLinked = 19,
        // The service is not set up: back to the share menu.
        kTagServiceNotSetUp = 20,
        // The Facebook log-in ended without a session: back to where it was started.
        kTagFacebookLoginEnded = 21,
        // Facebook could not be reached: back to the share menu.
        kTagFacebookUnreachable = 22,
        // The stop button after the whole upload was sent: keep waiting for the answer, or stop.
        kTagYouTubeUploadAlreadySent = 23,
        kTagFacebookUploadAlreadySent = 24,
    };

    // Texts (also their localisation keys).
    static inline const QString kConvertingVideo = QStringLiteral("Converting video...");
    static inline const QString kVideoConvertingFailed = QStringLiteral("Video converting failed");
    static inline const QString kEnoughSpaceMessage =
        QStringLiteral("Please ensure you have enough space left on the device to make a video (20MB+).");
    static inline const QString kOK = QStringLiteral("OK");
    static inline const QString kError = QStringLiteral("Error");
    static inline const QString kCannotReadPhoto = QStringLiteral("Cannot read converted photo!");
    static inline const QString kNotCompatible = QStringLiteral("Converted video is not compatible with photos album!");
    static inline const QString kCannotSaveToPhotos = QStringLiteral("Cannot save to Photos.");
    // A desktop has no photo album: the file goes to the user's videos (or pictures) folder, and
    // the message names that folder on a line of its own.
    static inline const QString kImageSaved = QStringLiteral("Your image was saved to your pictures folder.");
    static inline const QString kVideoSaved = QStringLiteral("Your video was saved to your videos folder.");
    static inline const QString kCannotSendMail = QStringLiteral("Cannot send email, your email client is not configured.");
    static inline const QString kMailVideoSubject = QStringLiteral("Chirra Zolto video");
    static inline const QString kMailSubjectBase = QStringLiteral("Chirra Zolto");
    static inline const QString kPostcard = QStringLiteral("postcard");
    static inline const QString kMailSaved = QStringLiteral("Mail was saved to drafts folder.");
    // The mail client took the mail; the person sends it from there.
    static inline const QString kMailSent = platform::MailComposer::kHandedOverText;
    static inline const QString kMailNotSent = QStringLiteral("Mail was not sent. Error:");
    static inline const QString kVideoUnreadable = QStringLiteral("The video could not be read.");
    static inline const QString kAttachmentName = QStringLiteral("ChirraZolto");
    // A service the app has no settings for, and a Facebook log-in that ended without a session.
    static inline const QString kYouTube = QStringLiteral("YouTube");
    static inline const QString kFacebook = QStringLiteral("Facebook");
    static inline const QString kYouTubeNotSetUp = QStringLiteral("Uploading to YouTube is not set up in this app.");
    static inline const QString kFacebookNotSetUp = QStringLiteral("Sharing on Facebook is not set up in this app.");
    static inline const QString kFacebookLoginWaiting = QStringLiteral("Waiting for you to log in to Facebook in your browser...");
    static inline const QString kFacebookLoginTimedOut =
        QStringLiteral("The Facebook log-in in your browser was not finished in time. Nothing was shared.");
    static inline const QString kFacebookLoginDeclined =
        QStringLiteral("The Facebook log-in was declined in your browser. Nothing was shared.");
    static inline const QString kFacebookLoginFailed = QStringLiteral("The Facebook log-in did not work. Nothing was shared.");
    // A service that cannot be reached over the network.
    static inline const QString kFacebookUnreachable = QStringLiteral(
        "Facebook cannot be reached right now. Nothing was shared. Check your internet connection and try again.");
    static inline const QString kYouTubeUnreachable = QStringLiteral(
        "YouTube cannot be reached right now. Check your internet connection and try again.");
    // A service reached over a connection whose certificate was refused: the service, and why.
    static inline const QString kSecureConnectionFailed = QStringLiteral("The secure connection to %1 failed: %2. Nothing was sent.");
    // The whole video was handed over and the service has not answered yet.
    static inline const QString kYouTubeWaitingForAnswer = QStringLiteral("Waiting for YouTube's answer...");
    static inline const QString kFacebookWaitingForAnswer = QStringLiteral("Waiting for Facebook's answer...");
    // Stopping then no longer takes the upload back: the service may publish it all the same.
    static inline const QString kYouTubeAlreadySent = QStringLiteral(
        "Your video was already sent to YouTube, which has not answered yet. If you stop waiting, the video may still "
        "appear on your YouTube channel; you can remove it there.");
    static inline const QString kFacebookVideoAlreadySent = QStringLiteral(
        "Your video was already sent to Facebook, which has not answered yet. If you stop waiting, the video may still "
        "appear among your videos on Facebook; you can remove it there.");
    static inline const QString kFacebookPictureAlreadySent = QStringLiteral(
        "Your picture was already sent to Facebook, which has not answered yet. If you stop waiting, the picture may still "
        "appear among your photos on Facebook; you can remove it there.");
    static inline const QString kKeepWaiting = QStringLiteral("Keep waiting");
    static inline const QString kStopWaiting = QStringLiteral("Stop waiting");
    // Analytics.
    static inline const QString kShareMenuCompletedEvent = QStringLiteral("ShareMenuCompleted");
    static inline const QString kFacebookLikeEvent = QStringLiteral("FacebookLike");
    static inline const QString kImageKey = QStringLiteral("image");
    static inline const QString kVideoKey = QStringLiteral("video");
    // Pictures.
    static inline const QString kBackground = QStringLiteral("shareBackground.png");
    static inline const QString kBackgroundIpad = QStringLiteral("shareBackgroundIpad.png");
    static inline const QString kPhotoProgressIcon = QStringLiteral("PhotoProgressIcon.png");
    static inline const QString kPhotoProgressIconIpad = QStringLiteral("PhotoProgressIconIpad.png");
    static inline const QString kMainProgressIcon = QStringLiteral("MainProgressIcon.png");
    static inline const QString kMainProgressIconIpad = QStringLiteral("MainProgressIconIpad.png");
    static inline const QString kPoweredByYouTube = QStringLiteral("poweredByYouTube.png");
    static inline const QString kYouTubeLogoIpad = QStringLiteral("youtubeLogoIpad.png");
    static inline const QString kPoweredByFacebook = QStringLiteral("poweredByFacebook.png");
    static inline const QString kFacebookLogoIpad = QStringLiteral("poweredByFBLogoIpad.png");

    // The record and the recording outlive the screen (the app delegate's and the shared one).
    ShareMainView(ShareType shareType, Delegate* delegate, SharingSessionData& record, AnimRecording& recording, QWidget* parent = nullptr);
    ~ShareMainView() override;

    // Starts the share; called once, when the screen is presented.
    void viewDidLoad();

    ShareType shareType() const { return m_shareType; }
    bool isShareImageMode() const;
    bool isSingleSignOn() const { return m_isSingleSignOn; }
    const QString& videoPath() const { return m_videoPath; }
    const QString& imagePath() const { return m_imagePath; }
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    bool convertingViewShown() const { return m_convertingViewShown; }
    bool isConverting() const;
    // Encodings started by sharing screens that have not ended yet (main thread).
    static int runningConversions();
    // The device is kept from dimming during the encoding.
    bool idleTimerDisabled() const { return m_idleTimerDisabled; }

    ConvertingVideoView* convertingVideoView() const { return m_convertingVideoView; }
    YouTubeUploadProgress* youTubeUploadProgress() const { return m_youTubeUploadProgress; }
    YouTubeUploadFinished* uploadYouTubeFinished() const { return m_uploadYouTubeFinished; }
    FacebookUpload* facebookBackground() const { return m_facebookBackground; }
    FacebookUploadFinished* facebookUploadFinished() const { return m_facebookUploadFinished; }
    // The message on top, if one is up.
    ShareMessage* shareMessage() const { return m_message; }
    // The YouTube texts and links, from the record on a resume.
    const QString& ytTitle() const { return m_ytTitle; }
    const QString& ytDescription() const { return m_ytDescription; }
    const QString& youtubeVideoUrl() const { return m_youtubeVideoUrl; }
    const QString& youtubeVideoSwfUrl() const { return m_youtubeVideoSwfUrl; }
    const QString& youtubeVideoThumbUrl() const { return m_youtubeVideoThumbUrl; }

    // "ShareMenuCompleted" with the target's name.
    void logSharedEvent(const QString& target);
    // The encoder's progress, 0 to 1; main thread.
    void updateConvertProgress(float progress);
    void closeModalDialog();
    void closeShareMainViewWithActionSheetBackOn();
    void cancelModalDialog();
    void alertViewDidDismissWithButtonIndex(platform::AlertView* alert, int buttonIndex) override;

    // Conversion.
    void convertAndSave();
    void showSavingToPhotos();
    void hideSavingToPhotos();
    void doneConvertingVideo(bool converted);

    // The photo album.
    void saveToPhotos();
    void errorSavingToPhotos(const QString& message);
    // savedPath is the new file in the album's folder.
    void doneSavingToPhotos(const QString& savedPath);
    void librarySaveSuccess();

    // Mail with the video (or the picture) attached.
    void showSendMailWithAttachment();
    void mailComposeFinished(platform::MailComposer::Result result, const QString& error);
    void mailComposeSentOrSaved();

    // The flows built with the YouTube and Facebook uploads and the rate prompt; where one is not
    // there, the share goes back to the menu.
    void showYouTubeForm();
    void justShowYouTubeFinished();
    void startFacebookFlow();
    void publishYouTubeVideoOnFacebook();
    void facebookLogin();
    void logoutAndStartFacebookLogin();
    void checkUploadLimit();
    void openFacebookLikeLink();
    void openYouTubeAccountLinkPage();
    void showRatePromptOrReturn();
    void userAnsweredRatePrompt(bool willRate);
    // SharePanelTarget: the panels' buttons.
    void stopUploadClicked() override;
    void cancelFacebookUpload() override;
    void showSendMail() override;
    void closeFacebookUploadFinish() override;
    void shareToFacebook() override;
    void closeUploadYouTubeFinished() override;

    // The YouTube upload: the form, the upload with its progress panel, the result panel and the
    // upload's registration with the promotion server.
    static inline const QString kDefaultYouTubeTitle = QStringLiteral("Chirra Zolto");
    static inline const QString kYouTubeCategory = QStringLiteral("Film");
    static inline const QString kYouTubeDeveloperKeySetting = QStringLiteral("YouTubeDeveloperKey");
    static inline const QString kYouTubeKeywordsSetting = QStringLiteral("YouTubeKeywords");
    static inline const QString kYouTubeAccountLinkUrlSetting = QStringLiteral("YouTubeAccountLinkUrl");
    static inline const QString kRegisterUploadKeySetting = QStringLiteral("RegisterUploadSignatureKey");
    static inline const QString kRegisterUploadPath = QStringLiteral("/rest/chirraPals/v1/video/register-upload/");
    static inline const QString kCannotUploadNow = QStringLiteral("Cannot upload at the moment. Try again in 10 sec.");
    static inline const QString kWrongAccount = QStringLiteral("Wrong username or password");
    static inline const QString kNoLinkedAccount =
        QStringLiteral("Cannot upload because your Google account is not connected with a YouTube account.");
    static inline const QString kLinkMyAccount = QStringLiteral("Link my account");
    static inline const QString kYouTubeUploadError = QStringLiteral("Error while uploading to YouTube");
    void showYouTubeUpload();
    void showYouTubeUploadProgress() override;
    void shareVideo();
    void uploadVideoFile(const QString& username, const QString& password, const QString& videoPath, const QString& title,
        const QString& category, const QString& description, const QString& keywords);
    void uploadProgress(quint64 delivered, quint64 total);
    void uploadTicketFinished(const std::optional<platform::YouTubeClient::Entry>& entry, const platform::YouTubeClient::ErrorInfo& error);
    void closeUploadToYouTubeOnErrorView() override;
    void hideUploadProgress();
    void closeUploadToYouTubeViews();
    void closeYouTubeUpload() override;
    YouTubeUpload* youTubeUpload() const { return m_youTubeUpload; }
    bool isUploading() const { return m_youTubeUploadTicket != nullptr; }
    // The text strictly inside the value after start (quotes dropped), up to end; nullopt when
    // either is missing or nothing is between them.
    static std::optional<QString> getSubstring(const QString& start, const QString& end, const QString& content);
    // The process-wide service object, with this account and the developer key set.
    static platform::YouTubeClient& youTubeServiceWithUser(const QString& username, const QString& password);
    static void resetYouTubeService(); // tests
    // The registration's address for a video page link; empty without a promotion server.
    static QString registerUploadUrl(const QString& videoUrl, bool ipad);
    // The mail of a link, the rate prompt and the log-out of both sites.
    static inline const QString kRatePropertiesFile = QStringLiteral("properties.plist");
    static inline const QString kDidUserRateAppKey = QStringLiteral("didUserRateApp");
    static inline const QString kDidUserRateAppDateKey = QStringLiteral("didUserRateAppDateAtDate");
    static constexpr double kRatePromptInterval = 57600.0;
    static inline const QString kRateTitle = QStringLiteral("Like This App?");
    static inline const QString kRateMessage = QStringLiteral("Please rate it in the App Store!");
    static inline const QString kRateNo = QStringLiteral("No thanks");
    static inline const QString kRateYes = QStringLiteral("Rate It!");
    static inline const QString kRateEvent = QStringLiteral("RateAppOnAppStore");
    static inline const QString kStoreIdPhoneSetting = QStringLiteral("AppStoreIdPhone");
    static inline const QString kStoreIdTabletSetting = QStringLiteral("AppStoreIdTablet");
    static inline const QString kStoreReviewUrlSetting = QStringLiteral("AppStoreReviewUrl");
    static bool hasUserRatedApplication();
    // The store's review page for this device kind; empty when the app has none configured.
    static QString reviewUrl(bool ipad);
    // Not rated yet and there is a review page to send the person to.
    bool shouldAskForRating() const;
    static void userWasAskedToRateApplication(bool willRate);
    void showUserApplicationRateDialog();
    // The mail body of a link: the link as an HTML anchor (only http and https links).
    static QString linkMailBody(const QString& link, const std::optional<QString>& promoHTML);
    static void logoutFromAllSites();

    // ---- The Facebook flow (ShareMainViewFacebook.cpp) ----
    static inline const QString kActionUploadLimits = QStringLiteral("facebook.video.getUploadLimits");
    static inline const QString kActionVideoUpload = QStringLiteral("video.upload");
    static inline const QString kActionPhotoUpload = QStringLiteral("photos.upload");
    static inline const QString kActionIsFan = QStringLiteral("pages.isFan");
    static inline const QString kActionPublishMedia = QStringLiteral("publishMedia");
    static inline const QString kActionStreamPublish = QStringLiteral("stream.publish");
    static inline const QString kFacebookPageIdSetting = QStringLiteral("FacebookPageId");
    static inline const QString kFacebookSiteLinkSetting = QStringLiteral("FacebookSiteLink");
    static inline const QString kMakerWebSiteSetting = QStringLiteral("MakerWebSiteUrl");
    static inline const QString kFacebookVideoPageSetting = QStringLiteral("FacebookVideoPagePrefix");
    static const QStringList& facebookPermissions();
    // The scene's session object, shared by every sharing screen (not owned).
    void setFacebook(platform::FacebookClient* facebook) { m_facebook = facebook; }
    platform::FacebookClient* facebook() const { return m_facebook; }
    FacebookBeforeUploadView* facebookBeforeUploadView() const { return m_facebookBeforeUploadView; }
    const QString& facebookVideoUrl() const { return m_facebookVideoUrl; }
    const QString& fbDescription() const { return m_fbDescription; }
    bool facebookUploadRetired() const { return m_facebookUploadRetired; }
    void showFacebookUpload();
    void showFacebookBackground();
    void facebookAuthorize();
    void fbDidLogin();
    // The log-in ended without a session (the scene passes the session's report on): says why,
    // unless the person cancelled, then goes back to where the log-in was started.
    void fbDidNotLogin(bool cancelled);
    // The log-in waits for the browser's return: the panel says so and offers a cancel.
    bool isWaitingForFacebookLogin() const { return m_waitingForFacebookLogin; }
    // The app has what a Facebook log-in needs.
    bool isFacebookSetUp() const;
    void fbDidLogout() { }
    void facebookUserDidLogin();
    void proceedToUploadMedia();
    void facebookShowUploadView();
    void uploadVideoToFacebook();
    void closeFacebookUploadView();
    void facebookCheckUserVideoLimit();
    void uploadFacebookVideo();
    void updateFacebookUploadProgress(float progress);
    void hideFacebookBackground();
    void showDidFinishedUpload();
    void showFacebookDidFinishUpload();
    bool isFacebookApplicationInstalled() const;
    void facebookIsUserFan();
    void becomeFBPageFan(bool ask);
    void facebookStreamPublish();
    void facebookStreamPublishPostcard();
    void showFacebookUploadImageSuccess();
    void facebookUploadImageSuccess();
    void logOutFacebook();
    void requestDidLoad(platform::FacebookRequest* request, const QVariant& result) override;
    void requestDidFailWithError(platform::FacebookRequest* request, const platform::FacebookError& error) override;
    void requestWasCancelled(platform::FacebookRequest* request) override;
    void requestDidSendBodyData(platform::FacebookRequest* request, qint64 written, qint64 total) override;
    void dialogDidComplete(platform::FacebookDialog* dialog) override;
    void dialogDidNotComplete(platform::FacebookDialog* dialog) override;
    void dialogDidFailWithError(platform::FacebookDialog* dialog, const platform::FacebookError& error) override;

    // Raises an alert over the app's view with this screen as its delegate.
    platform::AlertView* showAlert(const QString& title, const QString& message, const QString& cancel,
        const QStringList& others, int tag);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Shows one panel and hides the others: they are all clear views over the same background, so
    // two at once draw their texts and buttons over each other. While a message is up the panel
    // waits under it and comes back when the message is closed.
    void showPanel(QWidget* panel);
    QList<QWidget*> panels() const;
    QWidget* panelOnScreen() const;
    void showMessage(const QString& text, const QString& phoneIcon, const QString& tabletIcon, std::function<void()> continuation);
    void removeFacebookBackground();
    // Back to the share menu for the share types the menu offers again after a finished step.
    void backToMenuForMenuTypes();
    // A service without settings says so before anything else happens; false then.
    bool checkServiceIsSetUp();
    void showFacebookLoginWaiting();
    void cancelFacebookLogin();
    // After a log-in that gave no session: the YouTube result panel for a YouTube video going on to
    // Facebook, otherwise the share menu.
    void returnAfterFacebookLogin();
    // The stop buttons once every byte of the upload was sent: the service has the file, so the
    // person is told so and chooses between waiting for its answer and stopping. The answer
    // closes the question.
    void askAboutSentUpload(const QString& message, int tag);
    void closeSentUploadQuestion();
    void stopYouTubeUpload();
    void stopFacebookUpload();

    ShareType m_shareType = ShareType::None;
    Delegate* m_delegate = nullptr;
    SharingSessionData& m_record;
    AnimRecording& m_recording;
    bool m_isIpad = false;
    bool m_isSingleSignOn = false;
    bool m_convertingViewShown = false;
    bool m_idleTimerDisabled = false;
    bool m_started = false;
    bool m_dismissed = false;
    bool m_waitingForFacebookLogin = false;
    // Every byte of the running upload was sent; its answer has not come yet.
    bool m_uploadSentWhole = false;
    QPointer<platform::AlertView> m_sentUploadQuestion;
    QString m_videoPath, m_imagePath;
    QString m_ytTitle, m_ytDescription, m_youtubeVideoUrl, m_youtubeVideoSwfUrl, m_youtubeVideoThumbUrl;
    QString m_facebookVideoUrl, m_fbDescription;
    // The Facebook flow's.
    platform::FacebookClient* m_facebook = nullptr;
    FacebookBeforeUploadView* m_facebookBeforeUploadView = nullptr;
    QString m_facebookVideoDescription;
    bool m_facebookUploadRetired = false;

    platform::ImageView* m_background = nullptr;
    ConvertingVideoView* m_convertingVideoView = nullptr;
    YouTubeUploadProgress* m_youTubeUploadProgress = nullptr;
    YouTubeUploadFinished* m_uploadYouTubeFinished = nullptr;
    FacebookUpload* m_facebookBackground = nullptr;
    FacebookUploadFinished* m_facebookUploadFinished = nullptr;
    QPointer<ShareMessage> m_message;
    // The panel the message took the place of.
    QPointer<QWidget> m_panelUnderMessage;
    std::unique_ptr<EncodingJob> m_conversion;
    // Answers of the album and the mail composer: dropped only once the screen is gone (closing
    // cancels the screen's own delayed calls, not these).
    platform::RunLoopOwner m_lateCalls;
    bool m_converting = false; // until the conversion's end was handled
    // The YouTube upload.
    YouTubeUpload* m_youTubeUpload = nullptr;
    std::shared_ptr<platform::YouTubeClient::Ticket> m_youTubeUploadTicket;
    // Set while the uploaded video's entry is read again for its links: shows the result without them.
    std::function<void()> m_finishUploadedVideo;
    QString m_ytUsername, m_ytPassword;
};

}
