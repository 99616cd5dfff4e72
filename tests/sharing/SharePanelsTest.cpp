// The sharing screen's panels: where their parts sit, which screen step each button calls, and
// that loading a panel again leaves one set of widgets.
#include "platform/core/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/ConvertingVideoView.h"
#include "sharing/FacebookUpload.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/ShareLabel.h"
#include "sharing/SharePanelTarget.h"
#include "sharing/ShareToYouTube.h"
#include "sharing/VXBorderLabel.h"
#include "sharing/VXProgressBar.h"
#include "sharing/YouTubeUploadFinished.h"
#include "sharing/YouTubeUploadProgress.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Records each step's name in call order, so a check can compare the whole list and see both which
// step ran and how many times.
struct TargetSpy : SharePanelTarget {
    void stopUploadClicked() override { calls << "stopUploadClicked"; }
    void cancelFacebookUpload() override { calls << "cancelFacebookUpload"; }
    void showSendMail() override { calls << "showSendMail"; }
    void closeFacebookUploadFinish() override { calls << "closeFacebookUploadFinish"; }
    void shareToFacebook() override { calls << "shareToFacebook"; }
    void closeUploadYouTubeFinished() override { calls << "closeUploadYouTubeFinished"; }
    QStringList calls;
};

// Parameterised by device profile. The helpers give the sizes each profile's panels are expected
// to use.
class SharePanels : public ::testing::TestWithParam<platform::DeviceProfile> {
protected:
    void SetUp() override { platform::Device::setProfile(GetParam()); }
    void TearDown() override { platform::Device::setProfile(platform::DeviceProfile::Phone); }
    bool tablet() const { return GetParam() == platform::DeviceProfile::Tablet; }
    QSize panelSize() const { return tablet() ? QSize(540, 620) : QSize(320, 480); }
    QSize barSize() const { return tablet() ? QSize(390, 81) : QSize(195, 41); }
    // Centres the bar with truncating division. On a phone, (320 - 195) / 2 = 62 and (480 - 41) /
    // 2 = 219, giving QRect(62, 219, 195, 41). On a tablet it gives QRect(75, 269, 390, 81).
    QRect centredBar() const
    {
        return QRect((panelSize().width() - barSize().width()) / 2, (panelSize().height() - barSize().height()) / 2, barSize().width(),
            barSize().height());
    }
    // right() + 1 is the button's outer right edge, since QRect::right() is x + width - 1. On a
    // phone the button overhangs by 4: for a 320-wide panel the edge is at 324, with the button
    // lifted 2 px above the top.
    void expectTopRight(QWidget* panel, QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry().right() + 1, panel->width() + (tablet() ? 0 : 4));
        EXPECT_EQ(button->y(), tablet() ? 0 : -2);
    }
};

}

// All four panels share one parent and use the spy as their delegate. Each listed button must call
// its own step, and only that step.
TEST_P(SharePanels, ButtonsCallTheirScreenSteps)
{
    QWidget screen;
    TargetSpy spy;
    auto* youTubeProgress = new YouTubeUploadProgress(&screen);
    youTubeProgress->loadViewWithDelegate(&spy);
    auto* facebookProgress = new FacebookUpload(&screen);
    facebookProgress->loadViewsWithDelegate(&spy);
    auto* facebookDone = new FacebookUploadFinished(&screen);
    facebookDone->loadViewsWithDelegate(&spy, true);
    auto* youTubeDone = new YouTubeUploadFinished(&screen);
    youTubeDone->loadViewWithDelegate(&spy);
    screen.show();
    const std::pair<platform::Button*, QString> cases[] = {
        { youTubeProgress->buttonStopUploading(), "stopUploadClicked" },
        { facebookProgress->facebookCancelUploadButton(), "cancelFacebookUpload" },
        { facebookDone->buttonSendViaEmail(), "showSendMail" },
        { facebookDone->buttonClose(), "closeFacebookUploadFinish" },
        { youTubeDone->buttonPostToFacebook(), "shareToFacebook" },
        { youTubeDone->buttonSendViaEmail(), "showSendMail" },
        { youTubeDone->buttonClose(), "closeUploadYouTubeFinished" },
    };
    for (const auto& [button, call] : cases) {
        spy.calls.clear();
        ASSERT_NE(button, nullptr) << call.toStdString();
        // Pressing alone must leave the list empty. The release then adds exactly the one expected
        // name.
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_TRUE(spy.calls.isEmpty()) << "acts on release inside, not at touch-down";
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(spy.calls, QStringList({ call }));
    }
    expectTopRight(youTubeProgress, youTubeProgress->buttonStopUploading());
    expectTopRight(facebookProgress, facebookProgress->facebookCancelUploadButton());
}

