#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// One device folder of the bundle and where everything of the kitchen sits on it. Every drawing
// is done in points; the painter is scaled by pxPerPoint, so the phone and the retina phone share
// one composition and the tablet has its own (its 3:4 screen is not a stretch of the 2:3 phone).

namespace assetgen {

struct Stage {
    QString folder;       // "AnimationsZoltoLow/", "AnimationsZolto/", "AnimationsZoltoIpad/"
    QString name;         // short name for the contact sheet
    QSizeF points;        // screen in points
    double pxPerPoint = 1;
    bool tablet = false;

    double bar = 60;      // the reserved button bands at the top and bottom, points

    QPointF parrotFeet;   // the point between the parrot's feet on the counter
    double parrotScale = 1; // points per rig unit

    double wallBottom = 0;   // where the wall meets the counter's back edge
    double counterFront = 0; // the counter's front edge (top of the cabinet fronts)
    double splashTop = 0;    // top of the tiled backsplash

    QRectF blenderBase;   // motor base with its switch
    QRectF blenderJar;    // glass jar with the lid
    QRectF sinkBasin;     // the basin's opening, an ellipse in the counter top
    QRectF window;
    QRectF shelf;         // the shelf board; jars stand on it
    QRectF clock;         // tablet only: a wall clock (empty rect: none)

    QSize pixelSize() const { return QSize(qRound(points.width() * pxPerPoint), qRound(points.height() * pxPerPoint)); }
    // Converts a point in rig units (origin between the feet, y up is negative) to screen points.
    QPointF rig(QPointF p) const { return parrotFeet + p * parrotScale; }
    QRectF rigRect(QRectF r) const { return QRectF(rig(r.topLeft()), rig(r.bottomRight())); }
};

Stage phoneStage(double pxPerPoint, const QString& folder, const QString& name);
Stage tabletStage();

}
