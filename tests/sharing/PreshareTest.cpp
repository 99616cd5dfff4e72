// The share menu's rows per device, mode and encoding kind, its choice made at touch-down, and the
// tablet's rounded sheets.
#include "platform/core/Device.h"
#include "platform/ui/ImageView.h"
#include "sharing/Preshare.h"
#include "sharing/ShareButton.h"
#include "sharing/ShareMainView.h"
#include "sharing/SharingSessionData.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Records every tag the menu reports, in order, and answers the image-mode question from its
// field. Tests set imageMode before building the Preshare.
class Chooser : public Preshare::Delegate {
public:
    void preshareSelectedButton(Preshare::PreshareButtonTag tag) override { chosen.push_back(tag); }
    bool actionSheetImageMode() const override { return imageMode; }
    // Duplicates are kept, so a test can check both the order of the choices and that nothing
    // extra was reported.
    std::vector<Preshare::PreshareButtonTag> chosen;
    bool imageMode = false;
};

// The expected layout for one combination of device, mode and MP4 availability (the AAC encoder
// query). titleY and panelY are the tops of the title label and the panel picture.
struct RowCase {
    bool tablet;
    bool imageMode;
    bool mp4;
    int titleY, panelY;
    // Row tops by tag (Play, Photos, Mail, Facebook, YouTube); -1: not shown.
    int play, photos, mail, facebook, youtube;
};

}

TEST(Preshare, RowsFollowTheDeviceTheModeAndTheEncoding)
{
    zolto::test::TempHome home;
    // Phone video rows step by 64 (200, 264, 328, 392). Without MP4 the Photos row goes and Mail
    // moves up to 200. Image mode drops Play and YouTube. Tablet rows step by 84 (250, 334, 418,
    // 502).
    const RowCase cases[] = {
        { false, false, true, 128, 170, 80, 200, 264, 328, 392 },
        { false, false, false, 128, 170, 80, -1, 200, 264, 328 },
        { false, true, true, 90, 140, -1, 170, 234, 298, -1 },
        { false, true, false, 90, 140, -1, -1, 170, 234, -1 },
        { true, false, true, 155, 205, 80, 250, 334, 418, 502 },
        { true, false, false, 155, 205, 80, -1, 250, 334, 418 },
        { true, true, true, 125, 175, -1, 220, 304, 388, -1 },
        { true, true, false, 125, 175, -1, -1, 220, 304, -1 },
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "tablet " << c.tablet << " image " << c.imageMode << " mp4 " << c.mp4);
        // The device profile is process-wide, so it is set for each case and put back to Phone at
        // the end.
        platform::Device::setProfile(c.tablet ? platform::DeviceProfile::Tablet : platform::DeviceProfile::Phone);
        // The encoder query is global too, so it is cleared after the loop. The lambda captures
        // the flag by value.
        AnimRecording::setAACEncoderAvailableQuery([mp4 = c.mp4] { return mp4; });
        AnimRecording recording;
        Chooser chooser;
        chooser.imageMode = c.imageMode;
        Preshare menu(&chooser, recording);
        const QSize size = c.tablet ? QSize(540, 620) : QSize(320, 480);
        // The expected left edge of every row button: 38 on the phone, 104 on the tablet.
        const int x = c.tablet ? 104 : 38;
        EXPECT_EQ(menu.size(), size);
        EXPECT_EQ(menu.isImageMode(), c.imageMode);
        EXPECT_EQ(menu.label()->text(), Preshare::kTitle);
        // The title sits above the panel picture, below the Play button.
        EXPECT_EQ(menu.label()->geometry(), QRect(0, c.titleY, size.width(), c.panelY - c.titleY));
        EXPECT_EQ(menu.panelPicture()->y(), c.panelY);
        EXPECT_EQ(menu.panelPicture()->x(), (size.width() - menu.panelPicture()->width()) / 2);
        EXPECT_EQ(menu.background()->pos(), QPoint(0, 0));

        platform::Button* close = menu.button(Preshare::PreshareButtonTag::Close);
        ASSERT_NE(close, nullptr);
        // QRect::right() is left + width - 1, so right() + 1 equal to the width means the Close
        // button sits flush with the top-right corner.
        EXPECT_EQ(close->geometry().right() + 1, size.width());
        EXPECT_EQ(close->y(), 0);

        const std::pair<Preshare::PreshareButtonTag, int> rows[] = { { Preshare::PreshareButtonTag::Play, c.play }, { Preshare::PreshareButtonTag::SharePhotos, c.photos },
            { Preshare::PreshareButtonTag::ShareMail, c.mail }, { Preshare::PreshareButtonTag::ShareFacebook, c.facebook },
            { Preshare::PreshareButtonTag::ShareYoutube, c.youtube } };
        // Indexed by int(tag). Slot 0 stays empty so that Play through YouTube line up with their
        // tag values 1 to 5.
        const QString titles[] = { {}, Preshare::kPlayTitle, Preshare::kPhotosTitle, Preshare::kMailTitle, Preshare::kFacebookTitle,
            Preshare::kYouTubeTitle };
        for (auto [tag, y] : rows) {
            platform::Button* button = menu.button(tag);
            // A row exists exactly when its expected top is non-negative. A -1 means the button
            // must be absent.
            EXPECT_EQ(button != nullptr, y >= 0) << "tag " << int(tag);
            if (!button)
                continue;
            EXPECT_EQ(button->geometry(), QRect(x, y, Preshare::buttonWidth(c.tablet), Preshare::buttonHeight(c.tablet))) << "tag " << int(tag);
            EXPECT_EQ(button->currentTitle(), titles[int(tag)]);
            EXPECT_NE(ShareButton::iconView(button), nullptr) << "tag " << int(tag);
            // Buttons lie above the pictures and the title.
            QWidget* hit = menu.childAt(button->geometry().center());
            // childAt may land on one of the button's own children, such as its icon, so the
            // button or a direct child counts. A title or picture on top fails the check.
            EXPECT_TRUE(hit == button || hit->parentWidget() == button) << "tag " << int(tag);
        }
    }
    AnimRecording::setAACEncoderAvailableQuery({});
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}

