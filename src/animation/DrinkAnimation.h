#pragma once

#include "animation/SoundAnimation.h"

// A drink: plays straight through like any animation and pours ("pour_milk") at frame 17.
// Main thread only.

namespace zolto {

class DrinkAnimation : public SoundAnimation {
public:
    static inline const QString kPourSound = QStringLiteral("pour_milk");
    static constexpr int kPourFrame = 17;

    using SoundAnimation::SoundAnimation;
    static std::shared_ptr<DrinkAnimation> animationWithFolder(const QString& folder, const SoundEntry& sound);

    QString nextFramePath() override;
};

}
