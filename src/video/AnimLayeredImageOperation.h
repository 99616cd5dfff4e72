#pragma once

#include "timeline/AnimLayeredImage.h"

#include <QRunnable>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

// Composes one layered frame into a JPEG on a composition thread. A plain frame (no overlays) is
// made with a ready path and is never queued. The result path is written by the worker and read
// after the pool has finished (the pool's wait orders the two).

namespace zolto {

class AnimRecordingEncoder;

class AnimLayeredImageOperation final : public QRunnable {
public:
    // A plain frame: the path is known without composing.
    explicit AnimLayeredImageOperation(const QString& imagePath);
    AnimLayeredImageOperation(AnimRecordingEncoder* encoder, const AnimLayeredImage& image, QSize videoSize,
        int frameNumber, std::function<void()> onFinished);

    void run() override;
    void cancel() { m_cancelled.store(true); }

    bool isExecuting() const { return m_executing.load(); }
    bool isFinished() const { return m_done.load(); }
    const QString& imgPath() const { return m_imgPath; }
    void setImgPath(const QString& path) { m_imgPath = path; }
    const AnimLayeredImage& lImage() const { return m_lImage; }
    int frameNumber() const { return m_frameNumber; }

private:
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_executing { false };
    std::atomic<bool> m_cancelled { false };
    AnimLayeredImage m_lImage;
    QSize m_videoSize;
    int m_frameNumber = 0;
    QString m_imgPath;
    AnimRecordingEncoder* m_encoder = nullptr;
    std::function<void()> m_onFinished;
};

}
