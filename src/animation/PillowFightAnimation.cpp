/*
 * Makes a start that sits before the repeat start jump to it on the next frame hook, and at frame
 * 5 asks a delegate with the feathers interface for feathers.
 */
#include "animation/PillowFightAnimation.h"

namespace zolto {

void PillowFightAnimation::play(platform::ImageView* view)
{
    RepeatedAnimation::play(view);
    if (currentFrame() < repeatStartFrame())
        m_isRepeatedAnimation = true;
}

QString PillowFightAnimation::nextFramePath()
{
    const QString path = RepeatedAnimation::nextFramePath();
    if (currentFrame() == kFeathersFrame)
        if (auto* feathers = dynamic_cast<Delegate*>(delegate()))
            feathers->pillowFightNeedsFeathers();
    return path;
}

}
