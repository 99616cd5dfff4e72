#pragma once

#include "Stage.h"

#include <QImage>

class QPainter;

// The kitchen behind the parrot: wall, window, shelf, tiled backsplash, counter with cabinets, the
// sink and the blender. Drawn once per device folder and reused under every character frame.

namespace assetgen {

void drawKitchen(QPainter& p, const Stage& stage);
QImage renderKitchen(const Stage& stage);
void drawBlender(QPainter& p, const Stage& stage, double wobble);

}
