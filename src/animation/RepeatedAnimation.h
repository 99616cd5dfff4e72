#pragma once

#include "animation/SoundAnimation.h"

// An animation that goes back to repeatStartFrame when it is started again while it runs (past the
// repeat start, or at it with repeatStartFrameMode), when asked to repeat once more (repeatAgain),
// or, with repeatAgainAfterEndFrame, once it passes repeatEndFrame. Besides its own sound at
// repeatSoundStartFrame it may play one sound before and one after the repeat. Main thread only.

namespace zolto {

class RepeatedAnimation : public SoundAnimation {
public:
    RepeatedAnimation(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<RepeatedAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    bool isPastRepeatEndingFrame() const { return currentFrame() >= m_repeatEndFrame; }
    // Another animation came in between: the next start begins afresh.
    void checkIfBetweenOtherAnimation(const SoundAnimation* animation);

    bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }
    bool repeatStartFrameMode() const { return m_repeatStartFrameMode; }
    void setRepeatStartFrameMode(bool mode) { m_repeatStartFrameMode = mode; }
    int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int frame) { m_repeatStartFrame = frame; }
    int repeatSoundStartFrame() const { return m_repeatSoundStartFrame; }
    void setRepeatSoundStartFrame(int frame) { m_repeatSoundStartFrame = frame; }
    bool repeatAgain() const { return m_repeatAgain; }
    void setRepeatAgain(bool again) { m_repeatAgain = again; }
    bool repeatAgainAfterEndFrame() const { return m_repeatAgainAfterEndFrame; }
    void setRepeatAgainAfterEndFrame(bool again) { m_repeatAgainAfterEndFrame = again; }
    int repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int frame) { m_repeatEndFrame = frame; }
    int beforeRepeatSoundStart() const { return m_beforeRepeatSoundStart; }
    void setBeforeRepeatSoundStart(int frame) { m_beforeRepeatSoundStart = frame; }
    int afterRepeatSoundStart() const { return m_afterRepeatSoundStart; }
    void setAfterRepeatSoundStart(int frame) { m_afterRepeatSoundStart = frame; }
    const QString& beforeRepeatSoundPath() const { return m_beforeRepeatSoundPath; }
    void setBeforeRepeatSoundPath(const QString& path) { m_beforeRepeatSoundPath = path; }
    const QString& afterRepeatSoundPath() const { return m_afterRepeatSoundPath; }
    void setAfterRepeatSoundPath(const QString& path) { m_afterRepeatSoundPath = path; }

protected:
    bool m_isRepeatedAnimation = false;

private:
    void playPath(const QString& path);

    bool m_repeatStartFrameMode = false;
    int m_repeatStartFrame = 0;
    int m_repeatSoundStartFrame = -1;
    bool m_repeatAgain = false;
    bool m_repeatAgainAfterEndFrame = false;
    int m_repeatEndFrame = 0;
    int m_beforeRepeatSoundStart = -1;
    int m_afterRepeatSoundStart = -1;
    QString m_beforeRepeatSoundPath;
    QString m_afterRepeatSoundPath;
};

}
