/*
 * Runs one share from start to end. viewDidLoad picks the path: a picture goes straight to its
 * target, a YouTube video going on to Facebook skips conversion, and anything else is checked for
 * service setup and converted by an EncodingJob whose end reaches doneConvertingVideo, which
 * dispatches to the album, Facebook, YouTube or mail step. The panels are sibling widgets;
 * showPanel hides every other one, and a ShareMessage can cover them and later restore the one it
 * covered. Alerts raised here use this screen as delegate and are routed by tag. Closing goes
 * through cancelModalDialog, either fully or back to the share menu.
 */
#include "sharing/ShareMainView.h"

#include "animation/SoundAnimation.h"
#include "platform/core/Log.h"
#include "platform/core/Strings.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "sharing/ConvertingVideoView.h"
#include "sharing/FacebookBeforeUploadView.h"
#include "sharing/FacebookUpload.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMessage.h"
#include "sharing/SharingSessionData.h"
#include "sharing/VXProgressBar.h"
#include "sharing/YouTubeUploadFinished.h"
#include "sharing/YouTubeUploadProgress.h"
#include "timeline/AnimRecording.h"
#include "video/AnimRecordingEncoder.h"
#include "video/EncodingJob.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace zolto {

using platform::Strings;

// Asks EncodingJob for its count, which does not depend on any screen instance.
int ShareMainView::runningConversions()
{
    return EncodingJob::runningCount();
}

// Sizes the sheet (540x620 on a tablet, 320x480 on a phone), puts the phone's start picture under
// the centred background, and creates the five fixed panels hidden.
ShareMainView::ShareMainView(ShareType shareType, Delegate* delegate, SharingSessionData& record, AnimRecording& recording, QWidget* parent)
    : QWidget(parent)
    , m_shareType(shareType)
    , m_delegate(delegate)
    , m_record(record)
    , m_recording(recording)
    , m_isIpad(ShareImages::isIpad())
    , m_videoPath(recording.videoRecordingPath())
{
    setObjectName("ShareMainView");
    setGeometry(m_isIpad ? QRect(0, 0, 540, 620) : QRect(0, 0, 320, 480));
    // The tablet's sheet is opaque black inside its rounded frame (paintEvent); the phone's screen
    // shows the character's picture.
    setAttribute(Qt::WA_NoSystemBackground);
    if (!m_isIpad) {
        auto* start = new platform::ImageView(SoundAnimation::animationStartImage(), this);
        start->setGeometry(rect());
    }
    const QImage background = ShareImages::sheetBackground(kBackground, kBackgroundIpad);
    const QSize size = ShareImages::pointSize(background);
    m_background = new platform::ImageView(background, this);
    // A missing background picture gives an empty size; the view then covers the whole screen
    // instead of having zero size.
    m_background->setGeometry(QRect(QPoint(0, 0), size.isEmpty() ? this->size() : size));
    // Centres the background. For example, a 300x460 picture on a 320x480 phone screen moves to
    // (159,239) - (149,229) = (10, 10).
    m_background->move(rect().center() - m_background->rect().center());

    m_youTubeUploadProgress = new YouTubeUploadProgress(this);
    m_uploadYouTubeFinished = new YouTubeUploadFinished(this);
    m_convertingVideoView = new ConvertingVideoView(this);
    m_facebookBackground = new FacebookUpload(this);
    m_facebookUploadFinished = new FacebookUploadFinished(this);
    // They stay hidden until showPanel picks one; otherwise they would all appear with the screen.
    for (QWidget* panel : { static_cast<QWidget*>(m_youTubeUploadProgress), static_cast<QWidget*>(m_uploadYouTubeFinished),
             static_cast<QWidget*>(m_convertingVideoView), static_cast<QWidget*>(m_facebookBackground),
             static_cast<QWidget*>(m_facebookUploadFinished) })
        panel->hide();
}

