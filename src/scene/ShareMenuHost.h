#pragma once

#include "sharing/SharingSessionData.h"
#include "sharing/Preshare.h"
#include "sharing/SaveToPhotosView.h"

#include <QString>

// Hosts the share menu of a stopped recording and the sharing screens it opens: it shows the menu
// (which keeps the scene paused), answers its buttons (close, play the replay, save to the photo
// album), opens the sharing screen of a share type, and resumes the scene when the user is done.
// Both screens live in the scene's screen host. Main thread only.

namespace zolto {

class ChirrixViewController;

class ShareMenuHost final : public Preshare::Delegate, public SaveToPhotosView::Delegate {
public:
    explicit ShareMenuHost(ChirrixViewController& scene);
    ~ShareMenuHost() override;

    void showActionSheet();
    void reshowActionSheet();
    void showActionSheetIpadOnMainThread();
    void preshareSelectedButton(int index) override;
    bool actionSheetImageMode() const override { return m_actionSheetImageMode; }
    void shareVideo(ShareType shareType);
    void shareMainViewDidClose();
    void resumeAfterShareView();
    void logShareEvent(const QString& buttonName);
    void saveToPhotosViewDidFinish(SaveToPhotosView* view) override;

    Preshare* preshare() const;
    SaveToPhotosView* shareMainView() const;

private:
    ChirrixViewController& m_scene;
    bool m_actionSheetImageMode = false;
};

}
