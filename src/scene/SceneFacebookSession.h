#pragma once

#include "platform/core/RunLoop.h"
#include "platform/services/FacebookClient.h"

#include <QUrl>
#include <memory>

// The scene's side of the Facebook session: owns the one client session object (created with the
// scene, restored from the stored token and expiry), hands it to every sharing screen, and is its
// session delegate. After a log-in it stores the token and lets the open sharing screen carry on;
// when no screen is open (the app was restarted by the log-in's return) it opens one that resumes
// the share from the saved sharing session. A log-in that gave no session is passed on to the open
// screen, which says why and goes back to where the person was. Main thread.

namespace zolto {

class ShareMenuHost;

class SceneFacebookSession final : public platform::FacebookClient::SessionDelegate, public platform::RunLoopOwner {
public:
    explicit SceneFacebookSession(ShareMenuHost& host);
    ~SceneFacebookSession() override;

    platform::FacebookClient& facebook() const { return *m_facebook; }
    // The launch URL of a return from the log-in; false when the client ignored it.
    bool handleOpenURL(const QUrl& url);

    void fbDidLogin() override;
    void fbDidNotLogin(bool cancelled) override;
    void fbDidLogout() override;

private:
    ShareMenuHost& m_host;
    std::unique_ptr<platform::FacebookClient> m_facebook;
};

}
