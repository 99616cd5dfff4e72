// The gallery on the scene's side: the button's rule, opening over the paused scene and resuming.
#include "SceneFixture.h"
#include "gallery/GalleryWidgets.h"
#include "gallery/MediaList.h"
#include "gallery/MyMediaList.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ModalPresenter.h"
#include "scene/SceneGalleryHost.h"
#include "support/ManualRunLoop.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

QJsonObject oneVideo()
{
    const QJsonObject item { { "videoId", "v1" }, { "title", "Zolto sings" }, { "thumbnailUrl", "http://127.0.0.1:9/t.png" },
        { "videoUrl", "http://127.0.0.1:9/v.mp4" } };
    // The single item sits under newList. The gallery test finds it on the tab at index 1, while
    // the first tab stays empty.
    return QJsonObject { { "newList", QJsonArray { item } } };
}

class SceneGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets realtime file audio and fresh shared audio session, media list and
        // personal media list, so no state carries over from an earlier test.
        platform::AudioBackend::configure("file:pace=realtime");
        platform::AudioSession::resetShared();
        MediaList::resetShared();
        MyMediaList::resetShared();
    }
    void TearDown() override
    {
        // Deferred deletions run first, so objects queued with deleteLater are destroyed before
        // the shared lists and session are reset again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MediaList::resetShared();
        MyMediaList::resetShared();
        platform::AudioSession::resetShared();
    }
    std::unique_ptr<test::TestCharacter> makeScene()
    {
        auto scene = std::make_unique<test::TestCharacter>();
        // The scene is loaded and shown before it is returned, because tests read its gallery
        // button straight away.
        scene->viewDidLoad();
        scene->view()->show();
        return scene;
    }
    // Members are built in declaration order, home, time, then bundle, and destroyed in reverse.
    // So the bundle goes first and the home goes last.
    test::TempHome home;
    test::ManualTime t;
    test::FixtureBundle bundle;
};

}

TEST_F(SceneGallery, TheButtonNeedsTheSwitchAndDataAndOpensTheGalleryOverThePausedScene)
{
    {
        // In the first case the recorded-videos switch is off, so the button stays hidden even
        // with data and the grid-loaded notification. The inner scope destroys that scene before
        // the second case starts.
        platform::UserDefaults::standard().setBool(ChirrixViewController::kUserRecordedVideosKey, false);
        auto scene = makeScene();
        MediaList::sharedMediaList().updateListWithJson(oneVideo());
        platform::NotificationCenter::defaultCenter().post(ChirrixViewController::kGridHasBeenLoadedNotification);
        ASSERT_TRUE(scene->galleryHost().mediaButton());
        EXPECT_TRUE(scene->galleryHost().mediaButton()->isHidden());
    }
    // The shared list is cleared so the second scene starts with no data, which the "no list yet"
    // check depends on.
    MediaList::resetShared();
    platform::UserDefaults::standard().setBool(ChirrixViewController::kUserRecordedVideosKey, true);
    auto scene = makeScene();
    platform::Button* button = scene->galleryHost().mediaButton();
    EXPECT_TRUE(button->isHidden()) << "no list yet";
    EXPECT_EQ(button->geometry(), QRect(75, 17, 25, 25));
    MediaList::sharedMediaList().updateListWithJson(oneVideo());
    platform::NotificationCenter::defaultCenter().post(ChirrixViewController::kGridHasBeenLoadedNotification);
    EXPECT_FALSE(button->isHidden());

    // Pressing the button presents the gallery modally, pauses the scene's animations and hides
    // the button. Pressing close clears the gallery pointer and reverses all three.
    emit button->pressed();
    MediaPreviewViewController* gallery = scene->galleryHost().mediaView();
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(platform::ModalPresenter::isPresented(gallery));
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(gallery->tableView()->numberOfRows(), 0) << "the Top tab is empty";
    gallery->segmentedControl()->setSelectedIndex(1);
    EXPECT_EQ(gallery->tableView()->numberOfRows(), 1);

    emit gallery->closeButton()->pressed();
    EXPECT_EQ(scene->galleryHost().mediaView(), nullptr);
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_FALSE(button->isHidden());
}
