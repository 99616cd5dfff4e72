/*
 * Records every presented message and keeps only the latest completion, which answer() calls at
 * most once, straight from present() when autoResult is set; Installed makes a fresh fake the
 * shared composer.
 */
#include "support/FakeMailComposer.h"

namespace zolto::test {

void FakeMailComposer::present(const platform::MailMessage& message, Completion completion, QWidget*)
{
    messages << message;
    presented = true;
    m_completion = std::move(completion);
    if (autoResult)
        answer(*autoResult);
}

void FakeMailComposer::dismiss()
{
    if (presented)
        ++dismissCount;
    presented = false;
}

void FakeMailComposer::answer(Result result, const QString& error)
{
    // Taken out before the call, so a completion that presents again keeps its new completion.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(result, error);
}

FakeMailComposer::Installed::Installed()
{
    auto fake = std::make_unique<FakeMailComposer>();
    m_fake = fake.get();
    platform::MailComposer::setShared(std::move(fake));
}

FakeMailComposer::Installed::~Installed()
{
    platform::MailComposer::setShared(nullptr);
}

}
