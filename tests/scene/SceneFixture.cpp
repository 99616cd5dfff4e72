/*
 * Builds the test bundle and the test character. The bundle's constructor sets the phone profile,
 * then writes JPEG frame folders for three animations and a scene layout with four outlets. The
 * character wires the talk, listen and blink animations into the scene and logs the touch and
 * random-animation hooks the scene calls, so tests can count them.
 */
#include "SceneFixture.h"

#include "animation/TalkAnimation.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace zolto::test {

FixtureBundle::FixtureBundle()
{
    // The profile is set before any file is written, so the device is the plain phone for every
    // scene built on this bundle.
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    writeFrames("zolto_talk", kTalkFrames, Qt::green);
    writeFrames("zolto_listen", kListenFrames, Qt::blue);
    writeFrames("zolto_blink", kBlinkFrames, Qt::red);
    writeLayout("TestScene", R"({
        "size": [320, 480],
        "outlets": [
            { "name": "recordVideoButton", "class": "button", "frame": [0, 0, 60, 60] },
            { "name": "lblStatus", "class": "label", "frame": [0, 460, 100, 20], "hidden": true },
            { "name": "backgroundImage", "class": "imageView", "frame": [0, 0, 320, 480] },
            { "name": "btnZoltoWater", "class": "button", "frame": [10, 420, 60, 60] }
        ]
    })");
}

void FixtureBundle::writeFrames(const QString& folder, int count, QColor colour)
{
    QString dir = "AnimationsZoltoLow/" + folder;
    QDir(root()).mkpath(dir);
    for (int i = 0; i < count; ++i) {
        QImage image(32, 48, QImage::Format_RGB32);
        // Each frame is darker than the one before it. For example, frame 0 uses darker(100) and
        // keeps the colour, while frame 2 uses darker(120).
        image.fill(colour.darker(100 + 10 * i));
        // Names are zero-padded to four decimal digits, so frame 7 becomes 0007.jpg.
        image.save(filePath(QStringLiteral("%1/%2.jpg").arg(dir).arg(i, 4, 10, QChar('0'))), "JPG");
    }
}

TestCharacter::TestCharacter(const QString& nib)
    : ChirrixViewController(nib)
{
}

void TestCharacter::loadCharacterAnimations()
{
    auto talk = std::make_shared<TalkAnimation>(0, "zolto_talk");
    setTalkAnimation(talk.get());
    addAnimation(talk);
    auto listen = SoundAnimation::animationWithFolder("zolto_listen", SoundList {});
    listen->setRepeatCount(0);
    listen->setIsListeningAnimationMultiframe(true);
    setListeningAnim(listen.get());
    addAnimation(listen);
    auto blink = SoundAnimation::animationWithFolder("zolto_blink", SoundList {});
    // idle is the raw pointer that the finish and timer overrides compare against, and that
    // playCharacterRandomAnimation plays.
    idle = blink.get();
    addAnimation(blink);
}

void TestCharacter::processCharacterTouchWithPoint(QPointF point, const TouchSPtr& touch)
{
    // Each tap records both up flags of the touch and whether the point falls inside kZone, so
    // tests can check how the scene routed it.
    taps.push_back({ point, touch->isAutoTouchUp(), touch->isTouchUp(), kZone.contains(point) });
}

void TestCharacter::playCharacterRandomAnimation(bool due)
{
    // Every call is counted, but only due calls play the idle animation, so randomCalls minus
    // randomDue gives the calls that played nothing.
    ++randomCalls;
    if (due) {
        ++randomDue;
        playAnimation(idle);
    }
}

}
