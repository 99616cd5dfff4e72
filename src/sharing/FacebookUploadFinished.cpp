/*
 * Builds the panel shown after a Facebook upload: the logo, a wrapped title and a close button.
 * With withShare it also adds the share picture, a "Share link:" label and a Mail button. Each
 * button forwards its click to the SharePanelTarget when that target is not null.
 */
#include "sharing/FacebookUploadFinished.h"

#include "platform/core/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/FacebookUpload.h"
#include "sharing/Preshare.h"
#include "sharing/ShareButton.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/SharePanelTarget.h"
#include "sharing/VXBorderLabel.h"

namespace zolto {

void FacebookUploadFinished::loadViewsWithDelegate(SharePanelTarget* target, bool withShare)
{
    clear();
    // clear() rebuilds the panel, so the optional members are reset here. Without share they stay
    // null for their getters.
    m_buttonSendViaEmail = nullptr;
    m_labelShare = nullptr;
    const bool ipad = ShareImages::isIpad();
    const int mailY = 320;
    const int shareLabelY = mailY - 40;
    QRect titleFrame = ipad ? QRect(20, 110, width() - 40, 130) : QRect(10, 95, width() - 20, 110);
    QRect pictureFrame = rect();
    if (withShare) {
        QImage picture = ShareImages::named(Preshare::kPanelPicture, Preshare::kPanelPictureIpad);
        QSize size = ShareImages::pointSize(picture);
        auto* view = new platform::ImageView(picture, this);
        view->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        view->show();
        // A missing picture has an empty size, so pictureFrame stays the whole panel rect, and the
        // title and share label take their x and width from that.
        if (!size.isEmpty())
            pictureFrame = view->geometry();
        // The title's own frame lay across the picture's top edge and was wider than the picture:
        // it goes inside the picture, above "Share link:".
        const int inset = ipad ? 15 : 10;
        // Example on a phone with the picture's top at 100: the inset is 10, so the title starts
        // at y 110 and is 280 - kTitleGap - 110 high. It ends kTitleGap above the share label at
        // 280.
        titleFrame = QRect(pictureFrame.left() + inset, pictureFrame.top() + inset, pictureFrame.width() - 2 * inset,
            shareLabelY - kTitleGap - pictureFrame.top() - inset);
    }
    addCentredImageAroundY(FacebookUpload::kLogo, FacebookUpload::kLogoIpad, 60);
    m_labelTitle = new VXBorderLabel(titleFrame, this);
    m_labelTitle->setWordWrap(true);
    m_labelTitle->setText(platform::Strings::localized(kTitle));
    m_labelTitle->show();
    if (withShare) {
        m_labelShare = addLabel(QRect(pictureFrame.left(), shareLabelY, pictureFrame.width(), 34), kShareLink);
        const int buttonWidth = ipad ? 332 : 244;
        m_buttonSendViaEmail = ShareButton::buttonWithText(platform::Strings::localized(kMail),
            ShareImages::deviceName(Preshare::kMailIcon, Preshare::kMailIconIpad), QPoint((width() - buttonWidth) / 2, mailY), this);
        m_buttonSendViaEmail->show();
        connect(m_buttonSendViaEmail, &QAbstractButton::clicked, this, [target] {
            if (target)
                target->showSendMail();
        });
    }
    m_buttonClose = addCloseButton();
    connect(m_buttonClose, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->closeFacebookUploadFinish();
    });
}

}
