#pragma once

#include "animation/RandomRepeatedAnimation.h"

// A random repeated animation of a character in a paper bag: at frame 9 it tells its delegate the
// character will jump; doPaperBagRepeat rustles the bag (and repeats the section when asked late);
// in jump-back-up mode its next start begins at frame 9 with the jump-back sound. Main thread only.

namespace zolto {

class PaperBagAnimation : public RandomRepeatedAnimation {
public:
    static constexpr int kJumpFrame = 9;
    static constexpr int kRustleLeadFrames = 3;

    // Implemented by a delegate that follows the jump; found on the animation's delegate.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void moskWillJump() { }
    };

    using RandomRepeatedAnimation::RandomRepeatedAnimation;

    QString nextFramePath() override;
    void doPaperBagRepeat();
    void resetCurrentFrame() override;

    const QString& paperBagSound() const { return m_paperBagSound; }
    void setPaperBagSound(const QString& path) { m_paperBagSound = path; }
    const QString& paperBagSoundJumpBackUp() const { return m_paperBagSoundJumpBackUp; }
    void setPaperBagSoundJumpBackUp(const QString& path) { m_paperBagSoundJumpBackUp = path; }
    bool jumpBackUpMode() const { return m_jumpBackUpMode; }
    void setJumpBackUpMode(bool mode) { m_jumpBackUpMode = mode; }

private:
    void playPath(const QString& path);

    QString m_paperBagSound;
    QString m_paperBagSoundJumpBackUp;
    bool m_jumpBackUpMode = false;
};

}
