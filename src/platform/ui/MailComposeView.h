#pragma once

#include "platform/services/MailComposer.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QTextEdit;

// The compose screen of the mail composer: recipients, subject, body and the attachments' names,
// with Cancel, Save and Send. The title bar shows the subject as plain text, fitted to the bar or
// cut with an ellipsis. An HTML body shows the pictures the message brings for its images and none
// for the others. It collects the user's edits and refuses, with a message, recipients that are not
// mail addresses; the composer acts on the rest. It answers once: after Cancel, Save or an accepted
// Send its buttons are off. Main thread.

namespace platform {

class Button;

class MailComposeView : public QWidget {
    Q_OBJECT
public:
    explicit MailComposeView(const MailMessage& message, QWidget* parent = nullptr);

    // The message with the user's edits.
    MailMessage message() const;

    std::function<void()> onCancel;
    std::function<void(const MailMessage&)> onSave;
    std::function<void(const MailMessage&)> onSend;

    QLineEdit* toField() const { return m_to; }
    QLineEdit* subjectField() const { return m_subject; }
    QTextEdit* bodyField() const { return m_body; }
    Button* cancelButton() const { return m_cancel; }
    Button* saveButton() const { return m_save; }
    Button* sendButton() const { return m_send; }
    QLabel* attachmentsLabel() const { return m_attachments; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void fitTitle();
    QString titleText() const;
    // Shows a message and answers false when a recipient is not a mail address.
    bool acceptsRecipients();
    void setAnswered();

    MailMessage m_message;
    bool m_bodyEdited = false;
    QLabel* m_title = nullptr;
    QLabel* m_toLabel = nullptr;
    QLabel* m_subjectLabel = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_subject = nullptr;
    QTextEdit* m_body = nullptr;
    QLabel* m_attachments = nullptr;
    Button* m_cancel = nullptr;
    Button* m_save = nullptr;
    Button* m_send = nullptr;
};

}
