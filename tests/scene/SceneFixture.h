#pragma once

#include "scene/ChirrixViewController.h"
#include "support/TempBundle.h"
#include "support/TempHome.h"

#include <QString>
#include <QColor>
#include <vector>

// A small bundle built at test time: phone frames for the talk (16), listen (8) and blink (3)
// animations, and a phone layout with the outlets the scene reads. Installed as the bundle root for
// the life of the object; the device is the plain phone.

namespace zolto::test {

class FixtureBundle : public TempBundle {
public:
    FixtureBundle();

    static constexpr int kTalkFrames = 16;
    static constexpr int kListenFrames = 8;
    static constexpr int kBlinkFrames = 3;

private:
    void writeFrames(const QString& folder, int count, QColor colour);
};

// The character of the tests: talk, listen and an idle animation, a touch zone, and a log of the
// hooks the scene called.
class TestCharacter : public ChirrixViewController {
public:
    static inline const QRectF kZone { 100, 100, 120, 160 };

    explicit TestCharacter(const QString& nib = QStringLiteral("TestScene"));

    struct Tap {
        QPointF point;
        bool autoTouchUp;
        bool touchUp;
        bool inZone;
    };
    std::vector<Tap> taps;
    int pointOnlyTaps = 0;
    int moves = 0;
    int movedEnds = 0;
    int randomCalls = 0;
    int randomDue = 0;
    SoundAnimation* idle = nullptr;
    int characterControllerInits = 0;
    // The animations existed when the character's set-up ran (they must not yet).
    bool animationsBuiltAtInit = false;

    using ChirrixViewController::m_checkIfHitTouchDoesNotRemovesTouches;

protected:
    void initCharacterController() override
    {
        ++characterControllerInits;
        animationsBuiltAtInit = !animations().empty();
    }
    void loadCharacterAnimations() override;
    void processCharacterTouchWithPoint(QPointF point, const TouchSPtr& touch) override;
    void processCharacterTouchWithPoint(QPointF) override { ++pointOnlyTaps; }
    void touchesInCharacterMoved(const TouchPoint&, const TouchSPtr&, QPointF) override { ++moves; }
    void touchesInCharacterEndedAfterMoved(const TouchPoint&, const TouchSPtr&, QPointF) override { ++movedEnds; }
    void playCharacterRandomAnimation(bool due) override;
    bool shouldResetIdleAnimationTimer(SoundAnimation* animation) override { return animation == idle; }
    bool characterAnimationDidFinish(SoundAnimation* animation) override { return animation == idle; }
};

}
