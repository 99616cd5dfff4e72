/*
 * Sets out the two kitchen compositions in points. phoneStage keeps one fixed 320 x 480 layout,
 * and callers vary only its pixel density, folder and name. tabletStage places everything again on
 * 768 x 1024 at rig scale 1.92. Moving a rectangle here moves that object in every picture drawn
 * for that stage.
 */
#include "Stage.h"

namespace assetgen {

Stage phoneStage(double pxPerPoint, const QString& folder, const QString& name)
{
    Stage s;
    s.folder = folder;
    s.name = name;
    // No clock is set for the phone, so it keeps an empty QRectF, which Stage.h reads as no clock.
    s.points = QSizeF(320, 480);
    s.pxPerPoint = pxPerPoint;
    s.bar = 60;
    s.wallBottom = 300;
    s.counterFront = 334;
    s.splashTop = 226;
    s.parrotFeet = QPointF(156, 324);
    s.parrotScale = 0.92;
    s.blenderBase = QRectF(14, 262, 62, 56);
    s.blenderJar = QRectF(19, 166, 52, 98);
    s.sinkBasin = QRectF(212, 306, 98, 22);
    s.window = QRectF(206, 72, 100, 122);
    s.shelf = QRectF(0, 138, 104, 8);
    return s;
}

Stage tabletStage()
{
    Stage s;
    s.folder = "AnimationsZoltoIpad/";
    s.name = "tablet";
    s.points = QSizeF(768, 1024);
    s.pxPerPoint = 1;
    s.tablet = true;
    s.bar = 120;
    s.wallBottom = 640;
    s.counterFront = 712;
    s.splashTop = 486;
    s.parrotFeet = QPointF(384, 694);
    s.parrotScale = 1.92;
    s.blenderBase = QRectF(64, 556, 128, 116);
    s.blenderJar = QRectF(74, 356, 108, 204);
    s.sinkBasin = QRectF(520, 654, 206, 42);
    s.window = QRectF(500, 150, 226, 270);
    s.shelf = QRectF(24, 318, 250, 14);
    s.clock = QRectF(104, 150, 84, 84);
    return s;
}

}
