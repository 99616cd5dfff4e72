#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

// The menu shown over the scene after a video recording stops: the title "Share to:", a button
// that replays the recording in the app, one that saves the video to the photo album (only for
// MP4 recordings), and a close button. It only reports which button was touched (at touch-down);
// the scene dismisses it and acts. The upload targets (mail, Facebook, YouTube) are not offered
// until their flows exist. Main thread.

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
    // Pictures of the bundle; drawn as plain buttons when the bundle lacks them.
    static inline const QString kCloseImage = QStringLiteral("mediaClose.png");
    static inline const QString kCloseImageIpad = QStringLiteral("mediaCloseIpad.png");
    static inline const QString kPlayIcon = QStringLiteral("playIcon.png");
    static inline const QString kPlayIconIpad = QStringLiteral("playIconIpad.png");
    static inline const QString kPhotosIcon = QStringLiteral("photoIcon.png");
    static inline const QString kPhotosIconIpad = QStringLiteral("photosIconIpad.png");

    // The recording decides whether saving to the album is offered; it is read once, here.
    Preshare(Delegate* delegate, const AnimRecording& recording, QWidget* parent);

    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    bool isIpad() const { return m_isIpad; }
    // The button of a tag, or null when the menu does not show it.
    QAbstractButton* button(PreshareButtonTag tag) const;
    QLabel* label() const { return m_label; }

    // The layout constants (points).
    static int buttonWidth(bool ipad) { return ipad ? 332 : 244; }
    static int buttonHeight(bool ipad) { return ipad ? 68 : 48; }
    static int rowStep(bool ipad) { return buttonHeight(ipad) + 16; }
    static int firstRowY(bool ipad, bool imageMode) { return ipad ? (imageMode ? 220 : 250) : (imageMode ? 170 : 200); }
    static int titleOffset(bool ipad) { return ipad ? 70 : 55; }
    static QSize tabletSize() { return { 540, 620 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buttonSelected(PreshareButtonTag tag);
    QAbstractButton* makeButton(const QString& title, const QString& icon, QPoint at, PreshareButtonTag tag);

    Delegate* m_delegate = nullptr;
    bool m_isIpad = false;
    QPointer<QAbstractButton> m_btnClose, m_btnPlay, m_btnSharePhotos;
    QPointer<QLabel> m_label;
    QRect m_panel; // the drawn panel behind the title and the share rows
    QImage m_picture; // phone: the character's idle picture under the menu
};

}
