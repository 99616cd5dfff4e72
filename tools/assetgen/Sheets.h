#pragma once

#include <QImage>
#include <QString>

// Pictures for a person checking the parrot's feel, written next to the contact sheets from the
// frames already in the bundle: the talk levels side by side, and every animation's last frame
// beside the frame that follows it.

namespace assetgen {

struct Stage;

// "talk-levels-<device folder>.png": the head of the 16 talk frames in a row, at the device's
// own pixel size, each with its level and how much it differs from the level before.
bool writeTalkLevelStrip(const Stage& stage, const QString& root);
// "seam-sheet-<device folder>.png": per seam, the last frame, the frame shown next and their
// difference (amplified), with the mean difference in grey levels.
bool writeSeamSheet(const Stage& stage, const QString& root);

// Mean absolute difference of two pictures of one size, in grey levels (0..255) per channel.
double meanDifference(const QImage& a, const QImage& b);

}
