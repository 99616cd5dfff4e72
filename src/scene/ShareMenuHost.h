#pragma once

#include "platform/ui/AlertView.h"
#include "sharing/Preshare.h"
#include "sharing/ShareMainView.h"
#include "sharing/SharingSessionData.h"

#include <QString>
#include <memory>

// Hosts the share menu of a stopped recording and the sharing screens it opens: it shows the menu
// (which keeps the scene paused), turns its buttons into share types (close, play the replay, the
// photo album, mail, Facebook, YouTube), checks the internet before an upload, opens the sharing
// screen of a share type, and resumes the scene when the user is done. Both screens live in the
// scene's screen host. The Facebook session (its log-in and the resume after it) joins here with
// the Facebook flow. Main thread only.

namespace zolto {

class ChirrixViewController;
class SceneFacebookSession;

class ShareMenuHost final : public Preshare::Delegate, public ShareMainView::Delegate, public platform::AlertView::Delegate {
public:
    static constexpr int kNoInternetAlertTag = 33;
    static inline const QString kNoInternetTitle = QStringLiteral("No internet connection");
    static inline const QString kNoInternetVideoMessage = QStringLiteral(
        "This video cannot be uploaded because you are currently not connected to the internet. Please make sure you have "
        "an internet connection and try again.");
    static inline const QString kNoInternetImageMessage = QStringLiteral(
        "This image cannot be uploaded because you are currently not connected to the internet. Please make sure you have "
        "an internet connection and try again.");
    static inline const QString kShareEmail = QStringLiteral("email");
    static inline const QString kShareFacebook = QStringLiteral("facebook");
    static inline const QString kShareYoutube = QStringLiteral("youtube");

    explicit ShareMenuHost(ChirrixViewController& scene);
    ~ShareMenuHost() override;

    void showActionSheet() override;
    void reshowActionSheet();
    void showActionSheetIpadOnMainThread() override;
    void preshareSelectedButton(Preshare::PreshareButtonTag tag) override;
    bool actionSheetImageMode() const override { return m_actionSheetImageMode; }
    void setActionSheetImageMode(bool imageMode) { m_actionSheetImageMode = imageMode; }
    void shareVideo(ShareType shareType);
    void pauseAnimations() override;
    void shareMainViewDidClose() override;
    void resumeAfterShareView();
    void logShareEvent(const QString& buttonName);
    void showNoInternetConnectionDialog();
    void alertViewClickedButtonAtIndex(platform::AlertView* alert, int buttonIndex) override;
    // A touch outside the tablet's menu sheet: a quick second one abandons the menu, otherwise the
    // menu shows again. Nothing on this desktop sends it (the sheet's cover takes such touches).
    void handleMissedActionSheetClick();
    // Leaves image mode and closes the given screen (nothing else to close here).
    void closeDeleteVideoView(QWidget* view);
    int actionSheetOutsideClicks() const { return m_actionSheetOutsideClicks; }

    Preshare* preshare() const;
    ShareMainView* shareMainView() const;
    // The application's sharing record (or the host's own when the scene runs without one).
    SharingSessionData& sharingSessionData();
    // The Facebook session shared by every sharing screen.
    SceneFacebookSession& facebookSession() const { return *m_facebookSession; }

private:
    bool hasInternet() const;

    ChirrixViewController& m_scene;
    bool m_actionSheetImageMode = false;
    int m_actionSheetOutsideClicks = 0;
    double m_actionSheetLastClickTime = 0;
    std::unique_ptr<SharingSessionData> m_ownRecord;
    std::unique_ptr<SceneFacebookSession> m_facebookSession;
};

}
