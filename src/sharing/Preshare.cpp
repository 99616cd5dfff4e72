/*
 * Lays out the share menu in its constructor and reports touches to its Delegate. The constructor
 * reads the device type, the delegate's image mode and the recording's format once. It places the
 * buttons in a column that starts at firstRowY and is spaced by rowStep, then stacks the pictures
 * and the title under the buttons. Each button carries its tag as a "tag" property and in its
 * object name, and button() maps a tag back to its widget.
 */
#include "sharing/Preshare.h"

#include "animation/SoundAnimation.h"
#include "platform/core/Device.h"
#include "platform/core/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/ShareButton.h"
#include "sharing/ShareCloseButton.h"
#include "sharing/ShareImages.h"
#include "sharing/VXBorderLabel.h"
#include "timeline/AnimRecording.h"

#include <algorithm>

namespace zolto {

Preshare::Preshare(Delegate* delegate, const AnimRecording& recording, QWidget* parent)
    : QWidget(parent)
    , m_delegate(delegate)
    , m_isIpad(ShareImages::isIpad())
{
    setObjectName("Preshare");
    setAttribute(Qt::WA_NoSystemBackground);
    const bool mp4 = recording.isFFmpegVideo();
    // Image mode is read from the delegate only here and is off when there is no delegate.
    // Changing the delegate later does not rebuild the layout.
    m_imageMode = m_delegate && m_delegate->actionSheetImageMode();
    using platform::Strings;

    platform::ImageView* startPicture = nullptr;
    if (m_isIpad) {
        setGeometry(QRect(QPoint(0, 0), tabletSize()));
    } else {
        setGeometry(QRect(QPoint(0, 0), platform::Device::screenSize()));
        // The character's idle picture fills the phone's screen behind the menu.
        QImage start = SoundAnimation::animationStartImage();
        startPicture = new platform::ImageView(start, this);
        startPicture->setGeometry(rect());
    }

    // Close sits in the top right corner, inside the menu on every device.
    m_btnClose = ShareCloseButton::buttonWithParentFrame(rect(), this);
    m_btnClose->setObjectName("btnClose");
    m_btnClose->move(width() - m_btnClose->width(), 0);
    m_btnClose->setProperty("tag", int(PreshareButtonTag::Close));
    connect(m_btnClose, &QAbstractButton::pressed, this, [this] { buttonSelected(PreshareButtonTag::Close); });

    // The column is centred. On a phone with a 320-wide screen, x = (320 - 244) * 0.5 = 38.
    const int x = int((width() - buttonWidth(m_isIpad)) * 0.5);
    int y = firstRowY(m_isIpad, m_imageMode);
    const int step = rowStep(m_isIpad);
    // The title's offset from the first row would centre it on the panel picture's top border:
    // it sits just above the panel instead, below the Play button where there is one.
    const int panelY = panelPictureY(m_isIpad, m_imageMode);
    // Example, tablet without image mode: panelY is 205, so 205 - 50 = 155, against Play's bottom
    // at 80 + 68 = 148, and the title starts at 155. In image mode the lower bound is 0.
    const int titleY = std::max(panelY - kTitleHeight, m_imageMode ? 0 : kPlayY + buttonHeight(m_isIpad));

    if (!m_imageMode)
        m_btnPlay = makeButton(Strings::localized(kPlayTitle), ShareImages::deviceName(kPlayIcon, kPlayIconIpad), QPoint(x, kPlayY), PreshareButtonTag::Play);
    // Photos takes the first row only for MP4 recordings. Otherwise Mail moves up into that row
    // and Facebook and YouTube follow one and two steps below it.
    if (mp4) {
        m_btnSharePhotos = makeButton(Strings::localized(kPhotosTitle), ShareImages::deviceName(kPhotosIcon, kPhotosIconIpad),
            QPoint(x, y), PreshareButtonTag::SharePhotos);
        y += step;
    }
    m_btnShareMail = makeButton(Strings::localized(kMailTitle), ShareImages::deviceName(kMailIcon, kMailIconIpad), QPoint(x, y),
        PreshareButtonTag::ShareMail);
    m_btnShareFacebook = makeButton(Strings::localized(kFacebookTitle), ShareImages::deviceName(kFacebookIcon, kFacebookIconIpad),
        QPoint(x, y + step), PreshareButtonTag::ShareFacebook);
    if (!m_imageMode)
        m_btnShareYoutube = makeButton(Strings::localized(kYouTubeTitle), ShareImages::deviceName(kYouTubeIcon, kYouTubeIconIpad),
            QPoint(x, y + 2 * step), PreshareButtonTag::ShareYoutube);

    // The tablet's menu is a sheet over the dimmed scene, rounded like its frame.
    const QImage background = ShareImages::sheetBackground(kBackground, kBackgroundIpad);
    const QSize backgroundSize = ShareImages::pointSize(background);
    m_background = new platform::ImageView(background, this);
    // When the background picture has no size, the view covers the whole menu.
    m_background->setGeometry(QRect(QPoint(0, 0), backgroundSize.isEmpty() ? size() : backgroundSize));

    QImage panel = ShareImages::named(kPanelPicture, kPanelPictureIpad);
    QSize panelSize = ShareImages::pointSize(panel);
    m_panelPicture = new platform::ImageView(panel, this);
    m_panelPicture->setGeometry(int((width() - panelSize.width()) * 0.5), panelY, panelSize.width(), panelSize.height());

    // The title fills the band from titleY down to the top of the panel picture.
    m_label = new VXBorderLabel(QRect(0, titleY, width(), panelY - titleY), this);
    m_label->setText(Strings::localized(kTitle));

    // Pictures first, then the buttons on top in their order.
    if (startPicture)
        startPicture->lower();
    m_label->raise();
    // Raising in this order keeps the background, panel and title under every button. The null
    // entries are the buttons this mode does not show.
    for (platform::Button* b : { m_btnClose.data(), m_btnPlay.data(), m_btnSharePhotos.data(), m_btnShareMail.data(),
             m_btnShareFacebook.data(), m_btnShareYoutube.data() })
        if (b)
            b->raise();
}

platform::Button* Preshare::makeButton(const QString& title, const QString& icon, QPoint at, PreshareButtonTag tag)
{
    platform::Button* button = ShareButton::buttonWithText(title, icon, at, this);
    // The tag number makes each object name unique, for example preshareButton4 for Facebook.
    button->setObjectName(QStringLiteral("preshareButton%1").arg(int(tag)));
    button->setProperty("tag", int(tag));
    // The choice is made at touch-down; dragging off before the release does not cancel it.
    connect(button, &QAbstractButton::pressed, this, [this, tag] { buttonSelected(tag); });
    return button;
}

platform::Button* Preshare::button(PreshareButtonTag tag) const
{
    switch (tag) {
    case PreshareButtonTag::Close:
        return m_btnClose;
    case PreshareButtonTag::Play:
        return m_btnPlay;
    case PreshareButtonTag::SharePhotos:
        return m_btnSharePhotos;
    case PreshareButtonTag::ShareMail:
        return m_btnShareMail;
    case PreshareButtonTag::ShareFacebook:
        return m_btnShareFacebook;
    case PreshareButtonTag::ShareYoutube:
        return m_btnShareYoutube;
    // Reached only for a value outside the enum's six tags.
    default:
        return nullptr;
    }
}

void Preshare::buttonSelected(PreshareButtonTag tag)
{
    // With no delegate, a touch is dropped.
    if (m_delegate)
        m_delegate->preshareSelectedButton(tag);
}

}
