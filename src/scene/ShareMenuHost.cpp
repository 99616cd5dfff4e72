/*
 * Hosts the share menu (Preshare) and the sharing screen (ShareMainView) in two slots of the
 * scene's screen host, and is the delegate of both screens and of the no-internet alert.
 * showActionSheet resets the tablet click state and calls reshowActionSheet, which turns the
 * scene's controls off, presents the menu modally and pauses the scene. A menu button dismisses
 * the menu, logs the press and then schedules the close, starts the replay, or opens a sharing
 * screen through shareVideo. The image-mode flag chooses the image or video share type and
 * analytics key at each step, and resumeAfterShareView clears it, turns the controls back on and
 * resumes the scene.
 */
#include "scene/ShareMenuHost.h"

#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Strings.h"
#include "promo/analytics/VXAnalitics.h"
#include "scene/ChirrixViewController.h"
#include "scene/SceneFacebookSession.h"
#include "scene/SceneScreenHost.h"
#include "timeline/AnimRecording.h"
#include "video/AnimRecordingEncoder.h"

namespace zolto {

using platform::Strings;

ShareMenuHost::ShareMenuHost(ChirrixViewController& scene)
    : m_scene(scene)
    , m_facebookSession(std::make_unique<SceneFacebookSession>(*this))
{
}

ShareMenuHost::~ShareMenuHost()
{
    // The screens outlive us by a moment (they are the scene view's children): they must not call
    // back into a host that is gone.
    if (Preshare* menu = preshare())
        menu->setDelegate(nullptr);
    if (ShareMainView* screen = shareMainView()) {
        screen->setDelegate(nullptr);
        screen->setFacebook(nullptr); // the session object goes with us
    }
    // The no-internet alert may still be on screen; detaching it stops its button from reaching
    // this host later.
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
        if (alert->delegate() == this)
            alert->setDelegate(nullptr);
}

Preshare* ShareMenuHost::preshare() const
{
    return m_scene.screens().screenAs<Preshare>(SceneScreen::ShareMenu);
}

ShareMainView* ShareMenuHost::shareMainView() const
{
    return m_scene.screens().screenAs<ShareMainView>(SceneScreen::SharingScreen);
}

// The scene's record is used when the scene supplies the callback and it returns non-null.
// Otherwise the host creates its own record once and returns that same object on every later call,
// so successive sharing screens share one record.
SharingSessionData& ShareMenuHost::sharingSessionData()
{
    if (m_scene.sharingSessionData)
        if (SharingSessionData* record = m_scene.sharingSessionData())
            return *record;
    if (!m_ownRecord)
        m_ownRecord = std::make_unique<SharingSessionData>();
    return *m_ownRecord;
}

// A scene with no reachability callback counts as online, so only a callback that returns false
// leads to the no-internet dialog.
bool ShareMenuHost::hasInternet() const
{
    return !m_scene.hasInternetReachability || m_scene.hasInternetReachability();
}

void ShareMenuHost::showActionSheet()
{
    // A sharing screen that went back to the menu has let itself go.
    if (m_scene.screens().isLetGo(SceneScreen::SharingScreen))
        m_scene.screens().forget(SceneScreen::SharingScreen);
    // handleMissedActionSheetClick measures from this time, and it is set only here, not on a
    // reshow; zeroing the count means a fresh menu must be missed twice more before it is
    // abandoned.
    m_actionSheetLastClickTime = platform::Clock::shared().now();
    m_actionSheetOutsideClicks = 0;
    reshowActionSheet();
}

void ShareMenuHost::handleMissedActionSheetClick()
{
    if (!platform::Device::isTablet())
        return;
    const double now = platform::Clock::shared().now();
    // Example: menu shown at 10.0. A miss at 10.5 is within a second, so the count goes to 0 and
    // the menu returns. A miss at 11.5 makes the count 1 and the menu returns. A miss at 12.0
    // makes it 2, which abandons the menu.
    if (now - m_actionSheetLastClickTime > 1.0) {
        ++m_actionSheetOutsideClicks;
        if (m_actionSheetOutsideClicks > 1) {
            if (Preshare* menu = preshare()) {
                menu->setDelegate(nullptr);
                // The delegate goes first so the closing menu cannot call back.
                // shareMainViewDidClose then resumes the scene as if sharing had ended.
                m_scene.screens().dismiss(SceneScreen::ShareMenu);
            }
            shareMainViewDidClose();
            return;
        }
    } else {
        m_actionSheetOutsideClicks = 0;
    }
    // The reshow waits for a short delayed call, so it runs after the current event is over.
    m_scene.callLater(0.01, [this] { reshowActionSheet(); });
}

void ShareMenuHost::closeDeleteVideoView(QWidget* view)
{
    m_actionSheetImageMode = false;
    if (view) {
        view->hide();
        // deleteLater defers the deletion to the event loop, so the view is not destroyed during
        // the call that reached here.
        view->deleteLater();
    }
}

void ShareMenuHost::reshowActionSheet()
{
    // The controls stay off for as long as the menu or a sharing screen is up;
    // resumeAfterShareView turns them on again.
    m_scene.toggleAllControls(false);
    if (Preshare* old = preshare())
        old->setDelegate(nullptr);
    // Modal: a sheet over the dimmed scene on a tablet, the whole screen on a phone.
    m_scene.screens().present(SceneScreen::ShareMenu, new Preshare(this, AnimRecording::sharedRecording(), m_scene.view()),
        SceneScreenHost::Presentation::Modal);
    m_scene.pauseAnimations();
}

void ShareMenuHost::showActionSheetIpadOnMainThread()
{
    // The posted call captures the scene, not the host, and goes through the scene's own
    // showActionSheet.
    ChirrixViewController* scene = &m_scene;
    m_scene.m_lateCalls.postOwned([scene] { scene->showActionSheet(); });
}

void ShareMenuHost::preshareSelectedButton(Preshare::PreshareButtonTag tag)
{
    if (Preshare* menu = preshare()) {
        // Called from the menu's own button: it goes once the event is over.
        menu->setDelegate(nullptr);
        m_scene.screens().dismiss(SceneScreen::ShareMenu);
    }
    // Each share branch turns this flag into its variant: for example, SharePhotos gives
    // PhotoAlbumImage in image mode and PhotoAlbum otherwise.
    const bool imageMode = m_actionSheetImageMode;
    switch (tag) {
    case Preshare::PreshareButtonTag::Close:
        logShareEvent(ChirrixViewController::kShareClose);
        // The video encoding files are deleted only in video mode. The scene resumes through
        // shareMainViewDidClose after a 0.1 s delay.
        if (!imageMode)
            AnimRecordingEncoder(AnimRecording::sharedRecording()).deleteFilesForVideoEncoding();
        m_scene.callLater(0.1, [this] { shareMainViewDidClose(); });
        break;
    case Preshare::PreshareButtonTag::Play:
        // In image mode Play does nothing at all, not even the analytics event.
        if (!imageMode) {
            logShareEvent(ChirrixViewController::kSharePlay);
            m_scene.startAnimationReplay();
        }
        break;
    case Preshare::PreshareButtonTag::SharePhotos:
        logShareEvent(ChirrixViewController::kShareLibrary);
        shareVideo(imageMode ? ShareType::PhotoAlbumImage : ShareType::PhotoAlbum);
        break;
    case Preshare::PreshareButtonTag::ShareMail:
        logShareEvent(kShareEmail);
        shareVideo(imageMode ? ShareType::EmailImage : ShareType::Email);
        break;
    case Preshare::PreshareButtonTag::ShareFacebook:
        logShareEvent(kShareFacebook);
        // Only the Facebook and YouTube uploads check the internet; photo album and mail shares go
        // ahead without a check.
        if (hasInternet())
            shareVideo(imageMode ? ShareType::FacebookImage : ShareType::Facebook);
        else
            showNoInternetConnectionDialog();
        break;
    case Preshare::PreshareButtonTag::ShareYoutube:
        // YouTube has no image share type, so in image mode the press is dropped without being
        // logged.
        if (imageMode)
            break;
        logShareEvent(kShareYoutube);
        if (hasInternet())
            shareVideo(ShareType::YouTube);
        else
            showNoInternetConnectionDialog();
        break;
    default:
        break;
    }
}

void ShareMenuHost::logShareEvent(const QString& buttonName)
{
    VXAnalitics::event(ChirrixViewController::kShareMenuClickedEvent,
        { { m_actionSheetImageMode ? ChirrixViewController::kShareImageKey : ChirrixViewController::kShareVideoKey, buttonName } });
}

void ShareMenuHost::showNoInternetConnectionDialog()
{
    auto* alert = new platform::AlertView(Strings::localized(kNoInternetTitle),
        Strings::localized(m_actionSheetImageMode ? kNoInternetImageMessage : kNoInternetVideoMessage), this,
        Strings::localized(ShareMainView::kOK));
    // The tag lets alertViewClickedButtonAtIndex recognise this alert. Any of its buttons brings
    // the menu back, which the button press had already dismissed.
    alert->setTag(kNoInternetAlertTag);
    alert->show(m_scene.view());
}

void ShareMenuHost::alertViewClickedButtonAtIndex(platform::AlertView* alert, int)
{
    if (alert->tag() == kNoInternetAlertTag)
        m_scene.callLater(0.01, [this] { reshowActionSheet(); });
}

void ShareMenuHost::shareVideo(ShareType shareType)
{
    m_scene.pauseAnimations();
    // The previous sharing screen is detached before a new one takes the slot, so it can no longer
    // call this host.
    if (ShareMainView* old = shareMainView())
        old->setDelegate(nullptr);
    // Each screen gets the same session record and the host's single Facebook session, so a log-in
    // made in one screen carries over to later ones.
    auto* screen = new ShareMainView(shareType, this, sharingSessionData(), AnimRecording::sharedRecording(), m_scene.view());
    screen->setFacebook(&m_facebookSession->facebook());
    m_scene.screens().present(SceneScreen::SharingScreen, screen, SceneScreenHost::Presentation::Modal);
    screen->viewDidLoad();
}

void ShareMenuHost::pauseAnimations()
{
    m_scene.pauseAnimations();
}

void ShareMenuHost::shareMainViewDidClose()
{
    resumeAfterShareView();
}

void ShareMenuHost::resumeAfterShareView()
{
    // The screen let itself go; the slot only forgets it.
    m_scene.screens().forget(SceneScreen::SharingScreen);
    m_scene.resumeAnimations();
    m_actionSheetOutsideClicks = 0;
    // The single-sign-on flag is cleared only when the scene supplies a setter for it.
    if (m_scene.setIsSingleSignOnStart)
        m_scene.setIsSingleSignOnStart(false);
    // The next menu opens in video mode unless image mode is set again before it.
    m_actionSheetImageMode = false;
    m_scene.toggleAllControls(true);
}

}
