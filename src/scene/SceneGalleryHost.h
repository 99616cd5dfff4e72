#pragma once

#include "gallery/MediaPreviewViewController.h"
#include "platform/ui/Button.h"

#include <QPointer>

// The scene's side of the community video gallery: the gallery button, shown only while the user
// allows recorded videos ("user_recorded_videos") and the gallery list has data, and the gallery
// itself, presented modally over the paused scene, which resumes when the gallery closes.
// Main thread only.

namespace zolto {

class ChirrixViewController;

class SceneGalleryHost final : public MediaPreviewViewController::Delegate {
public:
    explicit SceneGalleryHost(ChirrixViewController& scene);
    ~SceneGalleryHost() override;

    // Creates the button once; every call places it on the scene's view again.
    void createMediaView();
    bool canShowMediaPreview() const;
    void showBtnMediaPreview(bool show);
    void showMedia();
    void closeMediaView() override;

    platform::Button* mediaButton() const { return m_btnMedia; }
    MediaPreviewViewController* mediaView() const { return m_mediaView; }

private:
    ChirrixViewController& m_scene;
    QPointer<platform::Button> m_btnMedia;
    QPointer<MediaPreviewViewController> m_mediaView;
};

}
