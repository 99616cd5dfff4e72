#pragma once

#include <QPointF>

class QPainter;

// The parrot as one parametric rig. A Pose holds every moving part; drawParrot() paints it in rig
// units: the origin is the point between the feet, one unit is one phone point at scale 1, y grows
// downwards and the parrot stands about 245 units tall. Poses interpolate linearly, so animations
// are written as a few key poses.

namespace assetgen {

enum class Item {
    None, Pot, Plate, Spoon, Apple, Banana, Cleaver, Pan, Radish, Teapot, Tomato, Cloth, SprayBottle, NailFile
};

enum class Eyes { Normal, Happy, Squeeze, Dizzy, Angry };

struct Pose {
    // Whole body above the feet.
    double x = 0, y = 0;       // shift
    double lean = 0;           // degrees, rotation about the feet
    double squash = 0;         // -0.2 .. 0.2: positive squashes down and widens
    // Head, relative to the body.
    double headX = 0, headY = 0;
    double headTilt = 0;       // degrees
    double turn = 0;           // -1 .. 1: looks towards screen left / right (features shift)
    double beak = 0;           // 0 closed .. 1 wide open
    double smile = 0.25;       // 0 .. 1 curls the corners of the mouth (a friendly default)
    double tongue = 0;         // 0 .. 1 sticks the tongue out
    double eyeOpenL = 1, eyeOpenR = 1; // eyelids, screen left / right eye
    double lookX = 0, lookY = 0;       // pupils, -1 .. 1
    double brow = 0;           // -1 worried .. 1 angry
    double browUp = 0;         // 0 .. 1 raised in surprise
    double crest = 0;          // 0 rest .. 1 feathers straight up
    double crestSway = 0;      // degrees
    double blush = 0;          // 0 .. 1
    // Wings: angle about the shoulder, 0 = folded at the side, positive = raised outwards.
    double wingL = 0, wingR = 0;
    double wingLStretch = 1, wingRStretch = 1;
    // Feet (screen left / right): lift in units, and toes curl.
    double footL = 0, footR = 0;
    double tail = 0;           // degrees of wag
    // Props.
    Item item = Item::None;    // held at the tip of the screen-right wing unless itemInLeft
    bool itemInLeft = false;
    double itemSpin = 0;       // degrees
    double itemScale = 1;
    Eyes eyes = Eyes::Normal;
    double tears = 0;          // 0 .. 1
    double sweat = 0;          // 0 .. 1
    double stars = 0;          // 0 .. 1 dizzy stars circling the head (phase in starsPhase)
    double starsPhase = 0;
    double splat = 0;          // 0 .. 1 tomato on the face
    double hearts = 0;         // 0 .. 1 little hearts rising
    double heartsPhase = 0;
    double spray = 0;          // 0 .. 1 mist from the spray bottle
    double sprayPhase = 0;
    double pressed = 0;        // 0 .. 1 a belly dent (poked)
};

Pose mix(const Pose& a, const Pose& b, double t);

// Paints the parrot with its shadow; the painter is in rig units.
void drawParrot(QPainter& p, const Pose& pose);
// Paints a held item centred on the origin (used for the parrot's props and the icons).
void drawItem(QPainter& p, Item item, double scale = 1);

// Rig-unit positions of the rest pose, for the touch zones.
struct RigGeometry {
    static constexpr double headCx = 0, headCy = -178, headR = 52;
    static constexpr double bodyTop = -140, bodyBottom = -4, bodyHalfW = 50;
    static constexpr double footX = 20, footY = -4;
    static constexpr double crestTop = -250;
};

}
