// The sharing screen's entries into the Facebook flow. Until the flow is in place its entry goes
// back to the share menu, so the screen never strands the user.
#include "sharing/ShareMainView.h"

#include "platform/core/Log.h"
#include "platform/services/CredentialStore.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/SharingSessionData.h"
#include "sharing/YouTubeUploadFinished.h"

namespace zolto {

namespace {

void notAvailable(const char* step)
{
    platform::Log::print("sharing: %s is not available\n", step);
}

}

// Logs that the upload is unavailable, then goes back to the share menu with the recording, so the
// screen does not stay on an empty panel.
void ShareMainView::startFacebookFlow()
{
    notAvailable("the Facebook upload");
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::publishYouTubeVideoOnFacebook()
{
    notAvailable("publishing on Facebook");
}

void ShareMainView::facebookLogin()
{
    notAvailable("the Facebook log-in");
    closeShareMainViewWithActionSheetBackOn();
}

// The log-in still runs after a 0.2 second delay, but here it only logs and returns to the menu;
// nothing is logged out first.
void ShareMainView::logoutAndStartFacebookLogin()
{
    callLater(0.2, [this] { facebookLogin(); });
}

// There is no limit to check here, so the check ends the same way the flow's entry does.
void ShareMainView::checkUploadLimit()
{
    startFacebookFlow();
}

void ShareMainView::openFacebookLikeLink()
{
    notAvailable("the Facebook page");
}

// Hides the progress background before closing, so the menu does not come back under it.
void ShareMainView::cancelFacebookUpload()
{
    notAvailable("cancelling a Facebook upload");
    removeFacebookBackground();
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::closeFacebookUploadFinish()
{
    m_facebookUploadFinished->hide();
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::shareToFacebook()
{
    publishYouTubeVideoOnFacebook();
}

// Removes only the stored access token under this key; no session object exists to log out.
void ShareMainView::logOutFacebook() { platform::CredentialStore::shared().remove(QStringLiteral("facebook-accessToken")); }

}
