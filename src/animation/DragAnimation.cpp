#include "animation/DragAnimation.h"

#include <algorithm>

namespace zolto {

void DragAnimation::setMaxAllowedFrameIndex(int index)
{
    m_maxAllowedFrameIndex = std::min(index, frameCount() - 1);
}

QString DragAnimation::nextFramePath()
{
    if (m_maxAllowedFrameIndex < 0)
        return QString();
    const int last = frameCount() - 1;
    // An empty frame list has no frame to hold: the run ends.
    if (last < 0)
        return QString();
    int frame = std::min(currentFrame(), m_maxAllowedFrameIndex);
    frame = std::min(frame, last);
    setCurrentFrame(frame);
    const QString path = baseFramePath();
    // One back, so that the frame loop's step forward lands on the same frame again.
    if (frame >= last)
        setCurrentFrame(last - 1);
    return path;
}

}
