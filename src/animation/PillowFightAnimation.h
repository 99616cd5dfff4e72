#pragma once

#include "animation/RepeatedAnimation.h"

// A repeated animation whose every start, after the first frame, goes to the repeat start; at
// frame 5 it asks its delegate for feathers. Main thread only.

namespace zolto {

class PillowFightAnimation : public RepeatedAnimation {
public:
    static constexpr int kFeathersFrame = 5;

    // Implemented by a delegate that shows the feathers; found on the animation's delegate.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void pillowFightNeedsFeathers() { }
    };

    using RepeatedAnimation::RepeatedAnimation;

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
};

}
