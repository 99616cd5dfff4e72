#pragma once

#include "scene/zolto/VessaAnimatedView.h"

// The kitchen item the parrot threw, breaking: the shared breaking pictures with the sound of the
// item's type (no sound for an unknown type) at frame 4, the last picture held 10 more frames, then
// it removes itself. Main thread only.

namespace zolto {

class BreakingStuffAnimatedView : public VessaAnimatedView {
    Q_OBJECT
public:
    static constexpr int kSoundFrame = 4;
    static constexpr int kHeldFrames = 10;

    BreakingStuffAnimatedView(int layerIndex, const QString& animName, Delegate* delegate, int breakType,
        QWidget* parent = nullptr);

    // The sound name of a break type, or a null text.
    static QString soundNameForBreakType(int breakType);

    void play() override { startSprite(); }
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation);
    void updateFrame(const RectCoord* rect) override { applyFrameRect(rect); }
    void animationDidFinish(SoundAnimation*) override { removeFromView(); }

    int breakType() const { return m_breakType; }

private:
    int m_breakType = 0;
};

}
