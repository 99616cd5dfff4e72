// The share menu's layout per device and encoding kind, and its choice made at touch-down.
#include "platform/core/Device.h"
#include "sharing/Preshare.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

class Chooser : public Preshare::Delegate {
public:
    void preshareSelectedButton(Preshare::PreshareButtonTag tag) override { chosen.push_back(tag); }
    bool actionSheetImageMode() const override { return imageMode; }
    std::vector<Preshare::PreshareButtonTag> chosen;
    bool imageMode = false;
};

struct LayoutCase {
    platform::DeviceProfile profile;
    bool mp4;
    bool imageMode;
    QSize size;
    int x;
    int titleY;
    int photosY; // -1: not shown
    bool play;
};

}

TEST(Preshare, RowsFollowTheDeviceTheEncodingAndTheMode)
{
    zolto::test::TempHome home;
    const LayoutCase cases[] = {
        { platform::DeviceProfile::Phone, true, false, { 320, 480 }, 38, 145, 200, true },
        { platform::DeviceProfile::Phone, false, false, { 320, 480 }, 38, 145, -1, true },
        { platform::DeviceProfile::Phone, true, true, { 320, 480 }, 38, 115, 170, false },
        { platform::DeviceProfile::Tablet, true, false, { 540, 620 }, 104, 180, 250, true },
        { platform::DeviceProfile::Tablet, false, true, { 540, 620 }, 104, 150, -1, false },
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.profile) << " mp4 " << c.mp4 << " image " << c.imageMode);
        platform::Device::setProfile(c.profile);
        AnimRecording::setAACEncoderAvailableQuery([mp4 = c.mp4] { return mp4; });
        AnimRecording recording;
        Chooser chooser;
        chooser.imageMode = c.imageMode;
        QWidget parent;
        Preshare menu(&chooser, recording, &parent);
        EXPECT_EQ(menu.size(), c.size);
        EXPECT_EQ(menu.label()->text(), Preshare::kTitle);
        EXPECT_EQ(menu.label()->geometry(), QRect(0, c.titleY, c.size.width(), 50));
        QAbstractButton* close = menu.button(Preshare::PreshareButtonTag::Close);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->geometry().right() + 1, c.size.width());
        EXPECT_EQ(close->y(), 0);
        QAbstractButton* play = menu.button(Preshare::PreshareButtonTag::Play);
        EXPECT_EQ(play != nullptr, c.play);
        if (play) {
            EXPECT_EQ(play->text(), Preshare::kPlayTitle);
            EXPECT_EQ(play->pos(), QPoint(c.x, 80));
            EXPECT_EQ(play->width(), Preshare::buttonWidth(c.profile == platform::DeviceProfile::Tablet));
        }
        QAbstractButton* photos = menu.button(Preshare::PreshareButtonTag::SharePhotos);
        EXPECT_EQ(photos != nullptr, c.photosY >= 0);
        if (photos) {
            EXPECT_EQ(photos->text(), Preshare::kPhotosTitle);
            EXPECT_EQ(photos->pos(), QPoint(c.x, c.photosY));
        }
        // The sharing flows that do not exist yet are not offered.
        for (auto tag : { Preshare::PreshareButtonTag::ShareMail, Preshare::PreshareButtonTag::ShareFacebook, Preshare::PreshareButtonTag::ShareYoutube })
            EXPECT_EQ(menu.button(tag), nullptr);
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
    Preshare menu(&chooser, recording, &parent);
    parent.show();
    QAbstractButton* photos = menu.button(Preshare::PreshareButtonTag::SharePhotos);
    ASSERT_NE(photos, nullptr);
    QTest::mousePress(photos, Qt::LeftButton);
    EXPECT_EQ(chooser.chosen, std::vector<Preshare::PreshareButtonTag>({ Preshare::PreshareButtonTag::SharePhotos }));
    // Dragging off and releasing outside does not take the choice back or make another.
    QTest::mouseRelease(photos, Qt::LeftButton, {}, QPoint(-50, -50));
    QTest::mousePress(menu.button(Preshare::PreshareButtonTag::Close), Qt::LeftButton);
    EXPECT_EQ(chooser.chosen, std::vector<Preshare::PreshareButtonTag>({ Preshare::PreshareButtonTag::SharePhotos, Preshare::PreshareButtonTag::Close }));
    AnimRecording::setAACEncoderAvailableQuery({});
}
