/*
 * Maps a kitchen item's break type to its sound name and builds the breaking sprite from the
 * shared folder with that sound at kSoundFrame. The type is kept on the sprite, and a new
 * animation takes over only after the held one is paused.
 */
#include "scene/zolto/BreakingStuffAnimatedView.h"

#include "animation/CoordinatedAnimation.h"

namespace zolto {

namespace {

// Indexed by break type, and that type is the tag each pick carries in kPicks, so the order here
// must match those tags.
const char* const kBreakSounds[] = {
    "spoon",        // 0
    "glass_breake", // 1 pot
    "break_plate",  // 2
    "apple",        // 3
    "bananaPeel",   // 4
    "cleaver",      // 5
    "pan",          // 6
    "raddish",      // 7
    "teapot",       // 8
    "tomato_splat01", // 9
};

}

QString BreakingStuffAnimatedView::soundNameForBreakType(int breakType)
{
    // Any type outside 0..9, for example -1 or 10, returns a null QString instead of indexing past
    // the table.
    if (breakType < 0 || breakType >= int(std::size(kBreakSounds)))
        return QString();
    return QString::fromLatin1(kBreakSounds[breakType]);
}

BreakingStuffAnimatedView::BreakingStuffAnimatedView(int layerIndex, const QString& animName, Delegate* delegate,
    int breakType, QWidget* parent)
    : VessaAnimatedView(layerIndex, parent)
    , m_breakType(breakType)
{
    setDelegate(delegate);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QString sound = soundNameForBreakType(breakType);
    // A null name becomes an empty sound list, so an unknown type still breaks, only silently.
    auto animation = CoordinatedAnimation::animationWithFolder(animName, sound.isNull() ? SoundList {} : SoundList { sound });
    // The held frames are added before the sound frame is set.
    animation->extendAnimationAtEndWithLastFrames(1, kHeldFrames);
    animation->setSoundFrameStart(kSoundFrame);
    adoptAnimation(animation);
}

void BreakingStuffAnimatedView::playAnimation(const std::shared_ptr<SoundAnimation>& animation)
{
    // The earlier animation is paused before it is replaced, so it stops stepping.
    if (m_currentAnimation)
        m_currentAnimation->setAnimationPaused(true);
    m_currentAnimation = animation;
    VessaAnimatedView::play();
}

}
