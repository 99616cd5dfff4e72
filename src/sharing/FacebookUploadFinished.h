#pragma once

#include "sharing/SharePanel.h"

// The Facebook result panel: the Facebook logo and "Your video was uploaded to Facebook."; with a
// link to share also the rows' picture, "Share link:" and a Mail button; a close button in the top
// right corner. Main thread.

namespace zolto {

class VXBorderLabel;

class FacebookUploadFinished : public SharePanel {
public:
    static inline const QString kTitle = QStringLiteral("Your video was uploaded to Facebook.");
    static inline const QString kShareLink = QStringLiteral("Share link:");
    static inline const QString kMail = QStringLiteral("Mail");

    using SharePanel::SharePanel;

    void loadViewsWithDelegate(SharePanelTarget* target, bool withShare);

    VXBorderLabel* labelTitle() const { return m_labelTitle; }
    platform::Button* buttonClose() const { return m_buttonClose; }
    platform::Button* buttonSendViaEmail() const { return m_buttonSendViaEmail; }
    ShareLabel* labelShare() const { return m_labelShare; }

private:
    VXBorderLabel* m_labelTitle = nullptr;
    platform::Button* m_buttonClose = nullptr;
    platform::Button* m_buttonSendViaEmail = nullptr;
    ShareLabel* m_labelShare = nullptr;
};

}
