#pragma once

#include "scene/zolto/VessaAnimatedView.h"

// A thrown tomato flying along its flight folder. A missing tomato flies its whole path and
// splashes (one of four splat sounds) at its frame 3; a hitting tomato stops after its second frame
// and tells its delegate tomatoWillHit. It removes itself when its flight ends. Main thread only.

namespace zolto {

class TomatoAnimatedView : public VessaAnimatedView {
    Q_OBJECT
public:
    static constexpr int kHitStopFrame = 2;
    static constexpr int kSplashFrame = 3;
    static inline const QStringList kSplashSounds = { QStringLiteral("tomato_splat01"), QStringLiteral("tomato_splat02"),
        QStringLiteral("tomato_splat03"), QStringLiteral("tomato_splat04") };

    TomatoAnimatedView(int layerIndex, const QString& animName, Delegate* delegate, QWidget* parent = nullptr);
    ~TomatoAnimatedView() override;

    void play() override;
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation);
    void playSplashSound();

    void updateFrame(const RectCoord* rect) override { applyFrameRect(rect); }
    void animationWillPlayFrame(SoundAnimation* animation) override;
    void animationDidFinish(SoundAnimation* animation) override;

    bool isTomatoHit() const { return m_isTomatoHit; }
    void setIsTomatoHit(bool hit) { m_isTomatoHit = hit; }

private:
    std::shared_ptr<SoundAnimation> m_animTomato; // never assigned
    bool m_isTomatoHit = false;
};

}
