// Grabs of the share menu, the conversion panel and an alert in the app's scaled window, on a
// phone and a tablet at half, native and double size, saved to build/test-output for a person to
// look at. The checks make sure every title is drawn inside its place at every size.
#include "platform/core/Device.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/ScaledWindow.h"
#include "sharing/ConvertingVideoView.h"
#include "sharing/FacebookUploadFinished.h"
#include "sharing/YouTubeUploadFinished.h"
#include "sharing/Preshare.h"
#include "sharing/ShareLabel.h"
#include "platform/services/MemoryCredentialStore.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareTextField.h"
#include "sharing/YouTubeUpload.h"
#include "sharing/SharingSessionData.h"
#include "sharing/VXProgressBar.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zolto;

namespace {

// Builds the path by joining the compile-time source-directory string with the fixed suffix.
// mkpath creates every missing parent and also succeeds when the folder already exists, so calling
// it before each save is harmless.
QString outputFolder()
{
    QString folder = QStringLiteral(ZOLTO_SOURCE_DIR "/build/test-output");
    QDir().mkpath(folder);
    return folder;
}

// How many pixels of the image, inside the rectangle, are near white: the outlined titles' fill.
int whitePixels(const QImage& image, const QRect& area)
{
    int count = 0;
    // Clipping to the image keeps every x and y inside the grab. A mapped rectangle that hangs
    // past the window's edge is counted only where it overlaps, and one wholly outside counts
    // zero.
    QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            // The comparison adds 1 or 0. All three channels must pass 235, so pure white (255,
            // 255, 255) counts, while a light grey (230, 230, 230) or the green background does
            // not.
            count += c.red() > 235 && c.green() > 235 && c.blue() > 235;
        }
    return count;
}

// Pairs a device profile with the short name used in the file names and in the failure trace.
struct Shot {
    platform::DeviceProfile profile;
    const char* name;
};

}

