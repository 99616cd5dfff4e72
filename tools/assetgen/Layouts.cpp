/*
 * Builds the JSON layout for one scene from a Stage. Fixed interface outlets come first, then the
 * action buttons from actionButtons() placed in a bottom band, then hidden touch zones. Those
 * zones are mapped from rig coordinates through s.rigRect or taken from the Stage's blender and
 * sink rectangles. frame rounds a rectangle to whole points, outlet wraps one entry, and
 * layoutJson appends them in order before serializing indented JSON. Tablet stages get the "-120"
 * image suffix and their own hardcoded rectangles.
 */
#include "Layouts.h"

#include "Icons.h"
#include "Parrot.h"
#include "Stage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace assetgen {

namespace {

// Each of x, y, width and height is rounded on its own, so x 10.5 with width 20.4 becomes x 11,
// width 20. The right edge can therefore land one point off from where rounding the edges would
// put it.
QJsonObject frame(QRectF r)
{
    QRect i(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())), int(std::lround(r.height())));
    return QJsonObject{{"x", i.x()}, {"y", i.y()}, {"width", i.width()}, {"height", i.height()}};
}

// Tag is always 0. The "images" object is added only for a non-empty file name, so outlets without
// art carry no images key.
QJsonObject outlet(const QString& name, const QString& cls, QRectF r, bool hidden, const QString& image = {})
{
    QJsonObject o{{"name", name}, {"class", cls}, {"frame", frame(r)}, {"hidden", hidden}, {"tag", 0}};
    if (!image.isEmpty())
        o["images"] = QJsonObject{{"normal", image}};
    return o;
}

} // namespace

QByteArray layoutJson(const Stage& s, const char* name)
{
    const double W = s.points.width(), H = s.points.height(), bar = s.bar;
    const QString suffix = s.tablet ? "-120" : "";
    QJsonArray outlets;
    outlets.append(outlet("view", "view", QRectF(0, 0, W, H), false));
    outlets.append(outlet("backgroundImage", "imageView", QRectF(0, 0, W, H), false));
    outlets.append(outlet("lblStatus", "label", s.tablet ? QRectF(284, 960, 200, 30) : QRectF(110, 440, 100, 20), true));
    outlets.append(outlet("recordVideoButton", "button", QRectF(0, 0, bar, bar), false, "RecButton1" + suffix + ".png"));
    outlets.append(outlet("aboutButton", "button", s.tablet ? QRectF(578, 40, 40, 40) : QRectF(220, 17, 25, 25), false,
                          s.tablet ? "Info2Ipad.png" : "Info2.png"));
    outlets.append(outlet("btnGrid", "button", QRectF(W - bar, 0, bar, bar), true));
    outlets.append(outlet("countDownLabel", "label", s.tablet ? QRectF(0, 100, 120, 24) : QRectF(0, 55, 60, 20), false));

    // The visible action buttons sit in the bottom band; the tomato stays hidden (and the lights
    // button has no action, so it is not shown either).
    const double y = H - bar;
    // Three buttons of width bar share the width with four equal gaps. With W 320 and bar 60, gap
    // is 35 and the columns start at 35, 130 and 225.
    const double gap = (W - 3 * bar) / 4;
    auto col = [&](int i) { return gap + i * (bar + gap); };
    // Indexed in the same order as actionButtons(). The loop reads places[i] for every action
    // button, so that list must hold at most five entries.
    const QRectF places[] = {
        QRectF(col(0), y, bar, bar),  // water
        QRectF(col(1), y, bar, bar),  // throw
        QRectF(col(2), y, bar, bar),  // blender
        QRectF(col(1), y, bar, bar),  // tomato (hidden)
        QRectF(col(2), y, bar, bar),  // lights (hidden)
    };
    for (size_t i = 0; i < actionButtons().size(); ++i) {
        const ActionButton& b = actionButtons()[i];
        // Only the first three action buttons are shown. The hidden ones reuse columns 1 and 2.
        bool hidden = i >= 3;
        outlets.append(outlet(b.outlet, "button", places[i], hidden, QString(b.image) + suffix + ".png"));
    }

    // Touch zones: hidden buttons over the drawing.
    using G = RigGeometry;
    // The head zone starts 20 rig units below G::crestTop. The feet zones split at x ±2, leaving a
    // 4-unit gap between them.
    const double headTop = G::crestTop + 20;
    outlets.append(outlet("btnZoltoHead", "button", s.rigRect(QRectF(QPointF(-58, headTop), QPointF(58, -126))), true));
    outlets.append(outlet("btnZoltoBody", "button", s.rigRect(QRectF(QPointF(-56, -126), QPointF(56, -16))), true));
    outlets.append(outlet("btnZoltoLeftFoot", "button", s.rigRect(QRectF(QPointF(-46, -16), QPointF(-2, 16))), true));
    outlets.append(outlet("btnZoltoRightFoot", "button", s.rigRect(QRectF(QPointF(2, -16), QPointF(46, 16))), true));
    outlets.append(outlet("btnZoltoBlenderSwitch", "button", s.blenderBase, true));
    // The loudness zone is the jar stretched upward by 8 points per unit of parrotScale.
    outlets.append(outlet("btnZoltoBlenderLoudness", "button", s.blenderJar.adjusted(0, -8 * s.parrotScale, 0, 0), true));
    // u is parrotScale relative to 0.92. The sink zone runs from 56u above wallBottom down to 6u
    // below the basin bottom, 4u wider than the basin on each side.
    const double u = s.parrotScale / 0.92;
    QRectF sink(s.sinkBasin.left() - 4 * u, s.wallBottom - 56 * u, s.sinkBasin.width() + 8 * u, s.sinkBasin.bottom() + 6 * u - (s.wallBottom - 56 * u));
    outlets.append(outlet("btnZoltoThrowSink", "button", sink, true));

    QJsonObject root{{"name", name}, {"size", QJsonObject{{"width", W}, {"height", H}}}, {"outlets", outlets}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}
