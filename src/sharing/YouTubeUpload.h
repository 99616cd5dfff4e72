#pragma once

#include "platform/core/RunLoop.h"
#include "sharing/SharePanel.h"
#include "sharing/UserCredentials.h"

class QAbstractButton;
class QPropertyAnimation;

// The YouTube form: the account (user name and password, remembered between uses) and the video's
// title and description, an upload button and a close button. The upload button checks the input
// and, when it is complete, remembers the account and hands on to the sharing screen. On a phone
// with an on-screen keyboard the form moves up while the title or the description is edited, so
// the keyboard leaves them visible. Main thread.

namespace zolto {

class ShareTextField;
class ShareTextView;

class YouTubeUpload : public SharePanel, private platform::RunLoopOwner {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void showYouTubeUploadProgress() { }
        virtual void closeUploadToYouTubeOnErrorView() { }
        virtual void closeYouTubeUpload() { }
    };

    static inline const QString kUsernameLabel = QStringLiteral("Username:");
    static inline const QString kPasswordLabel = QStringLiteral("Password:");
    static inline const QString kTitleLabel = QStringLiteral("Title:");
    static inline const QString kDescriptionLabel = QStringLiteral("Description:");
    static inline const QString kUsernamePlaceholder = QStringLiteral("YouTube username");
    static inline const QString kPasswordPlaceholder = QStringLiteral("YouTube password");
    static inline const QString kUploadButton = QStringLiteral("Upload to YouTube");
    static inline const QString kWarning = QStringLiteral("Warning");
    static inline const QString kEnterUsername = QStringLiteral("You have to enter your YouTube username");
    static inline const QString kEnterPassword = QStringLiteral("You have to enter your YouTube password");
    static inline const QString kEnterTitle = QStringLiteral("Enter video title");
    static inline const QString kFieldImage = QStringLiteral("shareTitleTextField.png");
    static inline const QString kFieldImageIpad = QStringLiteral("shareTitleTextFieldIpad.png");
    static inline const QString kDescriptionImage = QStringLiteral("shareDescriptionTextField.png");
    static inline const QString kDescriptionImageIpad = QStringLiteral("shareDescriptionTextFieldIpad.png");
    static constexpr int kMoveUpOffset = 190;

    // Reads the remembered account.
    explicit YouTubeUpload(QWidget* parent = nullptr);
    ~YouTubeUpload() override;

    void loadViewWithDelegate(Delegate* delegate);
    // Checks the input; false (after a warning) when something is missing.
    bool shareVideo();
    void closeKeyboardVideo();
    // Phone only: up starts after 0.2 s and takes 0.4 s, down takes 0.3 s.
    void setViewMovedUp(bool up, int offset);
    bool isViewMovedUp() const { return m_movedUp; }

    const UserCredentials& credentials() const { return m_credentials; }
    ShareTextField* usernameView() const { return m_usernameView; }
    ShareTextField* passwordView() const { return m_passwordView; }
    ShareTextField* titleView() const { return m_titleView; }
    ShareTextView* descriptionView() const { return m_descriptionView; }
    platform::Button* shareButton() const { return m_shareButton; }
    platform::Button* closeButton() const { return m_closeButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followKeyboard();
    void moveTo(int y, int durationMs);

    UserCredentials m_credentials;
    Delegate* m_delegate = nullptr;
    ShareTextField* m_usernameView = nullptr;
    ShareTextField* m_passwordView = nullptr;
    ShareTextField* m_titleView = nullptr;
    ShareTextView* m_descriptionView = nullptr;
    platform::Button* m_shareButton = nullptr;
    platform::Button* m_closeButton = nullptr;
    QAbstractButton* m_backgroundButton = nullptr;
    QPropertyAnimation* m_animation = nullptr;
    bool m_movedUp = false;
};

}
