#pragma once

#include "animation/SoundAnimation.h"

// A sprite animation: the ".png" frames of its folder, and before each frame (shown or passed over
// by a late frame clock) the delegate is told the frame's rectangle from the folder's coordinate
// table (null when the table has none for it). The sprite views move and size themselves by it.
// Main thread only.

namespace zolto {

class CoordinatedAnimation : public SoundAnimation {
public:
    static inline const QString kImageType = QStringLiteral("png");

    CoordinatedAnimation(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<CoordinatedAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    static QStringList getImagesFromFolder(const QString& folder, const QString& appId = {});

    QString nextFramePath() override;
};

}
