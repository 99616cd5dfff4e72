#pragma once

#include "scene/zolto/ChirraZoltoViewController.h"
#include "timeline/AnimRecordingImage.h"
#include "support/ManualRunLoop.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

// The parrot's scene on the phone profile with the build's bundle (its frames, sprite tables,
// sounds and layout), the manual clock and run loop, and the file audio backend (silence in, the
// output paced in real time). Touches go in as the scene's touch calls, on the character view.

namespace zolto::test {

class ParrotTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the scene (after the user defaults a test wants are written).
    void makeScene(const QString& nib = ChirraZoltoViewController::kLayoutPhone);
    ChirraZoltoViewController& parrot() { return *m_scene; }

    // The middle of a zone or button of the layout.
    QPointF centreOf(const QString& outlet) const;
    void touchDown(QPointF point, int id = 1);
    void touchUp(QPointF point, int id = 1);
    void touchMove(QPointF point, int id = 1);
    void touchCancel(QPointF point, int id = 1);
    // Down and up after held seconds.
    void tap(QPointF point, double held = 0.05, int id = 1);
    // Advances in 0.1 s steps until the predicate holds or the time runs out.
    bool advanceUntil(const std::function<bool()>& predicate, double maxSeconds);
    // Lets whatever plays run out and the idle loop fall quiet: nothing is current or it is paused.
    void settle();
    // Plays an animation with nothing else running and puts it at a frame.
    void playAt(SoundAnimation* animation, int frame);
    bool running(const SoundAnimation* animation) { return parrot().currAnimation() == animation && !animation->animationPaused(); }

    TempHome home;
    ManualTime t;
    std::unique_ptr<ChirraZoltoViewController> m_scene;
};

// The shared recording's events on a layer (none when the layer never had one).
std::vector<AnimRecordingImage> layerEvents(int layer);

}
