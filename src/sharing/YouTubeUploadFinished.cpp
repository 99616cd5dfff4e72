/*
 * Lays out the upload-finished panel. The rows' picture is placed first, so its top can be raised
 * until it fits the panel. Then come the logo and a wrapped, outlined title fitted between a fixed
 * top and the picture, followed by the "Share link:" label, two centred share buttons and the
 * close button. Each button's click is forwarded to the target.
 */
#include "sharing/YouTubeUploadFinished.h"

#include "platform/core/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/Preshare.h"
#include "sharing/ShareButton.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/SharePanelTarget.h"
#include "sharing/VXBorderLabel.h"
#include "sharing/YouTubeUploadProgress.h"

#include <algorithm>

namespace zolto {

void YouTubeUploadFinished::loadViewWithDelegate(SharePanelTarget* target)
{
    clear();
    const bool ipad = ShareImages::isIpad();
    // The picture's top at y 240 put its lower part (phone: 50 points, tablet: 10) past the bottom
    // of the screen or sheet: it rises until it ends a little inside, and the title ends above it.
    const QSize pictureSize = ShareImages::pointSize(ShareImages::named(Preshare::kPanelPicture, Preshare::kPanelPictureIpad));
    // Example: a phone panel 480 high with a picture 280 tall gives min(240, 480 - 280 - 10) =
    // 190; a shorter picture keeps y 240.
    const int pictureY = std::min(240, height() - pictureSize.height() - (ipad ? 15 : 10));
    platform::ImageView* picture = addCentredImage(Preshare::kPanelPicture, Preshare::kPanelPictureIpad, pictureY);
    // Without a picture, the share label's row spans the whole panel.
    const QRect pictureFrame = picture ? picture->geometry() : rect();
    addCentredImage(YouTubeUploadProgress::kLogo, YouTubeUploadProgress::kLogoIpad, ipad ? 30 : 28);
    const int titleY = ipad ? 110 : 85;
    // The title ends at the higher of the fixed limit and kTitleGap above the picture.
    const int titleBottom = std::min(ipad ? 230 : 195, pictureY - kTitleGap);
    const int side = ipad ? 20 : 10;
    // The title spans the panel less a side margin of 10 (phone) or 20 (tablet) on each side, and
    // its height follows titleBottom.
    m_labelUploadFinished = new VXBorderLabel(QRect(side, titleY, width() - 2 * side, titleBottom - titleY), this);
    m_labelUploadFinished->setWordWrap(true);
    m_labelUploadFinished->setText(platform::Strings::localized(kTitle));
    m_labelUploadFinished->show();

    const int facebookY = ipad ? 320 : 270;
    const int mailY = ipad ? 420 : 330;
    const int buttonWidth = ipad ? 332 : 244;
    const int x = (width() - buttonWidth) / 2;
    // The label ends just above the Facebook button: on a phone it starts at y 240 and ends at
    // 268, 2 points above; on a tablet it starts at 270 and ends at 310, 10 points above.
    m_labelShare = addLabel(QRect(pictureFrame.left(), facebookY - (ipad ? 50 : 30), pictureFrame.width(), ipad ? 40 : 28), kShareLink);
    m_buttonPostToFacebook = ShareButton::buttonWithText(platform::Strings::localized(kFacebook),
        ShareImages::deviceName(Preshare::kFacebookIcon, Preshare::kFacebookIconIpad), QPoint(x, facebookY), this);
    m_buttonSendViaEmail = ShareButton::buttonWithText(platform::Strings::localized(kMail),
        ShareImages::deviceName(Preshare::kMailIcon, Preshare::kMailIconIpad), QPoint(x, mailY), this);
    m_buttonClose = addCloseButton();
    for (platform::Button* b : { m_buttonPostToFacebook, m_buttonSendViaEmail })
        b->show();
    // Each lambda captures the target pointer by value, so with a null target the buttons do
    // nothing.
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
