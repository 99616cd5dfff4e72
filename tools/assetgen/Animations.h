#pragma once

#include "Parrot.h"

#include <QString>
#include <functional>
#include <vector>

class QPainter;

namespace assetgen {

struct Stage;

// What a character frame shows besides the parrot: things drawn in screen points over it.
struct FrameExtras {
    double lensDrops = 0;    // 0 .. 1 water drops on the "camera glass"
    double dropsSlide = 0;   // 0 .. 1 how far the drops have run down
    double blenderWobble = 0;
};

struct CharacterAnimation {
    QString folder;
    int frames = 0;
    std::function<Pose(int)> pose;
    std::function<FrameExtras(int)> extras; // may be empty
};

// Every character animation folder of the parrot with its frame count.
const std::vector<CharacterAnimation>& characterAnimations();

// A place where the scene shows one frame right after another: the last frame of a played
// animation and what comes next, which is the idle picture (talk frame 0) unless another
// animation always follows. The two pictures must match, or the parrot jumps.
struct Seam {
    QString folder;
    int frame = 0;
    QString nextFolder;
    int nextFrame = 0;
};
std::vector<Seam> animationSeams();

void drawExtras(QPainter& p, const Stage& stage, const FrameExtras& extras);

}
