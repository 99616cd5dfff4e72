// The app in real time with a promotion server that serves an apps grid: the grid answer at launch
// names a grid-button picture, the scene shows its grid button once the picture arrived, the button
// opens the grid over the paused scene with the server's icons, a drag moves to the second page, a
// tile's tap opens the app's store page and closes the grid, and the parrot listens again.
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/ScaledWindow.h"
#include "promo/PromoTestEnvironment.h"
#include "promo/ScreenShots.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/screens/VXAppsGridItemView.h"
#include "promo/screens/VXAppsGridRowCell.h"
#include "promo/screens/VXAppsGridViewController.h"
#include "promo/util/VXFileLib.h"
#include "promo/util/VXResources.h"
#include "scene/ChirrixAppDelegate.h"
#include "scene/ChirrixViewController.h"
#include "scene/ScenePromotionScreens.h"
#include "voice/AQRecorder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace zolto;
using namespace zolto::test;

namespace {

// Reads a picture from the bundle's images so the server serves the app's own grid button. An
// unreadable file gives an empty array.
QByteArray bundlePicture(const QString& name)
{
    QFile file(VXResources::imagePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

TEST(GridEndToEnd, TheGridButtonOpensTheServersGridAndATileOpensItsApp)
{
    // The scenario runs for the phone and then the tablet. Each pass has its own environment and
    // fake server, which end with that pass.
    for (auto profile : { platform::DeviceProfile::Phone, platform::DeviceProfile::Tablet }) {
        const bool tablet = profile == platform::DeviceProfile::Tablet;
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        PromoTestEnvironment env;
        FakePromoServer server;
        // Both promotion hosts point at the one fake server.
        env.setHosts(server.host(), server.host());
        platform::Device::setProfile(profile);
        ASSERT_TRUE(platform::AudioBackend::configure("file:pace=realtime"));
        platform::AudioSession::resetShared();

        ASSERT_TRUE(PromoTestEnvironment::leaveDayOldGridCache());
        // Only icons 0 to 2 are served, as 57×57 pictures. The grid answer lists 12 apps, and the
        // grid is expected to have two pages.
        server.setPicture("/buttons/grid60.png", bundlePicture("grid-button.png"));
        for (int k = 0; k < 3; ++k)
            server.setPicture(QStringLiteral("/icons/%1/icon57.png").arg(k).toStdString(), FakePromoServer::picture(57, 57));
        server.setGridAnswer(server.appsGridAnswer(12));

        platform::ScaledWindow window(platform::Device::screenSize());
        ChirrixAppDelegate delegate;
        ASSERT_TRUE(delegate.didFinishLaunching({}, &window));
        ChirrixViewController* scene = delegate.getMainViewController();
        ASSERT_NE(scene, nullptr);
        ScenePromotionScreens& screens = scene->promotionScreens();

        // The button must show within 10 s, once its picture has arrived, and sit at the fixed
        // grid-button frame.
        ASSERT_TRUE(spinUntil([&] { return screens.gridButton() && screens.gridButton()->isVisibleTo(scene->view()); }, 10000))
            << "the grid button shows once its picture arrived";
        EXPECT_EQ(screens.gridButton()->geometry(), ScenePromotionScreens::gridButtonFrame());

        // Clicking presents the grid modally. The scene's animations must be paused while it is
        // up.
        screens.gridButton()->click();
        VXAppsGridViewController* grid = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            grid = qobject_cast<VXAppsGridViewController*>(screens.gridViewController());
            return grid && platform::ModalPresenter::isPresented(grid);
        }, 5000));
        EXPECT_TRUE(scene->animationsPaused());
        EXPECT_TRUE(grid->didAppear());
        EXPECT_EQ(grid->numberOfPages(), 2);
        EXPECT_TRUE(env.analytics->eventNames().contains("GridShow"));
        // Waits until the second tile in the first row of page 0 holds an icon image from the
        // server.
        ASSERT_TRUE(spinUntil([&] {
            auto* tile = grid->pageAt(0)->cellForRow(0)->itemViews()[1];
            return !tile->iconButton()->image().isNull();
        }, 5000)) << "the server's icons";
        // Screenshots are taken only once the presentation transition has ended, so they show the
        // grid in place.
        ASSERT_TRUE(spinUntil([&] { return !platform::ModalPresenter::isTransitionRunning(scene->view()); }, 3000)) << "the grid is in";
        EXPECT_TRUE(saveScreenShots(scene->view(), QStringLiteral("grid-over-scene-%1").arg(tablet ? "tablet" : "phone")));

        // A drag to the left settles on the second page.
        QWidget* content = grid->scrollView()->contentView();
        const int w = grid->scrollView()->width();
        // Sends a synthetic mouse event to the content view at height 200, mapping the scroll
        // view's x into content coordinates. Moves report no triggering button but the left button
        // held; the release reports no button held.
        auto send = [&](QEvent::Type type, int x) {
            const QPointF at(content->mapFrom(grid->scrollView(), QPoint(x, 200)));
            QMouseEvent e(type, at, content->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(content, &e);
        };
        // Press 20 pixels in from the right edge, move left in 20-pixel steps while x is above
        // w/4, then release at w/4. Example: with w = 320, the moves go 280, 260, …, 100 and the
        // release is at 80.
        send(QEvent::MouseButtonPress, w - 20);
        for (int x = w - 40; x > w / 4; x -= 20)
            send(QEvent::MouseMove, x);
        send(QEvent::MouseButtonRelease, w / 4);
        ASSERT_TRUE(spinUntil([&] { return grid->pageControl()->currentPage() == 1 && !grid->scrollView()->isDecelerating(); }, 5000));
        // Once settled on page 1, the content offset is exactly one page width.
        EXPECT_EQ(grid->scrollView()->contentOffset().x(), w);

        // The tile opens its store page and closes the grid; the parrot listens again.
        VXAppsGridItemView* tile = grid->pageAt(1)->cellForRow(0)->itemViews()[0];
        ASSERT_FALSE(tile->isHidden());
        const QString store = tile->gridItem()->appStoreURL();
        // Emitting clicked stands in for a tap. The store URL must be opened once and the grid
        // closed right away, with the animations resumed.
        emit tile->iconButton()->clicked();
        ASSERT_EQ(env.opened.size(), 1u);
        EXPECT_EQ(env.opened[0].toString(), store);
        EXPECT_EQ(screens.gridViewController(), nullptr);
        EXPECT_FALSE(scene->animationsPaused());
        EXPECT_TRUE(spinUntil([&] { return scene->audioController()->recorder().IsRunning(); }, 3000)) << "listening again";
        EXPECT_TRUE(env.analytics->eventNames().contains("GridIconClicked"));
    }
    // After both profiles, the backend goes back to untimed pacing and the device profile to
    // tablet.
    platform::AudioBackend::configure("file:pace=untimed");
    platform::Device::setProfile(platform::DeviceProfile::Tablet);
}
