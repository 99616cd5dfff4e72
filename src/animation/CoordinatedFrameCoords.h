#pragma once

#include "animation/SubAnimFrameCoords.h"

// The coordinate tables of the bundle's sprite animations: the same reader and cache as the add-on
// tables, rooted at the device's animation folder in the bundle, with a cache of its own. Main
// thread only.

namespace zolto {

class CoordinatedFrameCoords : public SubAnimFrameCoords {
public:
    using SubAnimFrameCoords::SubAnimFrameCoords;

    static CoordinatedFrameCoords& sharedCoords();
    static void resetShared();

    // The rectangle of frame frameIndex of the animation folder, or null.
    const RectCoord* getCoordsForAnim(const QString& folder, int frameIndex)
    {
        return getCoordsForSubAnimKey(folder, frameIndex);
    }
};

}
