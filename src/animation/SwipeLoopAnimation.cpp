/*
 * Loops a frame range once per request and plays swipe sounds from two shuffle bags. The
 * constructor splits the sound list in half. Each jump back from loopEndFrame to loopStartFrame
 * raises m_swipeCount, which decides both whether a sound plays and which half it comes from.
 */
#include "animation/SwipeLoopAnimation.h"

namespace zolto {

namespace {
constexpr int kFirstHalfLoops = 4;

SoundList slice(const SoundList& list, std::size_t from, std::size_t to)
{
    return SoundList(list.begin() + std::ptrdiff_t(from), list.begin() + std::ptrdiff_t(to));
}
}

SwipeLoopAnimation::SwipeLoopAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds)
    , m_firstHalfSounds(slice(soundIDs(), 0, soundIDs().size() / 2))
    , m_secondHalfSounds(slice(soundIDs(), soundIDs().size() / 2, soundIDs().size()))
{
    setSoundFrameStart(-1);
}

std::shared_ptr<SwipeLoopAnimation> SwipeLoopAnimation::animationWithFolder(const QString& folder, const SoundEntry& sound)
{
    return std::make_shared<SwipeLoopAnimation>(folder, sound ? SoundList { sound } : SoundList {});
}

std::shared_ptr<SwipeLoopAnimation> SwipeLoopAnimation::animationWithFolder(const QString& folder, const SoundList& sounds)
{
    return std::make_shared<SwipeLoopAnimation>(folder, sounds);
}

void SwipeLoopAnimation::play(platform::ImageView* view)
{
    // Each new play starts counting swipes from zero, so the first-half sounds are used again.
    m_swipeCount = 0;
    SoundAnimation::play(view);
}

bool SwipeLoopAnimation::jumpBackIfRequested()
{
    if (!m_shouldLoop || currentFrame() < m_loopEndFrame)
        return false;
    // The request is cleared as it is honoured, so one setShouldLoop(true) gives exactly one jump.
    m_shouldLoop = false;
    setCurrentFrame(m_loopStartFrame);
    m_swipeCount += 1;
    return true;
}

QString SwipeLoopAnimation::nextFramePath()
{
    jumpBackIfRequested();
    // Sounds play only on even counts (0, 2, 4 and so on), and only when the current frame is the
    // repeat-sound frame.
    if (m_swipeCount % 2 == 0 && currentFrame() == m_repeatSoundStartFrame)
        playSound();
    return baseFramePath();
}

void SwipeLoopAnimation::playSound()
{
    if (soundFilenames().empty())
        return;
    // Counts 0 through 3 draw from the first half; from count 4 on, the second half is used.
    auto& bag = m_swipeCount < kFirstHalfLoops ? m_firstHalfSounds : m_secondHalfSounds;
    if (auto entry = bag.nextObject())
        audioQueuePlayFile(*entry);
}

void SwipeLoopAnimation::checkIfBetweenOtherAnimation(const SoundAnimation* animation)
{
    if (animation != this)
        m_shouldLoop = false;
}

}
