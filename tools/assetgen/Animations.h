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

void drawExtras(QPainter& p, const Stage& stage, const FrameExtras& extras);

}
