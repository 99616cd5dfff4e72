#pragma once

#include "platform/services/MailComposer.h"

#include <QList>
#include <memory>
#include <optional>

// A mail composer for tests: remembers what it was asked to show and answers a chosen result, at
// once (autoResult) or when the test calls answer(). Install it with install(); the real composer
// comes back when the returned guard goes.

namespace zolto::test {

class FakeMailComposer final : public platform::MailComposer {
public:
    bool canSendMail() const override { return canSend; }
    QString unavailableReason() const override { return canSend ? QString() : unavailable; }
    void present(const platform::MailMessage& message, Completion completion, QWidget* host = nullptr) override;
    void dismiss() override;
    bool isPresented() const override { return presented; }

    // Answers the open composer.
    void answer(Result result, const QString& error = {});

    bool canSend = true;
    // Why it cannot send, when canSend is false; empty stands for a composer that does not know.
    QString unavailable;
    std::optional<Result> autoResult;
    bool presented = false;
    int dismissCount = 0;
    QList<platform::MailMessage> messages;

    // Installs a fresh fake as the shared composer for the life of the guard.
    class Installed {
    public:
        Installed();
        ~Installed();
        FakeMailComposer& operator*() const { return *m_fake; }
        FakeMailComposer* operator->() const { return m_fake; }

    private:
        FakeMailComposer* m_fake;
    };

private:
    Completion m_completion;
};

}