TEST_P(SharePanels, ProgressPanelsCentreTheBarWithTheLabelAbove)
{
    ConvertingVideoView converting;
    converting.loadViewWithIcon(tablet() ? "MainProgressIconIpad.png" : "MainProgressIcon.png");
    EXPECT_EQ(converting.size(), panelSize());
    EXPECT_EQ(converting.progressViewConvert()->geometry(), centredBar());
    EXPECT_EQ(converting.progressViewConvert()->progress(), 0.0f);
    // The label is 200 wide, centred, and sits directly on top of the bar. On a phone that puts it
    // at (60, 189).
    EXPECT_EQ(converting.labelConvertingVideo()->geometry(),
        QRect((panelSize().width() - 200) / 2, centredBar().y() - 30, 200, 30));
    ASSERT_NE(converting.iconView(), nullptr);
    EXPECT_EQ(converting.iconView()->y(), tablet() ? 30 : 28);

    YouTubeUploadProgress youTube;
    // Loaded without a delegate: only layout and text are checked here.
    youTube.loadViewWithDelegate(nullptr);
    EXPECT_EQ(youTube.progressView()->geometry(), centredBar());
    EXPECT_EQ(youTube.labelUpload()->text(), YouTubeUploadProgress::kUploadingText);

    FacebookUpload facebook;
    facebook.loadViewsWithDelegate(nullptr);
    EXPECT_EQ(facebook.size(), panelSize());
    EXPECT_EQ(facebook.facebookProgressLabel()->size(), QSize(300, 20));
    EXPECT_EQ(facebook.progressViewFacebookUpload()->geometry(), centredBar());
}

// Loading a panel repeatedly must replace its widgets rather than add to them. The child count
// after four Facebook loads must equal the count after one.
TEST_P(SharePanels, LoadingAgainLeavesOneSetOfWidgets)
{
    TargetSpy spy;
    FacebookUpload facebook;
    YouTubeUploadProgress youTube;
    YouTubeUploadFinished youTubeDone;
    facebook.loadViewsWithDelegate(&spy);
    const qsizetype once = facebook.findChildren<QWidget*>().size();
    for (int i = 0; i < 3; ++i) {
        facebook.loadViewsWithDelegate(&spy);
        youTube.loadViewWithDelegate(&spy);
        youTubeDone.loadViewWithDelegate(&spy);
    }
    EXPECT_EQ(facebook.findChildren<QWidget*>().size(), once);
    // After four loads, the YouTube progress panel keeps one direct button and the YouTube result
    // keeps three.
    EXPECT_EQ(youTube.findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(youTubeDone.findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly).size(), 3);
    // One press, one call.
    youTubeDone.show();
    QTest::mouseClick(youTubeDone.buttonClose(), Qt::LeftButton);
    EXPECT_EQ(spy.calls, QStringList({ "closeUploadYouTubeFinished" }));
}

TEST_P(SharePanels, TheFacebookResultWithoutALinkShowsTitleAndCloseOnly)
{
    FacebookUploadFinished panel;
    // With false, only the title and the close button exist, and the mail button and share label
    // are null. Loading again with true then adds them, so a reload also switches the layout.
    panel.loadViewsWithDelegate(nullptr, false);
    EXPECT_EQ(panel.buttonSendViaEmail(), nullptr);
    EXPECT_EQ(panel.labelShare(), nullptr);
    EXPECT_EQ(panel.labelTitle()->text(), FacebookUploadFinished::kTitle);
    EXPECT_EQ(panel.findChildren<platform::Button*>().size(), 1);
    expectTopRight(&panel, panel.buttonClose());

    panel.loadViewsWithDelegate(nullptr, true);
    ASSERT_NE(panel.buttonSendViaEmail(), nullptr);
    // The mail button sits at y 320, horizontally centred in the panel.
    EXPECT_EQ(panel.buttonSendViaEmail()->y(), 320);
    EXPECT_EQ(panel.buttonSendViaEmail()->x(), (panel.width() - panel.buttonSendViaEmail()->width()) / 2);
    EXPECT_EQ(panel.labelShare()->text(), FacebookUploadFinished::kShareLink);
}

TEST_P(SharePanels, TheYouTubeResultPlacesItsRows)
{
    YouTubeUploadFinished panel;
    panel.loadViewWithDelegate(nullptr);
    EXPECT_EQ(panel.size(), panelSize());
    // The two result rows move down on a tablet: 320 and 420 there, against 270 and 330 on a
    // phone.
    EXPECT_EQ(panel.buttonPostToFacebook()->y(), tablet() ? 320 : 270);
    EXPECT_EQ(panel.buttonSendViaEmail()->y(), tablet() ? 420 : 330);
    EXPECT_TRUE(panel.labelUploadFinished()->wordWrap());
    EXPECT_EQ(panel.labelUploadFinished()->text(), YouTubeUploadFinished::kTitle);
    // Built from a rectangle, this view takes that rectangle's size.
    ShareToYouTube unused(QRect(0, 0, 10, 10));
    EXPECT_EQ(unused.size(), QSize(10, 10));
}

// Runs every SharePanels test once per profile, with Phone and Tablet as the readable name
// suffixes.
INSTANTIATE_TEST_SUITE_P(Devices, SharePanels, ::testing::Values(platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet),
    [](const auto& info) { return info.param == platform::DeviceProfile::Tablet ? std::string("Tablet") : std::string("Phone"); });
