// The in-app replay of a stopped recording: base frames in the character's view, overlays in views
// of their own that follow the layer events, and a clean end.
#include "support/media/MediaProbe.h"
#include "platform/ui/ImageView.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"
#include "video/RecordingAnimation.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Counts finish callbacks and records how many overlay views were left when each one came; -1
// means it was never called.
class FinishWatcher : public SoundAnimationDelegate {
public:
    void animationDidFinish(SoundAnimation* animation) override
    {
        ++finished;
        // The cast relies on the delegate being attached only to a RecordingAnimation.
        viewsAtFinish = int(static_cast<RecordingAnimation*>(animation)->layerViews().size());
    }
    int finished = 0;
    int viewsAtFinish = -1;
};

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString art = home.filePath("art");
        QDir().mkpath(art);
        for (int i = 0; i < 4; ++i)
            bases << zolto::test::writeTestJpeg(QString("%1/b%2.jpg").arg(art).arg(i), 32, 48, i);
        tomato = zolto::test::writeTestPng(art + "/tomato.png", 8, 8, Qt::red);
        blender = zolto::test::writeTestPng(art + "/blender.png", 6, 4, Qt::blue);

        // 2.45 s: 40 frames. The tomato (layer 500) shows from frame 5 and hides at frame 20; the
        // blender (layer 1500) shows from frame 10 at half opacity.
        time.clock.set(0);
        recording.startRecording();
        for (int k = 0; k < 25; ++k) {
            time.clock.set(0.05 + 0.1 * k);
            recording.addImage(bases[k % bases.size()]);
            if (k == 5)
                recording.addImage(tomato, 500, QPointF(3, 4), 1.0f);
            if (k == 20)
                recording.addImage(QString(), 500, QPointF(), 1.0f);
            if (k == 10)
                recording.addImage(blender, 1500, QPointF(10, 20), 0.5f);
        }
        time.clock.set(2.45);
        recording.stopRecording();
        // The 25 images added are recorded as 40 frame paths over 2.45 s.
        ASSERT_EQ(recording.imagePaths().size(), 40u);
    }

    zolto::test::TempHome home;
    zolto::test::ManualTime time;
    AnimRecording recording;
    QStringList bases;
    QString tomato, blender;
};

}

TEST_F(ReplayTest, PlaysFramesAndOverlaysThenEndsClean)
{
    platform::ImageView base;
    base.resize(32, 48);
    RecordingAnimation replay(&recording);
    EXPECT_EQ(replay.imagesFolderName(), "Chix_Recording");
    FinishWatcher watcher;
    replay.setDelegate(&watcher);

    // Two runs show that a replay that has finished can play again and finish a second time.
    for (int run = 0; run < 2; ++run) {
        replay.play(&base);
        ASSERT_EQ(replay.layerViews().size(), 2u); // made hidden before the first frame
        platform::ImageView* tomatoView = replay.layerViews().at("500");
        platform::ImageView* blenderView = replay.layerViews().at("1500");
        ASSERT_TRUE(tomatoView && blenderView);
        EXPECT_EQ(tomatoView->parentWidget(), &base);
        // Overlays stack in layer order: the later-made blender lies on top.
        EXPECT_LT(base.children().indexOf(tomatoView), base.children().indexOf(blenderView));

        std::vector<bool> tomatoShown;
        std::vector<int> changes;
        // Frame 0 is checked right after play(), before the clock moves.
        tomatoShown.push_back(tomatoView->isVisibleTo(&base));
        for (int frame = 1; frame < 40; ++frame) {
            // Each 0.1 s advance shows one more recorded frame.
            time.loop.advance(0.1);
            tomatoShown.push_back(tomatoView->isVisibleTo(&base));
        }
        EXPECT_EQ(replay.totalFramesPlayed(), 40);
        for (int frame = 0; frame < 40; ++frame)
            EXPECT_EQ(tomatoShown[size_t(frame)], frame >= 5 && frame < 20) << "frame " << frame;
        // The view's geometry is the recorded position plus the PNG's size: (3, 4) with 8×8.
        EXPECT_EQ(tomatoView->geometry(), QRect(3, 4, 8, 8));
        EXPECT_EQ(blenderView->geometry(), QRect(10, 20, 6, 4));
        EXPECT_DOUBLE_EQ(blenderView->alpha(), 0.5);
        EXPECT_DOUBLE_EQ(tomatoView->alpha(), 1.0);

        // Finish has not been reported yet after the last frame is shown.
        EXPECT_EQ(watcher.finished, run);
        time.loop.advance(0.1);
        time.loop.advance(0.1);
        // Finish comes only on the ticks after the 40th frame.
        EXPECT_EQ(watcher.finished, run + 1);
        EXPECT_EQ(watcher.viewsAtFinish, 0); // the overlays were gone before the scene heard
        EXPECT_TRUE(replay.layerViews().empty());
        EXPECT_EQ(base.image().size(), QSize(32, 48));
    }
}

TEST_F(ReplayTest, StoppingEarlyRemovesTheOverlays)
{
    platform::ImageView base;
    RecordingAnimation replay(&recording);
    replay.play(&base);
    // At 1.0 s the replay is at frame 10, inside the tomato's frames 5 to 19.
    time.loop.advance(1.0);
    ASSERT_TRUE(replay.layerViews().at("500")->isVisibleTo(&base));
    replay.hideAllLayerViews();
    // The overlays leave the map at once, even before their widgets are deleted.
    EXPECT_TRUE(replay.layerViews().empty());
    // The views are removed through deferred deletion, so they are only gone from the base's
    // children once these events are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(base.findChildren<platform::ImageView*>().isEmpty());
}