TEST(ShareScreenshots, MenuAndProgressPanelAtEverySize)
{
    zolto::test::TempHome home;
    // Swaps in an in-memory credential store for the screens built below. It is set back to null
    // after the loops.
    platform::CredentialStore::setShared(std::make_unique<platform::MemoryCredentialStore>());
    // The query always answers true, so the screens take the path where the encoder is available
    // whatever machine runs this.
    AnimRecording::setAACEncoderAvailableQuery([] { return true; });
    for (Shot shot : { Shot { platform::DeviceProfile::Phone, "phone" }, Shot { platform::DeviceProfile::Tablet, "tablet" } }) {
        platform::Device::setProfile(shot.profile);
        // Read after setProfile so the logical size is the chosen device's. The window keeps this
        // size as its scene at every scale.
        const QSize logical = platform::Device::screenSize();
        for (double scale : { 0.5, 1.0, 2.0 }) {
            SCOPED_TRACE(testing::Message() << shot.name << " x" << scale);
            platform::ScaledWindow window(logical);
            auto* root = new QWidget;
            // A dark green behind everything, so the near-white pixels that whitePixels counts can
            // only come from the outlined titles.
            root->setStyleSheet("background-color: rgb(60, 90, 70);");
            window.setRootView(root);
            // Alerts shown later attach to this root. The host is cleared again before the window
            // goes out of scope at the end of the round.
            platform::AlertView::setDefaultHost(root);
            // Only the outer window changes size. For a logical 320×480, it is 160×240 at 0.5 and
            // 640×960 at 2.
            window.resize(logical * scale);
            window.show();
            // Waits for the window to be exposed, so the grabs below are taken from a window that
            // is actually on screen.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const QString suffix = QStringLiteral("%1-x%2.png").arg(shot.name).arg(scale);

            AnimRecording recording;
            Preshare::Delegate none;
            auto* menu = new Preshare(&none, recording);
            platform::ModalPresenter::present(menu, root);
            // Lets the presented menu lay out and paint before the window is grabbed.
            QCoreApplication::processEvents();
            QImage grab = window.grab().toImage();
            ASSERT_TRUE(grab.save(outputFolder() + "/share-menu-" + suffix));
            // The title is drawn where it belongs, at every size.
            QRect title = menu->label()->geometry().translated(menu->mapTo(root, QPoint(0, 0)));
            // mapFromScene applies the window's scale, and boundingRect rounds the result out to
            // whole pixels of the grab.
            QRect inWindow = window.mapFromScene(QRectF(title)).boundingRect();
            // The pixel threshold grows with area: 20 at ×1, 80 at ×2 and 5 at ×0.5.
            EXPECT_GT(whitePixels(grab, inWindow), int(20 * scale * scale));
            // The menu is dismissed so the next grab shows only the share screen.
            platform::ModalPresenter::dismiss(menu);

            SharingSessionData record;
            ShareMainView::Delegate scene;
            auto* screen = new ShareMainView(ShareType::PhotoAlbum, &scene, record, recording);
            platform::ModalPresenter::present(screen, root);
            // The saving panel is shown with 0.4 of the conversion done, so the grab has the label
            // and a partly filled bar.
            screen->showSavingToPhotos();
            screen->updateConvertProgress(0.4f);
            QCoreApplication::processEvents();
            grab = window.grab().toImage();
            ASSERT_TRUE(grab.save(outputFolder() + "/share-progress-" + suffix));
            ShareLabel* label = screen->convertingVideoView()->labelConvertingVideo();
            EXPECT_EQ(label->text(), ShareMainView::kConvertingVideo);
            // The label's parent need not be root, so its geometry is shifted by that parent's
            // offset in root before mapping into window pixels.
            QRect labelArea = window.mapFromScene(QRectF(label->geometry().translated(label->parentWidget()->mapTo(root, QPoint(0, 0)))))
                                  .boundingRect();
            // The threshold is 10 scaled by area: 40 at ×2, and at ×0.5 int truncates 2.5 to 2.
            EXPECT_GT(whitePixels(grab, labelArea), int(10 * scale * scale));

            // The YouTube form with an account typed in.
            screen->hideSavingToPhotos();
            screen->showYouTubeUpload();
            screen->youTubeUpload()->usernameView()->setText("parrot@example.org");
            screen->youTubeUpload()->passwordView()->setText("secret");
            QCoreApplication::processEvents();
            grab = window.grab().toImage();
            ASSERT_TRUE(grab.save(outputFolder() + "/share-youtube-form-" + suffix));
            screen->youTubeUpload()->hide();

            // The result panels are grabbed at native size only.
            if (scale == 1.0) {
                // The result panels, for a look at their rows (the conversion is over by then).
                screen->hideSavingToPhotos();
                screen->justShowYouTubeFinished();
                QCoreApplication::processEvents();
                ASSERT_TRUE(window.grab().toImage().save(outputFolder() + "/share-youtube-result-" + suffix));
                screen->uploadYouTubeFinished()->hide();
                // Loaded with the screen as delegate. show and raise put the panel above the
                // screen's other panels for the grab.
                screen->facebookUploadFinished()->loadViewsWithDelegate(screen, true);
                screen->facebookUploadFinished()->show();
                screen->facebookUploadFinished()->raise();
                QCoreApplication::processEvents();
                ASSERT_TRUE(window.grab().toImage().save(outputFolder() + "/share-facebook-result-" + suffix));
                screen->facebookUploadFinished()->hide();
            }
            platform::AlertView* alert = screen->showAlert(ShareMainView::kVideoConvertingFailed, ShareMainView::kEnoughSpaceMessage,
                ShareMainView::kOK, {}, ShareMainView::kTagVideoConvertingFailed);
            QCoreApplication::processEvents();
            ASSERT_TRUE(window.grab().toImage().save(outputFolder() + "/share-alert-" + suffix));
            // Closes the alert through its first button before the screen under it is dismissed.
            alert->dismissWithClickedButtonIndex(0);
            platform::ModalPresenter::dismiss(screen);
            // Runs pending deleteLater calls so objects queued for deletion this round are
            // destroyed while their window still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            platform::AlertView::setDefaultHost(nullptr);
        }
    }
    // Puts the shared store, the encoder query and the profile back to their defaults for whatever
    // runs next.
    platform::CredentialStore::setShared(nullptr);
    AnimRecording::setAACEncoderAvailableQuery({});
    platform::Device::setProfile(platform::DeviceProfile::Phone);
}
