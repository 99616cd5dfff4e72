#pragma once

#include "scene/TouchS.h"

#include <vector>

// Tracks the scene's touches: a record per finger from touch-down to lift, the tap check a moment
// after every touch-down, the move threshold that turns a touch into a stroke, and the hand-over of
// taps, strokes and ended holds to the character. Main thread only.

namespace zolto {

class ChirrixViewController;

class SceneTouchTracker {
public:
    explicit SceneTouchTracker(ChirrixViewController& scene);
    SceneTouchTracker(const SceneTouchTracker&) = delete;
    SceneTouchTracker& operator=(const SceneTouchTracker&) = delete;

    void touchesBegan(const std::vector<TouchPoint>& touches);
    void touchesMoved(const std::vector<TouchPoint>& touches);
    void touchesEnded(const std::vector<TouchPoint>& touches);
    void touchesCancelled(const std::vector<TouchPoint>& touches);
    // The delayed tap check: every touch that has not moved is a tap.
    void checkIfHitTouch();
    void doTouchesCleanup();
    TouchSPtr getTouchByUITouch(int touchId) const;
    // Forgets every touch (a pause).
    void clear() { m_touchesArray.clear(); }
    void reserve(std::size_t count) { m_touchesArray.reserve(count); }
    const std::vector<TouchSPtr>& touchesArray() const { return m_touchesArray; }

private:
    ChirrixViewController& m_scene;
    double m_lastTouchStartTime = 0;
    std::vector<TouchSPtr> m_touchesArray;
};

}
