#include "animation/SubAnimationFrame.h"

#include "animation/SubAnimFrameCoords.h"
#include "platform/core/Paths.h"

#include <QDir>

namespace zolto {

SubAnimationFrame::SubAnimationFrame(const QString& relativeImagePath, const QRectF& frame)
    : m_subAnimImgPath(relativeImagePath)
    , m_frame(frame)
{
}

QString SubAnimationFrame::subAnimImgPath() const
{
    // Read from the paths each time: cheap, and right when the Documents folder changes (tests).
    return QDir(platform::Paths::documentsPath(SubAnimFrameCoords::kAddonsFolder)).filePath(m_subAnimImgPath);
}

}
