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
    m_buttonSendViaEmail = nullptr;
    m_labelShare = nullptr;
    const bool ipad = ShareImages::isIpad();
    const int mailY = 320;
    if (withShare) {
        QImage picture = ShareImages::named(Preshare::kPanelPicture, Preshare::kPanelPictureIpad);
        QSize size = ShareImages::pointSize(picture);
        auto* view = new platform::ImageView(picture, this);
        view->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        view->show();
    }
    addCentredImageAroundY(FacebookUpload::kLogo, FacebookUpload::kLogoIpad, 60);
    m_labelTitle = new VXBorderLabel(ipad ? QRect(20, 110, width() - 40, 130) : QRect(10, 95, width() - 20, 110), this);
    m_labelTitle->setWordWrap(true);
    m_labelTitle->setText(platform::Strings::localized(kTitle));
    m_labelTitle->show();
    if (withShare) {
        m_labelShare = addLabel(QRect(0, mailY - 40, width(), 34), kShareLink);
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
