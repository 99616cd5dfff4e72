/*
 * Sets up and tears down the parrot scene for each test, and gives the tests their touch and clock
 * helpers. SetUp points the bundle at the build's resources, selects the file audio backend paced
 * in real time and the phone profile, resets the shared audio session, frame coordinates and
 * recording, and seeds the random generator with 1 so that picks and intervals repeat from run to
 * run. makeScene must run before any helper that reaches m_scene. Time moves only through
 * t.loop.advance, which advanceUntil calls in 0.1 s steps. The touch helpers wrap one TouchPoint
 * on the scene's character view.
 */
#include "ParrotFixture.h"

#include "animation/CoordinatedFrameCoords.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/core/Random.h"
#include "timeline/AnimRecording.h"

#include <QAbstractButton>

namespace zolto::test {

void ParrotTest::SetUp()
{
    platform::Bundle::setRoot(ZOLTO_BUNDLE_DIR);
    platform::AudioBackend::configure("file:pace=realtime");
    platform::AudioSession::resetShared();
    platform::Device::setProfile(platform::DeviceProfile::Phone);
    CoordinatedFrameCoords::resetShared();
    AnimRecording::releaseSharedRecording();
    platform::Random::seed(1);
}

void ParrotTest::TearDown()
{
    // The scene is destroyed before the shared state is reset, the reverse of the order in which
    // SetUp and makeScene build them.
    m_scene.reset();
    platform::AudioSession::resetShared();
    CoordinatedFrameCoords::resetShared();
    AnimRecording::releaseSharedRecording();
}

void ParrotTest::makeScene(const QString& nib)
{
    m_scene = std::make_unique<ChirraZoltoViewController>(nib);
    m_scene->viewDidLoad();
    m_scene->view()->show();
}

QPointF ParrotTest::centreOf(const QString& outlet) const
{
    QAbstractButton* b = m_scene->button(outlet);
    // Returns (-1, -1) when the layout has no button by that name.
    return b ? QRectF(b->geometry()).center() : QPointF(-1, -1);
}

void ParrotTest::touchDown(QPointF point, int id)
{
    m_scene->touchesBegan({ TouchPoint { id, point, m_scene->myAnimatedView() } });
}

void ParrotTest::touchUp(QPointF point, int id)
{
    m_scene->touchesEnded({ TouchPoint { id, point, m_scene->myAnimatedView() } });
}

void ParrotTest::touchMove(QPointF point, int id)
{
    m_scene->touchesMoved({ TouchPoint { id, point, m_scene->myAnimatedView() } });
}

void ParrotTest::touchCancel(QPointF point, int id)
{
    m_scene->touchesCancelled({ TouchPoint { id, point, m_scene->myAnimatedView() } });
}

void ParrotTest::tap(QPointF point, double held, int id)
{
    touchDown(point, id);
    t.loop.advance(held);
    touchUp(point, id);
}

bool ParrotTest::advanceUntil(const std::function<bool()>& predicate, double maxSeconds)
{
    // Checks the predicate before each 0.1 s step. The 1e-9 margin absorbs the error that builds
    // up from adding 0.1 repeatedly. With maxSeconds 2, the checks run at 0 to 2.0 s, then once
    // more after 2.1 s.
    for (double waited = 0; waited <= maxSeconds + 1e-9; waited += 0.1) {
        if (predicate())
            return true;
        t.loop.advance(0.1);
    }
    return predicate();
}

void ParrotTest::settle()
{
    // Waits at most 10 s, and returns even if something is still playing at that point.
    advanceUntil([&] { return !parrot().currAnimation() || parrot().currAnimation()->animationPaused(); }, 10);
}

void ParrotTest::playAt(SoundAnimation* animation, int frame)
{
    // Pausing the current animation first means it counts as ended, which BlockingWindows shows
    // lets any request start.
    if (SoundAnimation* current = parrot().currAnimation())
        current->setAnimationPaused(true);
    parrot().playAnimation(animation);
    ASSERT_EQ(parrot().currAnimation(), animation);
    // The frame is set after playAnimation, so it is the last thing applied before the test looks.
    animation->setCurrentFrame(frame);
}

std::vector<AnimRecordingImage> layerEvents(int layer)
{
    auto* events = AnimRecording::sharedRecording().getAnimationLayer(layer, false);
    // Returns a copy of the layer's events, or an empty list when the layer has none.
    return events ? *events : std::vector<AnimRecordingImage> {};
}

}