TEST(Preshare, AButtonReportsItsTagAtTouchDown)
{
    zolto::test::TempHome home;
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    AnimRecording::setAACEncoderAvailableQuery([] { return true; });
    AnimRecording recording;
    Chooser chooser;
    QWidget parent;
    // The parent owns and deletes the menu. It is shown so the synthetic mouse events reach the
    // buttons.
    auto* menu = new Preshare(&chooser, recording, &parent);
    parent.show();
    for (auto tag : { Preshare::PreshareButtonTag::SharePhotos, Preshare::PreshareButtonTag::ShareMail, Preshare::PreshareButtonTag::ShareFacebook,
             Preshare::PreshareButtonTag::ShareYoutube }) {
        // A press alone must report the tag, with no release inside the button.
        QTest::mousePress(menu->button(tag), Qt::LeftButton);
        EXPECT_EQ(chooser.chosen.back(), tag);
        // Dragging off and releasing outside does not take the choice back or make another.
        QTest::mouseRelease(menu->button(tag), Qt::LeftButton, {}, QPoint(-50, -50));
    }
    QTest::mousePress(menu->button(Preshare::PreshareButtonTag::Close), Qt::LeftButton);
    using Tag = Preshare::PreshareButtonTag;
    // Exactly five entries: the releases outside the buttons added nothing and took nothing back.
    EXPECT_EQ(chooser.chosen, std::vector<Tag>({ Tag::SharePhotos, Tag::ShareMail, Tag::ShareFacebook, Tag::ShareYoutube, Tag::Close }));
    AnimRecording::setAACEncoderAvailableQuery({});
}

TEST(TabletSheets, TheMenuAndTheSharingScreenAreRoundedLikeTheirFrame)
{
    // Both showed square dark corners outside the rounded line of their frame.
    zolto::test::TempHome home;
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
    AnimRecording recording;
    SharingSessionData record;
    Chooser chooser;
    // A colour that no sheet paints, so any pixel showing it proves the sheet left that spot
    // uncovered.
    const QColor below(255, 0, 255); // what lies under the sheet
    // Puts the sheet at the origin of a host filled with the test colour and grabs the host. It
    // then unparents the sheet so the local host's destruction does not delete it.
    auto shownOver = [&](QWidget& sheet) {
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, below);
        host.setPalette(palette);
        host.resize(sheet.size());
        sheet.setParent(&host);
        sheet.move(0, 0);
        QImage image = host.grab().toImage();
        sheet.setParent(nullptr);
        return image;
    };
    Preshare menu(&chooser, recording);
    ShareMainView screen(ShareType::Email, nullptr, record, recording);
    for (QWidget* sheet : { static_cast<QWidget*>(&menu), static_cast<QWidget*>(&screen) }) {
        SCOPED_TRACE(sheet->objectName().toStdString());
        ASSERT_EQ(sheet->size(), QSize(540, 620));
        const QImage shown = shownOver(*sheet);
        // Points one pixel in from each corner of the 540×620 sheet must show the host. A rounded
        // clip leaves them uncovered.
        const QPoint corners[] = { { 1, 1 }, { 538, 1 }, { 1, 618 }, { 538, 618 } };
        for (const QPoint& corner : corners)
            EXPECT_EQ(shown.pixelColor(corner), below) << "corner " << corner.x() << "," << corner.y();
        // The sheet itself, up to its edges, hides what is below.
        const QPoint inside[] = { { 1, 310 }, { 270, 1 }, { 10, 10 }, { 270, 310 } };
        for (const QPoint& point : inside)
            EXPECT_NE(shown.pixelColor(point), below) << "at " << point.x() << "," << point.y();
    }
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}
