/*
 * Builds the upload progress panel: the logo, a progress bar, a label above the bar and a stop
 * button whose click goes to the target. Later it widens that label to show a waiting text.
 */
#include "sharing/YouTubeUploadProgress.h"

#include "platform/ui/Button.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/SharePanelTarget.h"
#include "sharing/VXProgressBar.h"

namespace zolto {

void YouTubeUploadProgress::loadViewWithDelegate(SharePanelTarget* target)
{
    clear();
    setGeometry(panelFrame());
    addCentredImage(kLogo, kLogoIpad, ShareImages::isIpad() ? 30 : 28);
    m_progressView = addProgressBar();
    // The label is 200 wide and centred, with its bottom at the bar's top.
    m_labelUpload = addLabel(QRect((width() - 200) / 2, m_progressView->y() - 30, 200, 30), kUploadingText);
    m_buttonStopUploading = addCloseButton();
    connect(m_buttonStopUploading, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->stopUploadClicked();
    });
}

void YouTubeUploadProgress::showWaitingText(const QString& text)
{
    // Before loadViewWithDelegate there is no label, and the text is dropped.
    if (!m_labelUpload)
        return;
    const int width = ShareImages::isIpad() ? 400 : 280;
    const QRect label = m_labelUpload->geometry();
    // The label keeps its y and height and is re-centred at its new width: a phone panel 320 wide
    // gives x 20.
    m_labelUpload->setGeometry((this->width() - width) / 2, label.y(), width, label.height());
    m_labelUpload->setText(text);
}

}
