// The sharing widgets: the picture progress bar, the share and close buttons, the outlined and
// shadowed labels and the message with its continuation.
#include "platform/core/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/ShareButton.h"
#include "sharing/ShareCloseButton.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMessage.h"
#include "sharing/ShareTextField.h"
#include "sharing/VXBorderLabel.h"
#include "sharing/VXProgressBar.h"

#include <QPointer>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Every test in the suite runs once per device profile. SetUp sets the profile before the test
// body builds widgets that read it, and TearDown returns to Phone.
class SharingWidgets : public ::testing::TestWithParam<platform::DeviceProfile> {
protected:
    void SetUp() override { platform::Device::setProfile(GetParam()); }
    void TearDown() override { platform::Device::setProfile(platform::DeviceProfile::Phone); }
    bool tablet() const { return GetParam() == platform::DeviceProfile::Tablet; }
};

}

TEST_P(SharingWidgets, ProgressBarTakesOnlyValuesFromZeroToOne)
{
    // The bar's frame is chosen per device, and the background layer must take exactly that size.
    VXProgressBar bar(tablet() ? QRect(0, 0, 390, 81) : QRect(0, 0, 195, 41));
    // The mask's size comes from the device's own image. An empty size means no image was found,
    // so the test stops instead of comparing against zeros.
    const QSize mask = ShareImages::pointSize(ShareImages::named(VXProgressBar::kMask, VXProgressBar::kMaskIpad));
    ASSERT_FALSE(mask.isEmpty());
    const int w = mask.width();
    EXPECT_EQ(bar.layerBackground()->size(), tablet() ? QSize(390, 81) : QSize(195, 41));
    struct Step {
        float value;
        bool taken;
        int windowX;
    };
    // The steps run in order on one bar, so a rejected value is checked against the last accepted
    // one. windowX is w − int(w × value): for w = 180, 0 gives 180, 0.5 gives 90 and 1 gives 0.
    // After 1.0 is taken, 1.0001 leaves it at 0.
    const Step steps[] = {
        { 0.0f, true, w },
        { 1.5f, false, w },
        { -0.1f, false, w },
        { std::nanf(""), false, w },
        { 0.5f, true, w - int(w * 0.5f) },
        { 1.0f, true, 0 },
        { 1.0001f, false, 0 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        float before = bar.progress();
        bar.setProgress(s.value);
        // Exact float equality. For the NaN step this comparison is false whatever the bar holds,
        // so the check against the old value below is what shows NaN was refused.
        EXPECT_EQ(bar.progress() == s.value, s.taken);
        if (!s.taken) {
            EXPECT_EQ(bar.progress(), before);
        }
        EXPECT_EQ(bar.windowX(), s.windowX);
        // The shown fill always has the mask's size, at the frame's inset, below the frame.
        EXPECT_EQ(bar.layerProgress()->geometry(), QRect(tablet() ? QPoint(26, 24) : QPoint(13, 12), mask));
    }
    // Empty at 0, full at 1: the fill's middle changes from the track to the full colour.
    bar.setProgress(0);
    QImage empty = bar.layerProgress()->image();
    bar.setProgress(1);
    QImage full = bar.layerProgress()->image();
    // The layer has the mask's size, so the mask's centre is also the layer image's centre.
    QPoint middle(mask.width() / 2, mask.height() / 2);
    EXPECT_NE(empty.pixelColor(middle), full.pixelColor(middle));
    EXPECT_GT(full.pixelColor(middle).red(), empty.pixelColor(middle).red());
    // The mask cuts the rounded ends away.
    EXPECT_LT(full.pixelColor(0, 0).alpha(), 128);
    EXPECT_EQ(full.pixelColor(middle).alpha(), 255);
}

TEST_P(SharingWidgets, ShareButtonInsetsItsIconAndCentresTheTitle)
{
    QWidget parent;
    platform::Button* withIcon = ShareButton::buttonWithText("Mail", ShareImages::deviceName("mailIcon.png", "mailIconIpad.png"),
        QPoint(10, 20), &parent);
    // The icon's inset from the left edge: 13 on a tablet, 10 on a phone.
    const int d = tablet() ? 13 : 10;
    EXPECT_EQ(withIcon->geometry(), QRect(10, 20, tablet() ? 332 : 244, tablet() ? 68 : 48));
    platform::ImageView* icon = ShareButton::iconView(withIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->x(), d);
    EXPECT_EQ(icon->y(), (withIcon->height() - icon->height()) / 2);
    // Equal left and right insets keep the title centred. With a 30-wide icon on a phone, both are
    // 10 + 30 = 40.
    EXPECT_EQ(withIcon->titleEdgeInsets(), QMargins(d + icon->width(), 0, d + icon->width(), 0));
    EXPECT_EQ(withIcon->titleColor(platform::Button::State::Normal), QColor(Qt::black));
    EXPECT_EQ(withIcon->titleShadowColor(platform::Button::State::Normal), QColor(Qt::white));
    EXPECT_EQ(withIcon->titleShadowColor(platform::Button::State::Highlighted), QColor(Qt::darkGray));
    EXPECT_EQ(withIcon->font().pixelSize(), tablet() ? 24 : 18);

    // When the icon file does not exist, the button has no icon view and its title keeps zero
    // insets.
    platform::Button* plain = ShareButton::buttonWithText("Mail", "noSuchIcon.png", QPoint(0, 0), &parent);
    EXPECT_EQ(ShareButton::iconView(plain), nullptr);
    EXPECT_EQ(plain->titleEdgeInsets(), QMargins());
}

TEST_P(SharingWidgets, CloseButtonSitsInTheParentsTopRightCorner)
{
    QWidget parent;
    platform::Button* close = ShareCloseButton::buttonWithParentFrame(QRect(0, 0, 320, 480), &parent);
    QSize image = ShareImages::pointSize(ShareImages::named(ShareCloseButton::kImage, ShareCloseButton::kImageIpad));
    if (tablet())
        EXPECT_EQ(close->geometry(), QRect(320 - image.width(), 0, image.width(), image.height()));
    else
        EXPECT_EQ(close->geometry(), QRect(320 - image.width() + 4, -2, image.width(), image.height()));
    // A phone panel 320 wide at x 0 with a 30-point picture.
    EXPECT_EQ(ShareCloseButton::frameFor(QRect(0, 0, 320, 480), QSize(30, 30), false), QRect(294, -2, 30, 30));
    // Tablet case: the parent spans x 10 to 550, so 550 − 44 = 506. Unlike the phone, there is no
    // +4 shift and y stays 0.
    EXPECT_EQ(ShareCloseButton::frameFor(QRect(10, 0, 540, 620), QSize(44, 44), true), QRect(506, 0, 44, 44));
}

TEST_P(SharingWidgets, MessageRunsItsContinuationOnceAfterItIsRemoved)
{
    QWidget screen;
    screen.resize(tablet() ? QSize(540, 620) : QSize(320, 480));
    screen.show();
    // QPointer becomes null once the message is deleted, which is how its removal is observed
    // below.
    QPointer<ShareMessage> message = new ShareMessage(&screen);
    EXPECT_EQ(message->geometry(), tablet() ? QRect(0, 0, 540, 620) : QRect(0, 0, 320, 480));
    int runs = 0;
    bool removedFirst = false;
    // The continuation records whether the message already counted as removed when it ran.
    message->loadViews("Your video was saved to Photos.", ShareImages::deviceName("PhotoProgressIcon.png", "PhotoProgressIconIpad.png"), [&] {
        ++runs;
        removedFirst = message && message->isRemoved();
    });
    // Loading again replaces the contents.
    message->loadViews("Mail was sent.", ShareImages::deviceName("MainProgressIcon.png", "MainProgressIconIpad.png"), [&] {
        ++runs;
        removedFirst = message && message->isRemoved();
    });
    message->show();
    EXPECT_EQ(message->findChildren<ShareLabel*>().size(), 1);
    EXPECT_EQ(message->label()->text(), "Mail was sent.");
    // The text sits 25 points in from every edge: on a 320×480 phone message that is 270×430 at
    // (25, 25).
    EXPECT_EQ(message->label()->geometry(), QRect(25, 25, message->width() - 50, message->height() - 50));
    ASSERT_NE(message->iconView(), nullptr);
    EXPECT_EQ(message->iconView()->y(), tablet() ? 30 : 28);
    // QRect's centre rounds down, so an even-width icon centred in the message reports one less.
    // For a 320-wide message and a 40-wide icon the expected x is 159.
    EXPECT_EQ(message->iconView()->geometry().center().x(), message->width() / 2 - (message->iconView()->width() % 2 ? 0 : 1));

    QTest::mouseClick(message->closeButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(removedFirst);
    // Called directly after the click. runs staying at 1 shows a repeated close runs nothing.
    message->buttonClicked(); // a second close does nothing
    EXPECT_EQ(runs, 1);
    // Runs the deferred deletion the close queued. The QPointer then reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(message.isNull());

    // Without a continuation it only removes itself.
    QPointer<ShareMessage> bare = new ShareMessage(&screen);
    // An empty std::function stands for "no continuation". Closing then only marks the message
    // removed and deletes it.
    bare->loadViews("Mail was saved to drafts folder.", std::function<void()>());
    bare->buttonClicked();
    EXPECT_TRUE(bare->isRemoved());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bare.isNull());
}

TEST_P(SharingWidgets, LabelsShrinkAndWrapToStayInsideTheirFrames)
{
    VXBorderLabel title(QRect(0, 0, 300, 110));
    title.setWordWrap(true);
    title.setText("Your video was uploaded to YouTube.");
    QFont font;
    // lines() returns the wrapped lines and writes into font the size it settled on for this
    // frame.
    QStringList lines = title.lines(&font);
    EXPECT_GE(lines.size(), 2);
    QFontMetrics metrics(font);
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 300 - int(VXBorderLabel::kOutlineWidth)) << line.toStdString();
    // The line height times the line count must stay within the 110-point frame.
    EXPECT_LE(metrics.height() * lines.size(), 110);

    VXBorderLabel oneLine(QRect(0, 0, 120, 50));
    oneLine.setText("Share to:");
    oneLine.lines(&font);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance("Share to:"), 120);
    // A short text in a narrow frame still gets a smaller font than 32 pixels, so the label
    // shrinks as well as wrapping.
    EXPECT_LT(font.pixelSize(), 32);

    ShareLabel label(QRect(0, 0, 170, 30));
    label.setText("Checking user upload limit...");
    // fittedFont shrinks below the 18-pixel size so this text fits 170 points.
    EXPECT_LT(label.fittedFont().pixelSize(), 18);
    EXPECT_LE(QFontMetrics(label.fittedFont()).horizontalAdvance(label.text()), 170);
}

TEST_P(SharingWidgets, TextFieldKeepsItsTextTenPointsFromBothSides)
{
    // Ten points come off each side: a 200-wide bound leaves x 10, width 180, with the height
    // unchanged.
    EXPECT_EQ(ShareTextField::textRectForBounds(QRect(0, 0, 200, 40)), QRect(10, 0, 180, 40));
    EXPECT_EQ(ShareTextField::editingRectForBounds(QRect(0, 0, 200, 40)), QRect(10, 0, 180, 40));
    ShareTextField field("shareButton.png", QPoint(5, 6));
    EXPECT_EQ(field.pos(), QPoint(5, 6));
    EXPECT_EQ(field.textMargins(), QMargins(10, 0, 10, 0));
}

// The name generator gives the instances the readable suffixes Phone and Tablet.
INSTANTIATE_TEST_SUITE_P(Devices, SharingWidgets, ::testing::Values(platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet),
    [](const auto& info) { return info.param == platform::DeviceProfile::Tablet ? std::string("Tablet") : std::string("Phone"); });
