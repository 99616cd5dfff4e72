#pragma once

#include "scene/zolto/VessaAnimatedView.h"

// The small effect at the parrot's feet after a foot poke: its pictures with one of four foot
// sounds at the first frame, the last picture held 8 more frames, then it removes itself. Main
// thread only.

namespace zolto {

class BulletAnimatedView : public VessaAnimatedView {
    Q_OBJECT
public:
    static inline const QStringList kSoundNames = { QStringLiteral("zoltoFoot"), QStringLiteral("zoltoFoot3"),
        QStringLiteral("zoltoFoot4"), QStringLiteral("zoltoFoot5") };
    static constexpr int kHeldFrames = 8;

    BulletAnimatedView(int layerIndex, const QString& animName, Delegate* delegate, QWidget* parent = nullptr);

    void play() override { startSprite(); }
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation);
    void updateFrame(const RectCoord* rect) override { applyFrameRect(rect); }
    void animationDidFinish(SoundAnimation*) override { removeFromView(); }
};

}
