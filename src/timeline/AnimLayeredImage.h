#pragma once

#include "timeline/AnimRecordingImage.h"

#include <QString>
#include <vector>

// One resolved frame of a stopped recording: the character's image plus the overlay events that
// hold at that frame, in ascending layer order (hide events included). A value type, built on the
// main thread by the timeline and read afterwards by the encoder's threads.

namespace zolto {

class AnimLayeredImage {
public:
    AnimLayeredImage() = default;
    explicit AnimLayeredImage(const QString& baseImagePath)
        : m_baseImagePath(baseImagePath)
    {
    }

    const QString& baseImagePath() const { return m_baseImagePath; }
    void setBaseImagePath(const QString& path) { m_baseImagePath = path; }

    const std::vector<AnimRecordingImage>& layeredImages() const { return m_layeredImages; }
    void addLayeredImage(const AnimRecordingImage& image) { m_layeredImages.push_back(image); }
    // Whether any overlay shows an image at this frame.
    bool hasLayers() const;

private:
    QString m_baseImagePath;
    std::vector<AnimRecordingImage> m_layeredImages;
};

}
