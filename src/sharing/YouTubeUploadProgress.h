#pragma once

#include "sharing/SharePanel.h"

// The YouTube upload panel: the YouTube logo, a progress bar, "Uploading video..." and a stop
// button in the top right corner. Main thread.

namespace zolto {

class YouTubeUploadProgress : public SharePanel {
public:
    static inline const QString kLogo = QStringLiteral("poweredByYouTube.png");
    static inline const QString kLogoIpad = QStringLiteral("youtubeLogoIpad.png");
    static inline const QString kUploadingText = QStringLiteral("Uploading video...");

    using SharePanel::SharePanel;

    void loadViewWithDelegate(SharePanelTarget* target);
    // Once the whole video is sent: the text in place of "Uploading video...", on a label as wide as
    // the panel allows, the bar and the stop button as they are.
    void showWaitingText(const QString& text);

    VXProgressBar* progressView() const { return m_progressView; }
    platform::Button* buttonStopUploading() const { return m_buttonStopUploading; }
    ShareLabel* labelUpload() const { return m_labelUpload; }

private:
    VXProgressBar* m_progressView = nullptr;
    platform::Button* m_buttonStopUploading = nullptr;
    ShareLabel* m_labelUpload = nullptr;
};

}
