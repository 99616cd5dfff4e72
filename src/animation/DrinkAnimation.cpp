/*
 * Drink built with one optional sound (a null entry gives an empty list). At the pour frame it
 * also queues the named pour sound from the bundle.
 */
#include "animation/DrinkAnimation.h"

namespace zolto {

std::shared_ptr<DrinkAnimation> DrinkAnimation::animationWithFolder(const QString& folder, const SoundEntry& sound)
{
    return std::make_shared<DrinkAnimation>(folder, sound ? SoundList { sound } : SoundList {});
}

QString DrinkAnimation::nextFramePath()
{
    const QString path = baseFramePath();
    if (currentFrame() == kPourFrame) {
        // A sound missing from the bundle plays nothing.
        const QString pour = getSoundPath(kPourSound);
        if (!pour.isNull())
            audioQueuePlayFile(pour);
    }
    return path;
}

}
