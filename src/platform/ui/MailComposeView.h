#pragma once

#include "platform/services/MailComposer.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QTextEdit;

// The compose screen of the mail composer: recipients, subject, body and the attachments' names,
// with Cancel, Save and Send. It only collects the user's edits; the composer acts on them. Main
// thread.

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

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
