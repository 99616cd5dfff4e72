#pragma once

#include <QString>
#include <functional>

// Text messages (SMS). A desktop has no way to send them, so canSendText() is false and nothing is
// ever composed; the interface exists so that the callers' rules for phones that can (and a test
// standing in for one) run unchanged. Main thread.

namespace platform {

class MessageComposer {
public:
    enum class Result { Cancelled = 0, Sent = 1, Failed = 2 };
    using Finished = std::function<void(Result)>;
    // Stands in for a composer: receives the body and must call finished once.
    using Handler = std::function<void(const QString& body, Finished finished)>;

    static bool canSendText();
    // Shows a composer with the body; false (and no call of finished) when text cannot be sent.
    static bool present(const QString& body, Finished finished);

    // Tests: a composer that can send; nullptr restores the desktop's none.
    static void setHandler(Handler handler);
};

}
