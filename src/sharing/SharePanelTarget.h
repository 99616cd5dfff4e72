#pragma once

// What the sharing panels' buttons call on the sharing screen. Empty defaults: a flow that is not
// built answers nothing. Main thread.

namespace zolto {

class SharePanelTarget {
public:
    virtual ~SharePanelTarget() = default;
    virtual void stopUploadClicked() { }
    virtual void cancelFacebookUpload() { }
    virtual void showSendMail() { }
    virtual void closeFacebookUploadFinish() { }
    virtual void shareToFacebook() { }
    virtual void closeUploadYouTubeFinished() { }
};

}
