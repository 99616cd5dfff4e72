#pragma once

#include "sharing/SharePanel.h"

// The YouTube result panel: the YouTube logo, "Your video was uploaded to YouTube.", "Share link:"
// with the Facebook and Mail buttons over the rows' picture, and a close button. Main thread.

namespace zolto {

class VXBorderLabel;

class YouTubeUploadFinished : public SharePanel {
public:
    static inline const QString kTitle = QStringLiteral("Your video was uploaded to YouTube.");
    static inline const QString kShareLink = QStringLiteral("Share link:");
    static inline const QString kFacebook = QStringLiteral("Facebook");
    static inline const QString kMail = QStringLiteral("Mail");

    using SharePanel::SharePanel;

    void loadViewWithDelegate(SharePanelTarget* target);

    VXBorderLabel* labelUploadFinished() const { return m_labelUploadFinished; }
    platform::Button* buttonPostToFacebook() const { return m_buttonPostToFacebook; }
    platform::Button* buttonSendViaEmail() const { return m_buttonSendViaEmail; }
    platform::Button* buttonClose() const { return m_buttonClose; }
    ShareLabel* labelShare() const { return m_labelShare; }

private:
    VXBorderLabel* m_labelUploadFinished = nullptr;
    platform::Button* m_buttonPostToFacebook = nullptr;
    platform::Button* m_buttonSendViaEmail = nullptr;
    platform::Button* m_buttonClose = nullptr;
    ShareLabel* m_labelShare = nullptr;
};

}
