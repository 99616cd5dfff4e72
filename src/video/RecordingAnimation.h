#pragma once

#include "animation/SoundAnimation.h"

#include <QPointer>
#include <QString>
#include <map>

namespace platform {
class ImageView;
}

// Replays a stopped recording in the app without encoding it: the resolved frames play as an
// ordinary animation in the character's image view, and each frame's overlays show in image views
// of their own laid over it (one per layer, stacked in ascending layer order). The sound comes from
// the output player reading the recording's track. Main thread only.

namespace zolto {

class AnimRecording;

class RecordingAnimation : public SoundAnimation {
public:
    static inline const QString kImagesFolderName = QStringLiteral("Chix_Recording");

    // The recording is not owned: it is the shared recording, which outlives the character's
    // animations.
    explicit RecordingAnimation(AnimRecording* recording);
    ~RecordingAnimation() override;

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    void onAnimationFinished() override;

    // Hides and removes every overlay view; the scene also calls it when it stops a replay early.
    void hideAllLayerViews();
    // The overlay view of a layer, created hidden over the base view when missing.
    platform::ImageView* getImageViewForLayerImage(const QString& layerKey);
    // hideAllLayerViews(), then removes every child view of the base view.
    void subLayersCleanup();

    AnimRecording* animRecording() const { return m_animRecording; }
    void setAnimRecording(AnimRecording* recording) { m_animRecording = recording; }
    int totalFramesPlayed() const { return m_totalFramesPlayed; }
    // The overlay views by layer key ("%d"), for the scene and tests.
    const std::map<QString, QPointer<platform::ImageView>>& layerViews() const { return m_layerViews; }

private:
    AnimRecording* m_animRecording = nullptr;
    int m_totalFramesPlayed = 0;
    std::map<QString, QPointer<platform::ImageView>> m_layerViews;
    QPointer<platform::ImageView> m_baseImgView;
};

}