void ShareMainView::paintEvent(QPaintEvent*)
{
    // On a phone nothing is painted here; the child picture views supply the look.
    if (!m_isIpad)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    // Black only inside the rounded frame. With no system background the corners stay unpainted,
    // matching the background picture whose corners sheetBackground cleared.
    sheet.addRoundedRect(QRectF(rect()), ShareImages::kSheetCornerRadius, ShareImages::kSheetCornerRadius);
    painter.fillPath(sheet, Qt::black);
}

// A conversion still running goes on unobserved: the recording stays encoded for a later share.
ShareMainView::~ShareMainView() = default;

// Only these three types count as picture shares. Every other type is a video share, including
// SingleSignOnResume before viewDidLoad resolves it.
bool ShareMainView::isShareImageMode() const
{
    return m_shareType == ShareType::FacebookImage || m_shareType == ShareType::EmailImage || m_shareType == ShareType::PhotoAlbumImage;
}

bool ShareMainView::isConverting() const
{
    // Both are needed: m_converting goes false in the job's end callback, while m_conversion still
    // holds the finished job.
    return m_conversion && m_converting;
}

void ShareMainView::viewDidLoad()
{
    // A second call does nothing, so presenting twice cannot start two conversions.
    if (m_started)
        return;
    m_started = true;
    m_isSingleSignOn = m_shareType == ShareType::SingleSignOnResume;
    // A resumed single sign-on share takes its real type, paths and YouTube texts from the record,
    // because the screen was created with SingleSignOnResume. A new share records its type and
    // clears the sign-on flag instead.
    if (m_isSingleSignOn) {
        m_shareType = m_record.shareType();
        m_videoPath = m_record.videoPath();
        m_imagePath = m_record.imagePath();
        m_ytTitle = m_record.ytTitle();
        m_ytDescription = m_record.ytDescription();
        m_youtubeVideoUrl = m_record.youtubeVideoUrl();
        m_youtubeVideoSwfUrl = m_record.youtubeVideoSwfUrl();
        m_youtubeVideoThumbUrl = m_record.youtubeVideoThumbUrl();
        if (isShareImageMode() && m_delegate)
            m_delegate->setGalleryImagePath(m_imagePath);
    } else {
        m_record.setShareType(m_shareType);
        m_record.setIsSingleSignOnActive(false);
    }

    if (isShareImageMode()) {
        // A picture needs no conversion. The album and mail steps take it at once; a Facebook
        // picture goes on through the Facebook log-in. Either way the screen has a way out.
        switch (m_shareType) {
        case ShareType::PhotoAlbumImage:
            saveToPhotos();
            break;
        case ShareType::EmailImage:
            showSendMailWithAttachment();
            break;
        default:
            startFacebookFlow();
            break;
        }
        return;
    }
    if (m_shareType == ShareType::YouTubeVideoToFacebook) {
        justShowYouTubeFinished();
        // On a tablet the Facebook step is put off with a delayed call after the YouTube result
        // panel is shown; on a phone it follows at once.
        if (m_isIpad)
            callLater(0.5, [this] { publishYouTubeVideoOnFacebook(); });
        else
            publishYouTubeVideoOnFacebook();
        return;
    }
    // Told before a conversion the person would wait for in vain.
    if (!checkServiceIsSetUp())
        return;
    convertAndSave();
}

bool ShareMainView::checkServiceIsSetUp()
{
    // Returning false leaves the share at this alert. Its tag decides what the dismissal does:
    // back to the menu for YouTube, or returnAfterFacebookLogin for Facebook.
    if (m_shareType == ShareType::YouTube && !platform::YouTubeClient::isConfigured()) {
        showAlert(Strings::localized(kYouTube), Strings::localized(kYouTubeNotSetUp), Strings::localized(kOK), {}, kTagServiceNotSetUp);
        return false;
    }
    if (m_shareType == ShareType::Facebook && !isFacebookSetUp()) {
        showAlert(Strings::localized(kFacebook), Strings::localized(kFacebookNotSetUp), Strings::localized(kOK), {},
            kTagFacebookLoginEnded);
        return false;
    }
    return true;
}

void ShareMainView::logSharedEvent(const QString& target)
{
    // The key tells picture shares from video shares; for example, a saved picture logs image =
    // library.
    VXAnalitics::event(kShareMenuCompletedEvent, { { isShareImageMode() ? kImageKey : kVideoKey, target } });
}

