/*
 * Keeps one process-wide handler. With none set, no text can be sent and present() refuses without
 * calling finished.
 */
#include "platform/services/MessageComposer.h"

namespace platform {

namespace {
MessageComposer::Handler& handler()
{
    // A function-local static, built empty on first use and shared by every call.
    static MessageComposer::Handler h;
    return h;
}
}

bool MessageComposer::canSendText()
{
    return bool(handler());
}

bool MessageComposer::present(const QString& body, Finished finished)
{
    if (!handler())
        return false;
    // A copy: the handler may replace itself while it runs.
    Handler h = handler();
    h(body, std::move(finished));
    return true;
}

void MessageComposer::setHandler(Handler h)
{
    handler() = std::move(h);
}

}
