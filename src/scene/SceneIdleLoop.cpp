/*
 * Runs the idle check through the scene's named, cancellable delayed call and keeps the idle
 * deadline as a start time plus an interval in whole seconds.
 */
#include "scene/SceneIdleLoop.h"

#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "scene/ChirrixViewController.h"
#include "scene/SceneListenLoop.h"

#include <algorithm>
#include <cstdint>

namespace zolto {

SceneIdleLoop::SceneIdleLoop(ChirrixViewController& scene)
    : m_scene(scene)
{
}

bool SceneIdleLoop::resetIdleAnimationTimer(bool keep)
{
    double now = platform::Clock::shared().now();
    // Strictly greater, so with interval 0 any moment after the start counts as run out.
    bool due = (now - m_idleAnimTime) > double(m_idleNextInterval);
    if (!keep) {
        m_idleAnimTime = now;
        // A variable part below 1 is raised to 1 so the modulo never divides by zero; added 3 and
        // variable 4 give an interval from 3 to 6 seconds.
        std::uint32_t variable = std::uint32_t(std::max(1, m_scene.m_randomAnimationDelayVariableTime));
        m_idleNextInterval = m_scene.m_randomAnimationDelayAddedTime + int(platform::Random::next() % variable);
    }
    return due;
}

void SceneIdleLoop::scheduleAppLoop()
{
    using Call = ChirrixViewController::Call;
    // Cancelling first leaves at most one pending loop call.
    m_scene.cancelPerform(Call::AppLoop);
    m_scene.performAfter(Call::AppLoop, m_randomAnimationDelay, [this] { appLoop(); });
}

void SceneIdleLoop::appLoop()
{
    if (m_scene.m_animationsPaused || m_scene.m_listenLoop->playerRunning())
        return;
    SoundAnimation* current = m_scene.m_currAnimation;
    if (!current || current->animationPaused())
        playRandomAnimation();
}

void SceneIdleLoop::playRandomAnimation()
{
    // keep is true, so asking does not restart the interval.
    m_scene.playCharacterRandomAnimation(resetIdleAnimationTimer(true));
}

}
