#include "timeline/AnimRecordingImage.h"

#include <cmath>

namespace zolto {

namespace {
// Event times are differences of clock readings; a time meant to lie exactly on a frame boundary can
// come out a hair below it. The nudge keeps such an event on its own frame.
constexpr double kFrameBoundaryTolerance = 1e-6;
}

AnimRecordingImage::AnimRecordingImage(const QString& imagePath, double time, int layerIndex, QPointF position,
    float opacity)
    : m_imagePath(imagePath)
    , m_time(time)
    , m_layerIndex(layerIndex)
    , m_imagePosition(position)
    , m_imageOpacity(opacity)
{
}

AnimRecordingImage AnimRecordingImage::animationImage(const QString& path, double timestamp)
{
    return AnimRecordingImage(path, timestamp, 0, {}, 1.0f);
}

QString AnimRecordingImage::layerIndexKey() const
{
    return QString::number(m_layerIndex);
}

int AnimRecordingImage::frameForFPS(int fps) const
{
    return int(std::floor(m_time * fps + kFrameBoundaryTolerance));
}

}
