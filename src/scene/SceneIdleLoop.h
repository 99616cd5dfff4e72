#pragma once

// The scene's idle loop: a little after each animation ends it asks the character for a random
// animation, telling it whether the idle interval (a fixed part and a random part, in whole
// seconds) has run out. Main thread only; its delayed call is the scene's, so a pause stops it.

namespace zolto {

class ChirrixViewController;

class SceneIdleLoop {
public:
    explicit SceneIdleLoop(ChirrixViewController& scene);
    SceneIdleLoop(const SceneIdleLoop&) = delete;
    SceneIdleLoop& operator=(const SceneIdleLoop&) = delete;

    // Whether the idle interval ran out; unless keep, it also starts a new one from now.
    bool resetIdleAnimationTimer(bool keep);
    void scheduleAppLoop();
    void appLoop();
    void playRandomAnimation();

    int idleNextInterval() const { return m_idleNextInterval; }
    double idleAnimTime() const { return m_idleAnimTime; }
    void setRandomAnimationDelay(float seconds) { m_randomAnimationDelay = seconds; }

private:
    ChirrixViewController& m_scene;
    float m_randomAnimationDelay = 1.0f;
    double m_idleAnimTime = 0;
    int m_idleNextInterval = 0;
};

}
