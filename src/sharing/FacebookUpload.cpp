#include "sharing/FacebookUpload.h"

#include "platform/ui/Button.h"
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
    m_facebookProgressLabel = addLabel(QRect((width() - 300) / 2, m_progressViewFacebookUpload->y() - 30, 300, 20), QString());
    m_facebookCancelUploadButton = addCloseButton();
    connect(m_facebookCancelUploadButton, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->cancelFacebookUpload();
    });
}

}