// ---------------------------------------------------------------------------------------------
// Conversion

void ShareMainView::convertAndSave()
{
    // Set first and cleared in doneConvertingVideo. Each path below reaches that method, either at
    // once or through the job's end callback.
    m_idleTimerDisabled = true;
    showSavingToPhotos();
    if (m_record.isSingleSignOnActive()) {
        // The video was made before the log-in left the app.
        doneConvertingVideo(true);
        return;
    }
    // A conversion already running is left to finish, and its end callback serves this call too.
    if (isConverting())
        return;
    m_converting = true;
    // The end callback clears m_converting before doneConvertingVideo runs. A close from any alert
    // or step started from there then sees no running job and deletes the files instead of
    // discarding the job.
    m_conversion = std::make_unique<EncodingJob>(
        m_recording, [this](float progress) { updateConvertProgress(progress); },
        [this](bool ok, const QString&) {
            m_converting = false;
            doneConvertingVideo(ok);
        });
}

void ShareMainView::showSavingToPhotos()
{
    // The icon is loaded even when no encoding follows. Only the reset of the bar and label, and
    // the early display, are skipped then.
    QString icon;
    switch (m_shareType) {
    case ShareType::YouTube:
        icon = ShareImages::deviceName(kPoweredByYouTube, kYouTubeLogoIpad);
        break;
    case ShareType::Facebook:
        icon = ShareImages::deviceName(kPoweredByFacebook, kFacebookLogoIpad);
        break;
    case ShareType::PhotoAlbum:
        icon = ShareImages::deviceName(kPhotoProgressIcon, kPhotoProgressIconIpad);
        break;
    default:
        icon = ShareImages::deviceName(kMainProgressIcon, kMainProgressIconIpad);
        break;
    }
    m_convertingVideoView->loadViewWithIcon(icon);
    if (m_recording.isVideoProcessed())
        return;
    m_convertingVideoView->progressViewConvert()->setProgress(0);
    m_convertingVideoView->labelConvertingVideo()->setText(Strings::localized(kConvertingVideo));
    // Only the album shows the panel before any progress arrives; the other types show it on the
    // first updateConvertProgress.
    if (m_shareType == ShareType::PhotoAlbum) {
        showPanel(m_convertingVideoView);
        m_convertingViewShown = true;
    }
}

void ShareMainView::hideSavingToPhotos()
{
    m_convertingVideoView->hide();
    m_convertingViewShown = false;
}

void ShareMainView::updateConvertProgress(float progress)
{
    // The first progress report brings the panel up for the types other than the album.
    if (!m_convertingViewShown) {
        showPanel(m_convertingVideoView);
        m_convertingViewShown = true;
    }
    if (VXProgressBar* bar = m_convertingVideoView->progressViewConvert())
        bar->setProgress(progress);
}

