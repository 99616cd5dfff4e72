/*
 * Answers whether a resolved frame holds any overlay that is not a hide event.
 */
#include "timeline/AnimLayeredImage.h"

namespace zolto {

bool AnimLayeredImage::hasLayers() const
{
    for (const AnimRecordingImage& image : m_layeredImages) {
        if (!image.isNullImage())
            return true;
    }
    return false;
}

}
