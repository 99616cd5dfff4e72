/*
 * Sprite animation over a folder's png frames. Each step first reports the current frame's
 * rectangle to the delegate, then lets the base class hand out the frame path.
 */
#include "animation/CoordinatedAnimation.h"

#include "animation/CoordinatedFrameCoords.h"

namespace zolto {

CoordinatedAnimation::CoordinatedAnimation(const QString& folder, const SoundList& sounds)
    : SoundAnimation(folder, sounds, true)
{
}

std::shared_ptr<CoordinatedAnimation> CoordinatedAnimation::animationWithFolder(const QString& folder,
    const SoundList& sounds)
{
    return std::make_shared<CoordinatedAnimation>(folder, sounds);
}

QStringList CoordinatedAnimation::getImagesFromFolder(const QString& folder, const QString& appId)
{
    return SoundAnimation::getImagesFromFolder(folder, kImageType, appId);
}

QString CoordinatedAnimation::nextFramePath()
{
    // Read before the base call, at the frame index as it stands; a frame with no table entry
    // reaches the delegate as null.
    const RectCoord* rect = CoordinatedFrameCoords::sharedCoords().getCoordsForAnim(imagesFolderName(), currentFrame());
    if (delegate())
        delegate()->updateFrame(rect);
    return SoundAnimation::nextFramePath();
}

}
