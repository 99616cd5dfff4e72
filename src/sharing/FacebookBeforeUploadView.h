#pragma once

#include "sharing/SharePanel.h"

#include <QPointer>

// The Facebook comment panel: the Facebook logo, a comment field over its picture with the label
// "Add your comment:", the button "Upload to Facebook" and a close button. A tap anywhere else
// closes the keyboard. While the comment is edited on a phone with an on-screen keyboard the
// sharing screen's view moves up so that the field stays above the keyboard. Main thread.

namespace zolto {

class ShareMainView;
class ShareTextView;

class FacebookBeforeUploadView : public SharePanel {
public:
    static inline const QString kAddComment = QStringLiteral("Add your comment:");
    static inline const QString kUploadToFacebook = QStringLiteral("Upload to Facebook");
    static inline const QString kCommentPicture = QStringLiteral("shareDescriptionTextField.png");
    static inline const QString kCommentPictureIpad = QStringLiteral("shareDescriptionTextFieldIpad.png");
    static constexpr int kMoveUp = 90;

    using SharePanel::SharePanel;
    ~FacebookBeforeUploadView() override;

    void loadViewsWithDelegate(ShareMainView* delegate);
    // The view to move while typing; also makes the panel watch the comment field.
    void setParams(QWidget* view);
    // Closes the keyboard, then asks the sharing screen to upload.
    void shareVideo();
    void closeKeyboardVideo();
    void textViewDidBeginEditing();
    void textViewDidEndEditing();
    void setViewMovedUp(bool up, int offset);

    ShareTextView* descriptionView() const { return m_descriptionView; }
    platform::Button* shareButton() const { return m_shareButton; }
    platform::Button* closeButton() const { return m_closeButton; }
    ShareLabel* labelDescription() const { return m_labelDescription; }
    bool isViewMovedUp() const { return m_movedUp; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyboardVisibilityChanged();

    QPointer<QWidget> m_view; // not owned
    ShareTextView* m_descriptionView = nullptr;
    ShareMainView* m_delegate = nullptr; // not owned; owns this panel
    platform::Button* m_shareButton = nullptr;
    platform::Button* m_closeButton = nullptr;
    ShareLabel* m_labelDescription = nullptr;
    bool m_movedUp = false;
    QPoint m_viewOrigin;
};

}
