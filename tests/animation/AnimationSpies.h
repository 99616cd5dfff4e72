#pragma once

#include "animation/SoundAnimation.h"
#include "timeline/AnimRecording.h"

#include <QStringList>
#include <vector>

// What the animation tests watch: a delegate that writes down every callback, an animation that
// writes down every frame it shows, and helpers that turn frame paths back into indices.

namespace zolto::test {

class DelegateSpy : public SoundAnimationDelegate {
public:
    void animationPlaySound(const QString& path) override
    {
        sounds << path;
        log << "sound";
    }
    void animationWillPlayFrame(SoundAnimation* animation) override
    {
        willPlayFrames.push_back(animation->currentFrame());
        log << "willPlay";
    }
    void animationDidFinish(SoundAnimation*) override
    {
        ++finishes;
        log << "didFinish";
    }

    QStringList sounds;
    std::vector<int> willPlayFrames;
    int finishes = 0;
    QStringList log;
};

class ShowSpyAnimation : public SoundAnimation {
public:
    using SoundAnimation::SoundAnimation;
    QImage loadImageWithPath(const QString& path) override
    {
        shown << path;
        return SoundAnimation::loadImageWithPath(path);
    }
    void onAnimationFinished() override
    {
        if (log)
            *log << "finishedHook";
    }
    QStringList shown;
    QStringList* log = nullptr;
};

inline std::vector<int> indicesOf(const QStringList& paths, const QStringList& frames)
{
    std::vector<int> result;
    for (const QString& p : paths)
        result.push_back(int(frames.indexOf(p)));
    return result;
}

// The base-layer events of the shared recording.
inline std::vector<AnimRecordingImage> recordedEvents(int layer = 0)
{
    auto* events = AnimRecording::sharedRecording().getAnimationLayer(layer, false);
    return events ? *events : std::vector<AnimRecordingImage> {};
}

inline QStringList recordedPaths(int layer = 0)
{
    QStringList paths;
    for (const auto& e : recordedEvents(layer))
        paths << e.imagePath();
    return paths;
}

}
