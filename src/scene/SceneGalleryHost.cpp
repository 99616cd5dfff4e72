/*
 * Keeps the gallery button and the modal gallery screen in step with the scene. The button shows
 * only when the scene's basic controls are visible, media preview is enabled and the shared media
 * list has data. Pressing it stops recording, pauses animations and presents the gallery full
 * screen, and closeMediaView undoes all three. Both members are QPointers, so a widget deleted
 * elsewhere reads as null.
 */
#include "scene/SceneGalleryHost.h"

#include "gallery/GalleryWidgets.h"
#include "gallery/MediaList.h"
#include "platform/core/Device.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "scene/ChirrixViewController.h"

namespace zolto {

SceneGalleryHost::SceneGalleryHost(ChirrixViewController& scene)
    : m_scene(scene)
{
    // The gallery list may arrive with any grid answer; the button shows with the other controls.
    platform::NotificationCenter::defaultCenter().addObserver(this, ChirrixViewController::kGridHasBeenLoadedNotification,
        [this](const platform::Notification&) { showBtnMediaPreview(!m_scene.basicControlsHidden()); });
}

SceneGalleryHost::~SceneGalleryHost()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_mediaView)
        platform::ModalPresenter::dismiss(m_mediaView);
}

void SceneGalleryHost::createMediaView()
{
    QWidget* root = m_scene.view();
    if (!root)
        return;
    if (!m_btnMedia) {
        m_btnMedia = new platform::Button(root);
        m_btnMedia->setObjectName("btnMedia");
        m_btnMedia->setBackgroundImage(gallery::image("movieBlack.png"));
        m_btnMedia->hide();
        // Fires on the press, not the release; the button is the context, so the connection ends
        // with it.
        QObject::connect(m_btnMedia, &platform::Button::pressed, m_btnMedia, [this] { showMedia(); });
    }
    // Qt leaves a reparented widget hidden, so only showBtnMediaPreview makes the button visible
    // again.
    m_btnMedia->setParent(root);
    m_btnMedia->setGeometry(platform::Device::isTablet() ? QRect(150, 40, 40, 40) : QRect(75, 17, 25, 25));
    m_btnMedia->raise();
}

bool SceneGalleryHost::canShowMediaPreview() const
{
    return m_scene.mediaPreviewEnabled() && MediaList::sharedMediaList().isDataReady();
}

void SceneGalleryHost::showBtnMediaPreview(bool show)
{
    if (m_btnMedia)
        m_btnMedia->setVisible(show && canShowMediaPreview());
}

void SceneGalleryHost::showMedia()
{
    // Only from the scene's controls: not while the replay or the share menu has hidden them.
    if (m_mediaView || m_scene.basicControlsHidden())
        return;
    m_scene.stopRecording();
    auto* screen = new MediaPreviewViewController(this);
    m_mediaView = screen;
    m_scene.pauseAnimations();
    showBtnMediaPreview(false);
    platform::ModalPresenter::present(screen, m_scene.view(), platform::ModalPresenter::Style::FullScreen);
}

void SceneGalleryHost::closeMediaView()
{
    if (m_mediaView)
        platform::ModalPresenter::dismiss(m_mediaView);
    // Cleared even when nothing was presented, so the next showMedia can open a new gallery.
    m_mediaView = nullptr;
    // The button comes back only if the controls are showing.
    showBtnMediaPreview(!m_scene.basicControlsHidden());
    m_scene.resumeAnimations();
}

}
