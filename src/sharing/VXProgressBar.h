#pragma once

#include <QImage>
#include <QWidget>

// The sharing screens' progress bar, made of pictures: a frame picture over a fill. The fill is a
// window of the mask's shape cut out of a picture whose left half is full and right half empty;
// the window slides left as the progress grows. Main thread.

namespace platform {
class ImageView;
}

namespace zolto {

class VXProgressBar : public QWidget {
public:
    static inline const QString kFrame = QStringLiteral("pb-layer1.png");
    static inline const QString kFrameIpad = QStringLiteral("pb-layer1Ipad.png");
    static inline const QString kFill = QStringLiteral("pb-layer2.png");
    static inline const QString kFillIpad = QStringLiteral("pb-layer2Ipad.png");
    static inline const QString kMask = QStringLiteral("pb-mask.png");
    static inline const QString kMaskIpad = QStringLiteral("pb-maskIpad.png");

    explicit VXProgressBar(const QRect& frame, QWidget* parent = nullptr);

    // Ignored unless 0 <= progress <= 1.
    void setProgress(float progress);
    float progress() const { return m_progress; }

    // The image with mask's dark pixels kept and its light (or transparent) pixels cleared, the mask
    // stretched to the image's size.
    static QImage maskImage(const QImage& image, const QImage& mask);

    platform::ImageView* layerBackground() const { return m_layerBackground; }
    platform::ImageView* layerProgress() const { return m_layerProgress; }
    bool isIpad() const { return m_isIpad; }
    // Where the window over the fill started at the last progress, in points.
    int windowX() const { return m_windowX; }

private:
    platform::ImageView* m_layerBackground = nullptr;
    platform::ImageView* m_layerProgress = nullptr;
    bool m_isIpad = false;
    float m_progress = -1;
    int m_windowX = -1;
};

}
