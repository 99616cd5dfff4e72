/*
 * Plays per-frame sounds alongside an animation: setSoundsForFrame turns sound names into paths
 * and stores them per frame, either as a plain list or as a shuffle bag. nextFramePath calls
 * playSound on every frame, and playSound calls playSoundForFrame for the current frame. Frames
 * with nothing stored are silent.
 */
#include "animation/SoundsAnimation.h"

#include "platform/core/Random.h"

namespace zolto {

SoundsAnimation::SoundsAnimation(const QString& folder)
    : SoundAnimation(folder, SoundList { std::nullopt })
{
    setSoundFrameStart(-1);
}

void SoundsAnimation::setSoundsForFrame(int frame, const SoundList& soundNames, bool usePermutations)
{
    SoundList paths = getSoundPathsFromNames(soundNames);
    // When no name resolves to a path, the frame's entry is erased rather than kept empty, so
    // hasSoundsForFrame answers false for it.
    if (paths.empty()) {
        m_soundsByFrame.erase(frame);
        return;
    }
    FrameSounds sounds;
    if (usePermutations)
        sounds.bag = std::make_unique<PermutationGenerator<SoundEntry>>(std::move(paths));
    else
        sounds.paths = std::move(paths);
    m_soundsByFrame[frame] = std::move(sounds);
}

void SoundsAnimation::playSoundForFrame(int frame)
{
    auto it = m_soundsByFrame.find(frame);
    if (it == m_soundsByFrame.end())
        return;
    FrameSounds& sounds = it->second;
    SoundEntry entry;
    // The bag's nextObject result is flattened: an empty result becomes an empty entry, which is
    // then not played.
    if (sounds.bag)
        entry = sounds.bag->nextObject().value_or(std::nullopt);
    else if (!sounds.paths.empty())
        entry = sounds.paths[platform::Random::next() % std::uint32_t(sounds.paths.size())];
    if (entry)
        audioQueuePlayFile(entry);
}

void SoundsAnimation::playSound()
{
    playSoundForFrame(currentFrame());
}

QString SoundsAnimation::nextFramePath()
{
    // The path is fetched before playSound, so the sound chosen is the one for currentFrame()
    // after baseFramePath().
    const QString path = baseFramePath();
    playSound();
    return path;
}

}
