#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace assetgen {

struct Stage;

// A sprite folder for one device: its PNG frames, the rectangle of each frame in points, and how
// many extra lines repeat the last rectangle for the frames the player holds at the end.
struct SpriteFolder {
    QString folder;
    std::vector<QRect> rects;   // points, one per picture
    std::vector<QImage> frames; // each exactly rect size times the stage's pixels per point
    int heldFrames = 0;
};

// "breaking_stuff" (held 10 more frames, the longest hold of its three users) and the tomato
// flight folders.
std::vector<QString> spriteFolderNames();
SpriteFolder renderSprite(const QString& folder, const Stage& stage);

}
