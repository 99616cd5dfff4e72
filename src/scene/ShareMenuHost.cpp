#include "scene/ShareMenuHost.h"

#include "platform/core/Log.h"
#include "promo/analytics/VXAnalitics.h"
#include "scene/ChirrixViewController.h"
#include "scene/SceneScreenHost.h"
#include "timeline/AnimRecording.h"
#include "video/AnimRecordingEncoder.h"

namespace zolto {

ShareMenuHost::ShareMenuHost(ChirrixViewController& scene)
    : m_scene(scene)
{
}

ShareMenuHost::~ShareMenuHost()
{
    // The screens outlive us by a moment (they are the scene view's children): they must not call
    // back into a host that is gone.
    if (Preshare* menu = preshare())
        menu->setDelegate(nullptr);
}

Preshare* ShareMenuHost::preshare() const
{
    return m_scene.screens().screenAs<Preshare>(SceneScreen::ShareMenu);
}

SaveToPhotosView* ShareMenuHost::shareMainView() const
{
    return m_scene.screens().screenAs<SaveToPhotosView>(SceneScreen::SharingScreen);
}

void ShareMenuHost::showActionSheet()
{
    reshowActionSheet();
}

void ShareMenuHost::reshowActionSheet()
{
    m_scene.toggleAllControls(false);
    if (Preshare* old = preshare())
        old->setDelegate(nullptr);
    m_scene.screens().present(SceneScreen::ShareMenu, new Preshare(this, AnimRecording::sharedRecording(), m_scene.view()));
    m_scene.pauseAnimations();
}

void ShareMenuHost::showActionSheetIpadOnMainThread()
{
    std::weak_ptr<ChirrixViewController*> self = m_scene.m_self;
    platform::RunLoop::main().post([self] {
        if (auto s = self.lock(); s && *s)
            (*s)->showActionSheet();
    });
}

void ShareMenuHost::preshareSelectedButton(int index)
{
    if (Preshare* menu = preshare()) {
        // Called from the menu's own button: it goes once the event is over.
        menu->setDelegate(nullptr);
        m_scene.screens().dismiss(SceneScreen::ShareMenu);
    }
    const bool imageMode = m_actionSheetImageMode;
    switch (index) {
    case Preshare::PreshareButtonClose:
        logShareEvent(ChirrixViewController::kShareClose);
        if (!imageMode)
            AnimRecordingEncoder(AnimRecording::sharedRecording()).deleteFilesForVideoEncoding();
        m_scene.callLater(0.1, [this] { shareMainViewDidClose(); });
        break;
    case Preshare::PreshareButtonPlay:
        if (!imageMode) {
            logShareEvent(ChirrixViewController::kSharePlay);
            m_scene.startAnimationReplay();
        }
        break;
    case Preshare::PreshareButtonSharePhotos:
        logShareEvent(ChirrixViewController::kShareLibrary);
        shareVideo(imageMode ? ShareTypePhotoAlbumImage : ShareTypePhotoAlbum);
        break;
    default:
        // Mail, Facebook and YouTube are not offered by the menu.
        break;
    }
}

void ShareMenuHost::logShareEvent(const QString& buttonName)
{
    VXAnalitics::event(ChirrixViewController::kShareMenuClickedEvent,
        { { m_actionSheetImageMode ? ChirrixViewController::kShareImageKey : ChirrixViewController::kShareVideoKey, buttonName } });
}

void ShareMenuHost::shareVideo(ShareType shareType)
{
    m_scene.pauseAnimations();
    if (shareType != ShareTypePhotoAlbum) {
        // Only the photo album can take a share so far; anything else returns to the menu.
        platform::Log::print("share type %d is not available\n", int(shareType));
        showActionSheet();
        return;
    }
    auto* screen = new SaveToPhotosView(AnimRecording::sharedRecording(), this, m_scene.view());
    m_scene.screens().present(SceneScreen::SharingScreen, screen);
    screen->start();
}

void ShareMenuHost::saveToPhotosViewDidFinish(SaveToPhotosView* view)
{
    if (view) {
        view->hide();
        view->deleteLater();
    }
    m_scene.screens().forget(SceneScreen::SharingScreen);
    // The album share ends back in the share menu, so the same recording can be shared again.
    showActionSheet();
}

void ShareMenuHost::shareMainViewDidClose()
{
    resumeAfterShareView();
}

void ShareMenuHost::resumeAfterShareView()
{
    m_scene.screens().forget(SceneScreen::SharingScreen);
    m_scene.resumeAnimations();
    m_actionSheetImageMode = false;
    m_scene.toggleAllControls(true);
}

}
