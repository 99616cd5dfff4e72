// How the parrot's scene shows its own messages, with the build's bundle on a phone and a tablet:
// the recording countdown (large white digits on a dark pill inside the frame the layout gives it
// under the record button, nothing while there is no countdown) and the no-microphone alert (drawn
// inside the scene's window in the app's style). Pictures of the scene at half, native and double
// window size go to test-output.
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Device.h"
#include "platform/core/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "scene/RecordButton.h"
#include "scene/zolto/ChirraZoltoViewController.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"
#include "timeline/AnimRecording.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace zolto;

namespace {

struct Profile {
    platform::DeviceProfile profile;
    const char* name;
    QString layout;
    QSize screen;
    QRect labelFrame;
};

const Profile kProfiles[] = {
    {platform::DeviceProfile::Phone, "phone", ChirraZoltoViewController::kLayoutPhone, QSize(320, 480), QRect(0, 55, 60, 20)},
    {platform::DeviceProfile::Tablet, "tablet", ChirraZoltoViewController::kLayoutTablet, QSize(768, 1024), QRect(0, 100, 120, 24)},
};

QString outputDir()
{
    const QString dir = QStringLiteral(ZOLTO_BUNDLE_DIR "/../test-output");
    QDir().mkpath(dir);
    return dir;
}

const char* sizeName(double scale) { return scale < 1 ? "half" : scale > 1 ? "double" : "native"; }

int luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// The scene as a window of scale times its size in points would show it.
QImage picture(QWidget* view, double scale)
{
    QImage img((QSizeF(view->size()) * scale).toSize(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    view->render(&p);
    return img;
}

// The parrot's scene on one device profile with the file audio backend, shown.
struct ParrotOnProfile {
    ParrotOnProfile(const Profile& pr, const char* audio)
    {
        platform::Device::setProfile(pr.profile);
        platform::Settings::resetShared();
        AnimRecording::releaseSharedRecording();
        audioConfigured = platform::AudioBackend::configure(audio);
        platform::AudioSession::resetShared();
        scene = std::make_unique<ChirraZoltoViewController>(pr.layout);
        scene->viewDidLoad();
        scene->view()->show();
    }
    ~ParrotOnProfile()
    {
        scene.reset();
        AnimRecording::releaseSharedRecording();
        platform::AudioBackend::configure("file:pace=untimed");
        platform::AudioSession::resetShared();
        platform::Device::setProfile(platform::DeviceProfile::Phone);
    }

    zolto::test::TempHome home;
    zolto::test::ManualTime t;
    bool audioConfigured = false;
    std::unique_ptr<ChirraZoltoViewController> scene;
};

}

TEST(CountDown, LargeHighContrastDigitsInsideTheirFrameOnPhoneAndTablet)
{
    const QString outDir = outputDir();
    for (const Profile& pr : kProfiles) {
        SCOPED_TRACE(pr.name);
        ParrotOnProfile parrot(pr, "file:pace=untimed");
        ASSERT_TRUE(parrot.audioConfigured);
        auto& t = parrot.t;
        ChirraZoltoViewController& scene = *parrot.scene;
        {
            ASSERT_EQ(scene.view()->size(), pr.screen);
            t.loop.advance(1.0);
            QLabel* label = scene.countDownLabel();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->geometry(), pr.labelFrame);
            // The layout's own label gave way to it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(scene.view()->findChildren<QLabel*>("countDownLabel"), QList<QLabel*>({label}));

            QTest::mouseClick(scene.recordVideoButton(), Qt::LeftButton);
            AnimRecording& recording = AnimRecording::sharedRecording();
            ASSERT_TRUE(recording.isRecording());
            t.loop.advanceInSteps(double(s_ANIM_RECORDING_COUNTDOWN_AFTER) - 1.0, 0.5);
            ASSERT_TRUE(label->text().isEmpty());
            const QImage before = picture(scene.view(), 1).copy(pr.labelFrame);
            // Into the last ten seconds; 9 s are left after a second of them.
            t.loop.advanceInSteps(2.0, 0.5);
            ASSERT_TRUE(recording.isRecording());
            ASSERT_EQ(label->text(), QString::number(s_ANIM_RECORDING_MAX_DURATION - s_ANIM_RECORDING_COUNTDOWN_AFTER - 1));
            EXPECT_TRUE(label->isVisible());

            for (double scale : {0.5, 1.0, 2.0}) {
                QImage shot = picture(scene.view(), scale);
                const char* size = sizeName(scale);
                EXPECT_TRUE(shot.save(QString("%1/countdown-%2-%3.png").arg(outDir, pr.name, size)));
                // The label's frame in this picture: white digits on a dark pill, whatever the kitchen
                // behind it, and the digits nearly as tall as the frame.
                const QRect frame(QPointF(QPointF(pr.labelFrame.topLeft()) * scale).toPoint(), (QSizeF(pr.labelFrame.size()) * scale).toSize());
                const QImage area = shot.copy(frame);
                int bright = 0, dark = 0, top = area.height(), bottom = -1;
                for (int y = 0; y < area.height(); ++y)
                    for (int x = 0; x < area.width(); ++x) {
                        const int l = luma(area.pixel(x, y));
                        if (l > 225) {
                            ++bright;
                            // Ink well inside the pill's rim.
                            if (x > area.height() / 2 && x < area.width() - area.height() / 2 && y > 2 * scale && y < area.height() - 2 * scale) {
                                top = std::min(top, y);
                                bottom = std::max(bottom, y);
                            }
                        } else if (l < 50) {
                            ++dark;
                        }
                    }
                const double pixels = area.width() * area.height();
                SCOPED_TRACE(size);
                EXPECT_GT(bright / pixels, 0.08);
                EXPECT_GT(dark / pixels, 0.35);
                ASSERT_GE(bottom, top);
                EXPECT_GE(bottom - top + 1, 0.6 * area.height()) << "digits fill the pill's height";
            }

            // Before the countdown the frame shows the scene behind it, not an empty pill.
            int darkBefore = 0;
            for (int y = 0; y < before.height(); ++y)
                for (int x = 0; x < before.width(); ++x)
                    darkBefore += luma(before.pixel(x, y)) < 50;
            EXPECT_LT(darkBefore, before.width() * before.height() / 10);

            // The label clears when the recording stops.
            QTest::mouseClick(scene.recordVideoButton(), Qt::LeftButton);
            EXPECT_TRUE(label->text().isEmpty());
        }
    }
}

TEST(SceneAlert, NoMicrophoneAlertIsDrawnInsideTheScenesWindowOnPhoneAndTablet)
{
    const QString outDir = outputDir();
    for (const Profile& pr : kProfiles) {
        SCOPED_TRACE(pr.name);
        ParrotOnProfile parrot(pr, "file:pace=untimed,noinput");
        ASSERT_TRUE(parrot.audioConfigured);
        ChirraZoltoViewController& scene = *parrot.scene;
        {
            parrot.t.loop.advance(0.5);
            ASSERT_EQ(scene.lastAlertMessage(), ChirrixViewController::kNoMicrophoneMessage);
            const QList<platform::AlertView*> alerts = platform::AlertView::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            platform::AlertView* alert = alerts.front();
            // In the scene's own window, covering it, with its panel in the middle of the screen.
            EXPECT_EQ(alert->parentWidget(), scene.view());
            EXPECT_TRUE(alert->isVisible());
            EXPECT_EQ(alert->geometry(), scene.view()->rect());
            const QRect panel = alert->panel()->geometry();
            EXPECT_TRUE(scene.view()->rect().contains(panel));
            EXPECT_LE(std::abs(panel.center().x() - pr.screen.width() / 2), 1);
            EXPECT_EQ(alert->message(), ChirrixViewController::kNoMicrophoneMessage);
            EXPECT_EQ(alert->buttonTitles(), QStringList({ChirrixViewController::kOkButton}));
            EXPECT_FALSE(alert->isWindow()) << "not a window of its own";

            for (double scale : {0.5, 1.0, 2.0})
                EXPECT_TRUE(picture(scene.view(), scale).save(QString("%1/no-microphone-%2-%3.png").arg(outDir, pr.name, sizeName(scale))));

            // OK takes it away; the scene plays on without listening.
            QTest::mouseClick(alert->buttonAt(0), Qt::LeftButton);
            EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
            EXPECT_FALSE(scene.animationsPaused());
        }
    }
}
