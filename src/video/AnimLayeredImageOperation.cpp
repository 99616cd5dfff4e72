/*
 * Runs one frame's composition as a pool task: the plain-frame constructor starts finished with
 * its path; the other makes the JPEG in run(), then calls its callback.
 */
#include "video/AnimLayeredImageOperation.h"
#include "video/AnimRecordingEncoder.h"

namespace zolto {

AnimLayeredImageOperation::AnimLayeredImageOperation(const QString& imagePath)
    : m_imgPath(imagePath)
{
    // The owner keeps the operation and reads its path after the pool finishes, so the pool must
    // not delete it.
    setAutoDelete(false);
    m_done.store(true);
}

AnimLayeredImageOperation::AnimLayeredImageOperation(AnimRecordingEncoder* encoder, const AnimLayeredImage& image,
    QSize videoSize, int frameNumber, std::function<void()> onFinished)
    : m_lImage(image)
    , m_videoSize(videoSize)
    , m_frameNumber(frameNumber)
    , m_encoder(encoder)
    , m_onFinished(std::move(onFinished))
{
    setAutoDelete(false);
}

void AnimLayeredImageOperation::run()
{
    if (m_cancelled.load() || !m_encoder || m_encoder->isCancelled()) {
        m_done.store(true);
        return;
    }
    m_executing.store(true);
    m_imgPath = m_encoder->getJpgDataForLayeredImage(m_lImage, m_videoSize, m_frameNumber, nullptr);
    m_executing.store(false);
    m_done.store(true);
    if (m_onFinished)
        m_onFinished();
}

}
