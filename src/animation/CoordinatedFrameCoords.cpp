/*
 * Process-wide coordinate tables for the sprite animations, built on first use and rooted at the
 * bundle's animation folder; resetShared drops them, so the next sharedCoords call builds a fresh
 * set.
 */
#include "animation/CoordinatedFrameCoords.h"

#include "animation/SoundAnimation.h"
#include "platform/core/Bundle.h"

namespace zolto {

namespace {

std::unique_ptr<CoordinatedFrameCoords>& sharedSlot()
{
    static std::unique_ptr<CoordinatedFrameCoords> instance;
    return instance;
}

}

CoordinatedFrameCoords& CoordinatedFrameCoords::sharedCoords()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<CoordinatedFrameCoords>(platform::Bundle::path(SoundAnimation::getAnimationsFolder()));
    return *slot;
}

void CoordinatedFrameCoords::resetShared()
{
    sharedSlot().reset();
}

}
