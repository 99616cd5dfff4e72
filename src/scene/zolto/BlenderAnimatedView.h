#pragma once

#include "scene/zolto/VessaAnimatedView.h"

// The running blender: its pictures with the "blender" sound from the first frame, the last picture
// held 10 more frames. The sprite removes itself then, but its sound keeps looping inside the
// file's loop window until the owner stops it (the blender is switched off). Main thread only.

namespace zolto {

class BlenderAnimatedView : public VessaAnimatedView {
    Q_OBJECT
public:
    static inline const QString kSoundName = QStringLiteral("blender");
    static constexpr int kHeldFrames = 10;

    BlenderAnimatedView(int layerIndex, const QString& animName, Delegate* delegate, QWidget* parent = nullptr);

    void play() override { startSprite(); }
    void playAnimation(const std::shared_ptr<SoundAnimation>& animation);
    // A quarter of the level while set.
    void reduceLoudness(bool reduce);

    void updateFrame(const RectCoord* rect) override { applyFrameRect(rect); }
    void animationWillPlayFrame(SoundAnimation*) override { }
    void animationDidFinish(SoundAnimation*) override { removeFromView(); }
};

}
