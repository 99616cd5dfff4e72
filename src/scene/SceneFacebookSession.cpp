#include "scene/SceneFacebookSession.h"

#include "scene/ShareMenuHost.h"
#include "sharing/FacebookSession.h"
#include "sharing/FacebookUpload.h"

#include <QPointer>

namespace zolto {

SceneFacebookSession::SceneFacebookSession(ShareMenuHost& host)
    : m_host(host)
    , m_facebook(std::make_unique<platform::FacebookClient>(platform::FacebookClient::appIdForDevice(), this))
{
    FacebookSession::restore(*m_facebook);
}

SceneFacebookSession::~SceneFacebookSession()
{
    m_facebook->setSessionDelegate(nullptr);
}

bool SceneFacebookSession::handleOpenURL(const QUrl& url)
{
    return m_facebook->handleOpenURL(url);
}

void SceneFacebookSession::fbDidLogin()
{
    FacebookSession::store(*m_facebook);
    if (m_host.sharingSessionData().shareType() == ShareType::FacebookImage)
        m_host.setActionSheetImageMode(true);
    ShareMainView* screen = m_host.shareMainView();
    if (screen && !screen->isHidden()) {
        // The log-in stayed inside the running app: the open screen carries on.
        screen->facebookBackground()->hide();
        QPointer<ShareMainView> open(screen);
        callLater(0.2, [open] {
            if (open)
                open->facebookLogin();
        });
        return;
    }
    // The app was started again by the log-in's return: a new screen resumes the saved share.
    m_host.shareVideo(ShareType::SingleSignOnResume);
}

void SceneFacebookSession::fbDidNotLogin(bool cancelled)
{
    // The screen says why and goes back to where the person was; the recording stays for another try.
    if (ShareMainView* screen = m_host.shareMainView())
        screen->fbDidNotLogin(cancelled);
}

void SceneFacebookSession::fbDidLogout()
{
    FacebookSession::forget();
}

}