void ShareMainView::doneConvertingVideo(bool converted)
{
    m_idleTimerDisabled = false;
    // A fresh encoding names its own file (MP4 or AVI); a resumed share keeps the record's.
    if (converted && !m_record.isSingleSignOnActive() && !m_recording.processedVideoPath().isEmpty())
        m_videoPath = m_recording.processedVideoPath();
    // The record gets the path even when the conversion failed, so a later resume reads what this
    // run ended with.
    m_record.setVideoPath(m_videoPath);
    // A failed run leaves no file; an old file from before is not taken for a new one.
    if (!converted || m_videoPath.isEmpty() || !QFileInfo(m_videoPath).isFile()) {
        showAlert(Strings::localized(kVideoConvertingFailed), Strings::localized(kEnoughSpaceMessage), Strings::localized(kOK), {},
            kTagVideoConvertingFailed);
        return;
    }
    // Any type not listed here, such as Email, goes to the mail composer.
    switch (m_shareType) {
    case ShareType::PhotoAlbum:
        saveToPhotos(); // the conversion panel stays up
        break;
    case ShareType::Facebook:
        hideSavingToPhotos();
        startFacebookFlow();
        break;
    case ShareType::YouTube:
        hideSavingToPhotos();
        showYouTubeForm();
        break;
    default:
        hideSavingToPhotos();
        showSendMailWithAttachment();
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

void ShareMainView::closeModalDialog()
{
    // Either the dismissal or the delegate may destroy the screen; the guard tells whether members
    // can still be touched.
    QPointer<ShareMainView> self(this);
    cancelModalDialog();
    if (m_delegate)
        m_delegate->shareMainViewDidClose();
    if (!self)
        return;
    // A conversion still running stops; its files go once its thread has ended.
    if (isConverting()) {
        m_converting = false;
        m_conversion->discard();
    } else
        AnimRecordingEncoder(m_recording).deleteFilesForVideoEncoding();
}

void ShareMainView::closeShareMainViewWithActionSheetBackOn()
{
    cancelModalDialog();
    if (!m_delegate)
        return;
    // The tablet's menu and the phone's menu are reopened through different delegate calls.
    if (m_isIpad)
        m_delegate->showActionSheetIpadOnMainThread();
    else
        m_delegate->showActionSheet();
}

void ShareMainView::cancelModalDialog()
{
    m_dismissed = true;
    // Delayed calls made with callLater are cancelled, so none runs on a closing screen.
    // m_lateCalls is separate and is not cancelled here.
    cancelDelayedCalls();
    // A presented screen is dismissed by the presenter. Otherwise it hides and deletes itself once
    // control returns to the event loop.
    if (platform::ModalPresenter::isPresented(this)) {
        platform::ModalPresenter::dismiss(this);
    } else {
        hide();
        deleteLater();
    }
}

void ShareMainView::backToMenuForMenuTypes()
{
    // This compares enum values, so it covers every type declared between Email and
    // PhotoAlbumImage in ShareType.
    if (m_shareType >= ShareType::Email && m_shareType <= ShareType::PhotoAlbumImage)
        closeShareMainViewWithActionSheetBackOn();
}

// ---------------------------------------------------------------------------------------------
// Alerts

platform::AlertView* ShareMainView::showAlert(const QString& title, const QString& message, const QString& cancel,
    const QStringList& others, int tag)
{
    auto* alert = new platform::AlertView(title, message, this, cancel, others);
    alert->setTag(tag);
    // The screen may go before the alert does.
    connect(this, &QObject::destroyed, alert, [alert] { alert->setDelegate(nullptr); });
    // With a default host the alert uses it; otherwise it goes over this screen's window.
    alert->show(platform::AlertView::defaultHost() ? nullptr : window());
    return alert;
}

void ShareMainView::alertViewDidDismissWithButtonIndex(platform::AlertView* alert, int buttonIndex)
{
    // The tag tells the alerts apart; throughout, button index 0 is handled as the decline or
    // cancel choice.
    switch (alert->tag()) {
    case kTagFacebookRequestFailed:
    case kTagFacebookRequestFailedAgain:
        // Cancel gives up this share only: the recording stays for another one.
        if (buttonIndex == 0) {
            removeFacebookBackground();
            closeShareMainViewWithActionSheetBackOn();
        } else {
            checkUploadLimit();
        }
        break;
    // Without internet, cancel returns to the menu, and the other button logs out and starts the
    // Facebook log-in again.
    case kTagFacebookDialogNoInternet:
        removeFacebookBackground();
        if (buttonIndex == 0)
            closeShareMainViewWithActionSheetBackOn();
        else
            logoutAndStartFacebookLogin();
        break;
    case kTagFacebookFan:
        // The choice is logged before acting on it: any button but the first counts as yes.
        VXAnalitics::event(kFacebookLikeEvent, { { QStringLiteral("userWillLike"), buttonIndex == 0 ? "no" : "yes" } });
        // Declining the fan question closes only a picture share; a video share stays where it is.
        if (buttonIndex != 0)
            openFacebookLikeLink();
        else if (isShareImageMode())
            closeShareMainViewWithActionSheetBackOn();
        break;
    case kTagMailCannotSend:
    case kTagMailFailed:
    case kTagVideoConvertingFailed:
        closeShareMainViewWithActionSheetBackOn();
        break;
    case kTagRatePrompt:
        userAnsweredRatePrompt(buttonIndex != 0);
        break;
    case kTagCannotSaveToPhotos:
        hideSavingToPhotos();
        closeShareMainViewWithActionSheetBackOn();
        break;
    case kTagFacebookOtherRequestFailed:
    case kTagFacebookUnreachable:
        removeFacebookBackground();
        closeShareMainViewWithActionSheetBackOn();
        break;
    case kTagYouTubeAccountNotLinked:
        if (buttonIndex != 0)
            openYouTubeAccountLinkPage();
        break;
    case kTagServiceNotSetUp:
        hideSavingToPhotos();
        closeShareMainViewWithActionSheetBackOn();
        break;
    case kTagFacebookLoginEnded:
        returnAfterFacebookLogin();
        break;
    case kTagYouTubeUploadAlreadySent:
        m_sentUploadQuestion = nullptr; // answered: a later press asks again
        if (buttonIndex != 0)
            stopYouTubeUpload();
        break;
    case kTagFacebookUploadAlreadySent:
        m_sentUploadQuestion = nullptr;
        if (buttonIndex != 0)
            stopFacebookUpload();
        break;
    default:
        break;
    }
}

void ShareMainView::askAboutSentUpload(const QString& message, int tag)
{
    // Only one question at a time: pressing the stop button again while it is up does nothing.
    if (m_sentUploadQuestion)
        return;
    m_sentUploadQuestion = showAlert(Strings::localized(tag == kTagYouTubeUploadAlreadySent ? kYouTube : kFacebook),
        Strings::localized(message), Strings::localized(kKeepWaiting), { Strings::localized(kStopWaiting) }, tag);
}

void ShareMainView::closeSentUploadQuestion()
{
    // Cleared first: the sent-whole state ends with the answer even when no question was asked.
    m_uploadSentWhole = false;
    // The answer came: what it says replaces the question, which no longer has a choice to offer.
    if (platform::AlertView* question = m_sentUploadQuestion.data()) {
        m_sentUploadQuestion = nullptr;
        question->setDelegate(nullptr);
        question->dismissWithClickedButtonIndex(question->cancelButtonIndex());
    }
}

// ---------------------------------------------------------------------------------------------
// Panels and messages

QList<QWidget*> ShareMainView::panels() const
{
    // Null panels are skipped, because the YouTube form and the Facebook before-upload view exist
    // only once their flows have made them.
    QList<QWidget*> all;
    for (QWidget* panel : { static_cast<QWidget*>(m_convertingVideoView), static_cast<QWidget*>(m_youTubeUpload),
             static_cast<QWidget*>(m_youTubeUploadProgress), static_cast<QWidget*>(m_uploadYouTubeFinished),
             static_cast<QWidget*>(m_facebookBeforeUploadView), static_cast<QWidget*>(m_facebookBackground),
             static_cast<QWidget*>(m_facebookUploadFinished) })
        if (panel)
            all << panel;
    return all;
}

QWidget* ShareMainView::panelOnScreen() const
{
    // The first panel in panels() order that is not hidden wins. isHidden is used rather than
    // isVisible, so the answer does not depend on whether the screen itself is shown.
    for (QWidget* panel : panels())
        if (!panel->isHidden())
            return panel;
    return nullptr;
}

void ShareMainView::showPanel(QWidget* panel)
{
    for (QWidget* other : panels())
        if (other != panel)
            other->hide();
    // While a live message covers the screen, the chosen panel is kept hidden and remembered; the
    // message's close action shows it.
    if (m_message && !m_message->isRemoved()) {
        panel->hide();
        m_panelUnderMessage = panel;
        return;
    }
    panel->show();
    // Raised above the background and above any sibling created later.
    panel->raise();
}

void ShareMainView::removeFacebookBackground()
{
    m_facebookBackground->hide();
}

void ShareMainView::showMessage(const QString& text, const QString& phoneIcon, const QString& tabletIcon,
    std::function<void()> continuation)
{
    // The message takes the place of the panel on screen; closing it brings that panel back (the
    // result panel of a mailed link stays).
    if (!m_message || m_message->isRemoved())
        m_panelUnderMessage = panelOnScreen(); // a closed message is already on its way out
    else
        delete m_message.data(); // the new one comes back to the panel the old one covered
    // Every panel is hidden under the message, including the one just remembered.
    for (QWidget* panel : panels())
        panel->hide();
    auto* message = new ShareMessage(this);
    // The close action restores the remembered panel before running the continuation, so a panel
    // that the continuation shows replaces it.
    message->loadViews(Strings::localized(text), ShareImages::deviceName(phoneIcon, tabletIcon), [this, continuation = std::move(continuation)] {
        if (QWidget* panel = m_panelUnderMessage.data()) {
            m_panelUnderMessage = nullptr;
            showPanel(panel);
        }
        if (continuation)
            continuation();
    });
    message->show();
    message->raise();
    // Stored after it is shown, so showPanel calls from now on find the message up.
    m_message = message;
}

// ---------------------------------------------------------------------------------------------
// The photo album

void ShareMainView::saveToPhotos()
{
    // A non-empty error always wins over the path and goes to the alert.
    auto done = m_lateCalls.bindOwned([this](const QString& savedPath, const QString& error) {
        if (!error.isEmpty())
            errorSavingToPhotos(error); // a reason is shown as it comes
        else
            doneSavingToPhotos(savedPath);
    });
    if (isShareImageMode()) {
        // An empty path and an unreadable file both give the same cannot-read alert.
        QImage image(m_imagePath);
        if (m_imagePath.isEmpty() || image.isNull()) {
            errorSavingToPhotos(Strings::localized(kCannotReadPhoto));
            return;
        }
        platform::PhotoAlbum::saveImage(image, done);
        return;
    }
    // The compatibility check comes before saving, so an incompatible video gets its own message
    // instead of the album's error.
    if (!platform::PhotoAlbum::isVideoCompatible(m_videoPath)) {
        errorSavingToPhotos(Strings::localized(kNotCompatible));
        return;
    }
    platform::PhotoAlbum::saveVideo(m_videoPath, done);
}

void ShareMainView::errorSavingToPhotos(const QString& message)
{
    // This alert's tag makes its dismissal hide the conversion panel and go back to the menu.
    showAlert(Strings::localized(kCannotSaveToPhotos), message, Strings::localized(kOK), {}, kTagCannotSaveToPhotos);
}

void ShareMainView::doneSavingToPhotos(const QString& savedPath)
{
    logSharedEvent(QStringLiteral("library"));
    // The conversion is over: its label and full bar would show through the message.
    hideSavingToPhotos();
    // Where the file went, so that the person can find it.
    const QString saved = Strings::localized(isShareImageMode() ? kImageSaved : kVideoSaved);
    // Closing the message runs librarySaveSuccess, which leads to the rate prompt or back.
    showMessage(platform::PhotoAlbum::savedNotice(saved, savedPath), kPhotoProgressIcon, kPhotoProgressIconIpad,
        [this] { librarySaveSuccess(); });
}

void ShareMainView::librarySaveSuccess()
{
    hideSavingToPhotos();
    showRatePromptOrReturn();
}

// ---------------------------------------------------------------------------------------------
// Mail with the file attached

void ShareMainView::showSendMailWithAttachment()
{
    platform::MailComposer& composer = platform::MailComposer::shared();
    if (!composer.canSendMail()) {
        // Why the mail cannot go, when the composer knows it (a folder it cannot write).
        const QString why = composer.unavailableReason();
        showAlert(Strings::localized(kError), why.isEmpty() ? Strings::localized(kCannotSendMail) : why, Strings::localized(kOK), {},
            kTagMailCannotSend);
        return;
    }
    // The promotion HTML is optional. Without it, a picture's body is empty and a video's body is
    // only the size line.
    const std::optional<QString> promo = VXAppsGrid::sharedAppsGrid().promoHTML();
    platform::MailMessage message;
    message.bodyIsHtml = true;
    if (isShareImageMode()) {
        // A picture's subject is the base subject and the localized postcard word, joined by a
        // space.
        message.subject = kMailSubjectBase + QLatin1Char(' ') + Strings::localized(kPostcard);
        QFile file(m_imagePath);
        if (m_imagePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            showAlert(Strings::localized(kError), Strings::localized(kMailNotSent) + QLatin1Char(' ') + Strings::localized(kCannotReadPhoto),
                Strings::localized(kOK), {}, kTagMailFailed);
            return;
        }
        // The picture is attached as JPEG under the fixed attachment name, whatever its real
        // format.
        message.attachments << platform::MailAttachment { file.readAll(), QStringLiteral("image/jpeg"), kAttachmentName + ".jpg" };
        message.body = promo.value_or(QString());
    } else {
        message.subject = kMailVideoSubject;
        QFile file(m_videoPath);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        if (data.isEmpty()) {
            // Mailing nothing would be reported as a share; say why it failed instead.
            showAlert(Strings::localized(kError), Strings::localized(kMailNotSent) + QLatin1Char(' ') + Strings::localized(kVideoUnreadable),
                Strings::localized(kOK), {}, kTagMailFailed);
            return;
        }
        // The size is in whole kilobytes, rounded down: 2,560,000 bytes show as 2500 kB.
        message.body = QStringLiteral("<p>Video size: %1 kB</p>").arg(data.size() / 1024) + promo.value_or(QString());
        // The suffix decides the type: mp4 in any letter case gives video/mp4 and a .mp4 name, and
        // anything else is attached as AVI.
        const bool mp4 = QFileInfo(m_videoPath).suffix().compare("mp4", Qt::CaseInsensitive) == 0;
        message.attachments << platform::MailAttachment { data, mp4 ? QStringLiteral("video/mp4") : QStringLiteral("video/x-msvideo"),
            kAttachmentName + (mp4 ? ".mp4" : ".avi") };
    }
    // The composer is opened through a delayed call, which closing cancels, with a copy of the
    // message. Its answer is bound to m_lateCalls, so it still arrives after a close.
    callLater(0.3, [this, message] {
        platform::MailComposer::shared().present(message,
            m_lateCalls.bindOwned([this](platform::MailComposer::Result result, const QString& error) {
                mailComposeFinished(result, error);
            }));
    });
}

void ShareMainView::mailComposeFinished(platform::MailComposer::Result result, const QString& error)
{
    using Result = platform::MailComposer::Result;
    // Every result dismisses the composer through a delayed call. Only the default branch also
    // returns to the menu, and only for the two mail types.
    auto dismissComposer = [] { platform::MailComposer::shared().dismiss(); };
    switch (result) {
    // Only a sent mail is logged as a share; a saved draft shows where it went but is not counted.
    case Result::Saved:
        // Where it was saved, so that the person can find it.
        showMessage(platform::MailComposer::savedNotice(Strings::localized(kMailSaved)), kMainProgressIcon, kMainProgressIconIpad,
            [this] { mailComposeSentOrSaved(); });
        callLater(0.5, dismissComposer);
        break;
    case Result::Sent:
        logSharedEvent(QStringLiteral("email"));
        showMessage(kMailSent, kMainProgressIcon, kMainProgressIconIpad, [this] { mailComposeSentOrSaved(); });
        callLater(0.5, dismissComposer);
        break;
    case Result::Failed:
        // The composer's error text is appended after the localized prefix.
        showAlert(Strings::localized(kError), Strings::localized(kMailNotSent) + QStringLiteral(" %1").arg(error), Strings::localized(kOK),
            {}, kTagMailFailed);
        callLater(0.5, dismissComposer);
        break;
    default:
        callLater(0.5, [this, dismissComposer] {
            dismissComposer();
            if (m_shareType == ShareType::Email || m_shareType == ShareType::EmailImage)
                closeShareMainViewWithActionSheetBackOn();
        });
        break;
    }
}

void ShareMainView::mailComposeSentOrSaved()
{
    showRatePromptOrReturn();
}

}
