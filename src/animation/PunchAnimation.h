#pragma once

#include "animation/SoundAnimation.h"

#include <limits>

// A hit that counts: quick hits (less than 1.5 s apart) add up, and from the third one on the
// character falls (frames 1 to the last, with a fall sound at frame 15 and a stars sound at frame
// 20); a lighter hit goes out to frame 7 and back to frame 0. A hit after a pause counts on modulo
// 4. The frame hook drives the frame number itself. Main thread only.

namespace zolto {

class PunchAnimation : public SoundAnimation {
public:
    static inline const QString kFallSound = QStringLiteral("fall");
    static inline const QString kStarsSound = QStringLiteral("p_stars2s");
    static constexpr double kQuickPunchInterval = 1.5;
    static constexpr int kFallPunchCount = 3;
    static constexpr int kLightHitTurnFrame = 7;
    static constexpr int kFallSoundFrame = 15;
    static constexpr int kStarsSoundFrame = 20;
    static constexpr int kMaxPunchCount = 100;

    PunchAnimation(const QString& folder, const SoundList& sounds);
    static std::shared_ptr<PunchAnimation> animationWithFolder(const QString& folder, const SoundList& sounds);

    void play(platform::ImageView* view) override;
    QString nextFramePath() override;
    void playSound() override;
    // Adds n hits (n <= 0 calms the count down to at most 1); the count stays within 0..100.
    void addToPunchCount(int n);

    int punchCount() const { return m_punchCount; }
    bool reverseAnimation() const { return m_reverseAnimation; }
    bool didFall() const { return m_didFall; }

private:
    QString fallFramePath();
    QString lightHitFramePath();
    void playNamedSound(const QString& name);

    int m_punchCount = 0;
    bool m_reverseAnimation = false;
    // No hit yet: long ago, so the first one never counts as quick.
    double m_lastPunchTime = -std::numeric_limits<double>::infinity();
    bool m_didFall = false;
};

}
