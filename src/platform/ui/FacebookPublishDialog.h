#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The feed dialog: a dimmed cover over the host view with a panel that shows what will be posted
// on the user's wall (the attachment's name, caption, description and link) and the buttons
// "Cancel" and "Share". It only shows and asks; the Facebook client posts. Main thread.

namespace platform {

class FacebookPublishDialog final : public QWidget {
public:
    static inline const QString kTitle = QStringLiteral("Post to Your Wall");
    static inline const QString kShare = QStringLiteral("Share");
    static inline const QString kCancel = QStringLiteral("Cancel");

    // What the post shows, read from the attachment's JSON text; anything else reads as empty.
    struct Attachment {
        QString name, caption, description, link;
    };
    static Attachment parseAttachment(const QString& json);

    // params: the dialog's parameters; "attachment" is the JSON text of the post.
    FacebookPublishDialog(const QString& action, const QVariantMap& params, QWidget* host);

    std::function<void()> onShare;
    std::function<void()> onCancel;

    QString attachmentName() const { return m_name; }
    QString attachmentCaption() const { return m_caption; }
    QString attachmentDescription() const { return m_description; }
    QString attachmentLink() const { return m_link; }
    QPushButton* shareButton() const { return m_shareButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanel();

    QString m_name, m_caption, m_description, m_link;
    QWidget* m_panel = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    QPushButton* m_shareButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

}
