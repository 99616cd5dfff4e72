#include "sharing/YouTubeUploadFinished.h"

#include "platform/core/Strings.h"
#include "platform/ui/Button.h"
#include "sharing/Preshare.h"
#include "sharing/ShareButton.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/SharePanelTarget.h"
#include "sharing/VXBorderLabel.h"
#include "sharing/YouTubeUploadProgress.h"

namespace zolto {

void YouTubeUploadFinished::loadViewWithDelegate(SharePanelTarget* target)
{
    clear();
    const bool ipad = ShareImages::isIpad();
    addCentredImage(Preshare::kPanelPicture, Preshare::kPanelPictureIpad, 240);
    addCentredImage(YouTubeUploadProgress::kLogo, YouTubeUploadProgress::kLogoIpad, ipad ? 30 : 28);
    m_labelUploadFinished = new VXBorderLabel(ipad ? QRect(20, 110, width() - 40, 120) : QRect(10, 85, width() - 20, 110), this);
    m_labelUploadFinished->setWordWrap(true);
    m_labelUploadFinished->setText(platform::Strings::localized(kTitle));
    m_labelUploadFinished->show();

    const int facebookY = ipad ? 320 : 270;
    const int mailY = ipad ? 420 : 330;
    const int buttonWidth = ipad ? 332 : 244;
    const int x = (width() - buttonWidth) / 2;
    m_labelShare = addLabel(QRect(0, facebookY - (ipad ? 50 : 30), width(), ipad ? 40 : 28), kShareLink);
    m_buttonPostToFacebook = ShareButton::buttonWithText(platform::Strings::localized(kFacebook),
        ShareImages::deviceName(Preshare::kFacebookIcon, Preshare::kFacebookIconIpad), QPoint(x, facebookY), this);
    m_buttonSendViaEmail = ShareButton::buttonWithText(platform::Strings::localized(kMail),
        ShareImages::deviceName(Preshare::kMailIcon, Preshare::kMailIconIpad), QPoint(x, mailY), this);
    m_buttonClose = addCloseButton();
    for (platform::Button* b : { m_buttonPostToFacebook, m_buttonSendViaEmail })
        b->show();
    connect(m_buttonPostToFacebook, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->shareToFacebook();
    });
    connect(m_buttonSendViaEmail, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->showSendMail();
    });
    connect(m_buttonClose, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->closeUploadYouTubeFinished();
    });
}

}
