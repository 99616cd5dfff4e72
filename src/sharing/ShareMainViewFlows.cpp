// The sharing screen's entries into the YouTube flow and the rate prompt. Until a
// flow is in place its entry goes back to the share menu, so the screen never strands the user.
#include "sharing/ShareMainView.h"

#include "platform/core/Log.h"
#include "sharing/SharingSessionData.h"
#include "sharing/YouTubeUploadFinished.h"

namespace zolto {

namespace {

void notAvailable(const char* step)
{
    platform::Log::print("sharing: %s is not available\n", step);
}

}

void ShareMainView::showYouTubeForm()
{
    notAvailable("the YouTube upload");
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::justShowYouTubeFinished()
{
    m_uploadYouTubeFinished->loadViewWithDelegate(this);
    showPanel(m_uploadYouTubeFinished);
}

void ShareMainView::openYouTubeAccountLinkPage()
{
    notAvailable("the YouTube account page");
}

void ShareMainView::showRatePromptOrReturn()
{
    backToMenuForMenuTypes();
}

void ShareMainView::userAnsweredRatePrompt(bool)
{
    backToMenuForMenuTypes();
}

void ShareMainView::stopUploadClicked()
{
    notAvailable("stopping an upload");
}

void ShareMainView::showSendMail()
{
    notAvailable("mailing a link");
}

void ShareMainView::closeUploadYouTubeFinished()
{
    m_uploadYouTubeFinished->hide();
    closeShareMainViewWithActionSheetBackOn();
}

}
