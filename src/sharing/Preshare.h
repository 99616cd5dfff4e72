#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/VXBorderLabel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The menu shown over the scene after a video recording stops: the outlined title "Share to:" over
// a column of buttons: replay the recording (Play), save it to the photo album (Photos, only for
// MP4 recordings), mail it, share it on Facebook or YouTube, and a close button. In image mode
// (a still picture is shared) Play and YouTube are left out. It only reports which button was
// touched, at touch-down; the scene dismisses it and acts. Main thread.

namespace zolto {

class AnimRecording;

class Preshare : public QWidget {
public:
    // The tags sent to the delegate.
    enum class PreshareButtonTag : int {
        Close = 0,
        Play = 1,
        SharePhotos = 2,
        ShareMail = 3,
        ShareFacebook = 4,
        ShareYoutube = 5,
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void preshareSelectedButton(PreshareButtonTag) { }
        virtual bool actionSheetImageMode() const { return false; }
    };

    // Texts (also their localisation keys).
    static inline const QString kTitle = QStringLiteral("Share to:");
    static inline const QString kPlayTitle = QStringLiteral("Play");
    static inline const QString kPhotosTitle = QStringLiteral("Photos");
    static inline const QString kMailTitle = QStringLiteral("Mail");
    static inline const QString kFacebookTitle = QStringLiteral("Facebook");
    static inline const QString kYouTubeTitle = QStringLiteral("YouTube");
    // Pictures of the bundle.
    static inline const QString kCloseImage = QStringLiteral("mediaClose.png");
    static inline const QString kCloseImageIpad = QStringLiteral("mediaCloseIpad.png");
    static inline const QString kPlayIcon = QStringLiteral("playIcon.png");
    static inline const QString kPlayIconIpad = QStringLiteral("playIconIpad.png");
    static inline const QString kPhotosIcon = QStringLiteral("photoIcon.png");
    static inline const QString kPhotosIconIpad = QStringLiteral("photosIconIpad.png");
    static inline const QString kMailIcon = QStringLiteral("mailIcon.png");
    static inline const QString kMailIconIpad = QStringLiteral("mailIconIpad.png");
    static inline const QString kFacebookIcon = QStringLiteral("facebookIcon.png");
    static inline const QString kFacebookIconIpad = QStringLiteral("facebookIconIpad.png");
    static inline const QString kYouTubeIcon = QStringLiteral("youtubeIcon.png");
    static inline const QString kYouTubeIconIpad = QStringLiteral("youtubeIconIpad.png");
    static inline const QString kBackground = QStringLiteral("shareBackground.png");
    static inline const QString kBackgroundIpad = QStringLiteral("shareBackgroundIpad.png");
    static inline const QString kPanelPicture = QStringLiteral("share-background-portrait.png");
    static inline const QString kPanelPictureIpad = QStringLiteral("share-background-portraitIpad.png");

    // The recording decides whether saving to the album is offered; it is read once, here.
    Preshare(Delegate* delegate, const AnimRecording& recording, QWidget* parent = nullptr);

    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    bool isIpad() const { return m_isIpad; }
    bool isImageMode() const { return m_imageMode; }
    // The button of a tag, or null when the menu does not show it.
    platform::Button* button(PreshareButtonTag tag) const;
    VXBorderLabel* label() const { return m_label; }
    platform::ImageView* background() const { return m_background; }
    platform::ImageView* panelPicture() const { return m_panelPicture; }

    // The layout constants (points).
    static int buttonWidth(bool ipad) { return ipad ? 332 : 244; }
    static int buttonHeight(bool ipad) { return ipad ? 68 : 48; }
    static int rowStep(bool ipad) { return buttonHeight(ipad) + 16; }
    static int firstRowY(bool ipad, bool imageMode) { return ipad ? (imageMode ? 220 : 250) : (imageMode ? 170 : 200); }
    static constexpr int kTitleHeight = 50;
    static constexpr int kPlayY = 80;
    static int panelPictureY(bool ipad, bool imageMode) { return ipad ? (imageMode ? 175 : 205) : (imageMode ? 140 : 170); }
    static QSize tabletSize() { return { 540, 620 }; }

    void buttonSelected(PreshareButtonTag tag);

private:
    platform::Button* makeButton(const QString& title, const QString& icon, QPoint at, PreshareButtonTag tag);

    Delegate* m_delegate = nullptr;
    bool m_isIpad = false;
    bool m_imageMode = false;
    QPointer<platform::Button> m_btnClose, m_btnPlay, m_btnShareFacebook, m_btnShareYoutube, m_btnShareMail, m_btnSharePhotos;
    QPointer<VXBorderLabel> m_label;
    QPointer<platform::ImageView> m_background, m_panelPicture;
};

}
