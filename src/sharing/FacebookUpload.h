#pragma once

#include "sharing/SharePanel.h"

// The Facebook progress panel: the Facebook logo, a progress bar, a label the flow sets ("Checking
// user upload limit...", "Uploading video...", or what the log-in waits for) and a cancel button in
// the top right corner. Main thread.

namespace zolto {

class FacebookUpload : public SharePanel {
public:
    static inline const QString kLogo = QStringLiteral("poweredByFacebook.png");
    static inline const QString kLogoIpad = QStringLiteral("poweredByFBLogoIpad.png");

    using SharePanel::SharePanel;

    void loadViewsWithDelegate(SharePanelTarget* target);
    // While the log-in waits for the browser: the text, wrapped, in place of the bar, and the
    // cancel button.
    void showWaitingText(const QString& text);

    ShareLabel* facebookProgressLabel() const { return m_facebookProgressLabel; }
    VXProgressBar* progressViewFacebookUpload() const { return m_progressViewFacebookUpload; }
    platform::Button* facebookCancelUploadButton() const { return m_facebookCancelUploadButton; }

private:
    ShareLabel* m_facebookProgressLabel = nullptr;
    VXProgressBar* m_progressViewFacebookUpload = nullptr;
    platform::Button* m_facebookCancelUploadButton = nullptr;
};

}
