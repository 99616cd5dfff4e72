#pragma once

#include <QPointF>
#include <QString>

// One event of the recording timeline: the image a layer shows from a moment of recording time on,
// or a hide marker (a null path). A small value type; copies share the path text.

namespace zolto {

class AnimRecordingImage {
public:
    AnimRecordingImage() = default;
    AnimRecordingImage(const QString& imagePath, double time, int layerIndex = 0, QPointF position = {},
        float opacity = 1.0f);

    // An event at the given time with opacity 1.0 on layer 0.
    static AnimRecordingImage animationImage(const QString& path, double timestamp);

    const QString& imagePath() const { return m_imagePath; }
    void setImagePath(const QString& path) { m_imagePath = path; }
    double time() const { return m_time; }
    void setTime(double time) { m_time = time; }
    int layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int index) { m_layerIndex = index; }
    QPointF imagePosition() const { return m_imagePosition; }
    void setImagePosition(QPointF position) { m_imagePosition = position; }
    float imageOpacity() const { return m_imageOpacity; }
    void setImageOpacity(float opacity) { m_imageOpacity = opacity; }

    // The layer index as "%d" text.
    QString layerIndexKey() const;
    // A hide event: the layer shows nothing from this time on.
    bool isNullImage() const { return m_imagePath.isNull(); }
    // The frame this event first belongs to: time x fps, rounded down.
    int frameForFPS(int fps) const;

private:
    QString m_imagePath;
    double m_time = 0;
    int m_layerIndex = 0;
    QPointF m_imagePosition;
    float m_imageOpacity = 1.0f;
};

}
