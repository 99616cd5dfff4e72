/*
 * Builds the Facebook progress panel's views and can switch the panel to a layout that shows
 * waiting text. loadViewsWithDelegate must run first, because showWaitingText uses the bar, label
 * and button it creates.
 */
#include "sharing/FacebookUpload.h"

#include "platform/ui/Button.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/SharePanelTarget.h"
#include "sharing/VXProgressBar.h"

namespace zolto {

void FacebookUpload::loadViewsWithDelegate(SharePanelTarget* target)
{
    clear();
    setGeometry(panelFrame());
    addCentredImageAroundY(kLogo, kLogoIpad, 60);
    m_progressViewFacebookUpload = addProgressBar();
    // The label is 300 wide, centred, and sits 30 above the bar's top edge.
    m_facebookProgressLabel = addLabel(QRect((width() - 300) / 2, m_progressViewFacebookUpload->y() - 30, 300, 20), QString());
    m_facebookCancelUploadButton = addCloseButton();
    // The target is captured as given and checked for null at each click.
    connect(m_facebookCancelUploadButton, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->cancelFacebookUpload();
    });
}

void FacebookUpload::showWaitingText(const QString& text)
{
    m_progressViewFacebookUpload->hide();
    const int width = ShareImages::isIpad() ? 400 : 280;
    const QRect bar = m_progressViewFacebookUpload->geometry();
    m_facebookProgressLabel->setWordWrap(true);
    // The label covers the 100 points that end at the bar's bottom edge.
    m_facebookProgressLabel->setGeometry((this->width() - width) / 2, bar.bottom() - 100, width, 100);
    m_facebookProgressLabel->setText(text);
    m_facebookCancelUploadButton->show();
    m_facebookCancelUploadButton->raise();
}

}
