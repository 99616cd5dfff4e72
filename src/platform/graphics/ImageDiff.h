#pragma once

#include <QImage>
#include <QRect>

// Where two pictures differ, in pixels. Animation frames mostly change in a small area (eyes that
// blink, a hand that moves), and knowing that area lets a view repaint only it and a frame store
// keep only it. Any thread.

namespace platform {

// The smallest rectangle holding every pixel where a and b differ; empty when they are equal.
// Only pixels count (not the scale). Pictures of different sizes or formats differ everywhere (the
// whole of b).
QRect changedPixels(const QImage& a, const QImage& b);
// The same, looking only inside within: for pictures known to have the same pixels outside it
// (frames made from one still picture, see ImageLoader::differenceBound).
QRect changedPixels(const QImage& a, const QImage& b, const QRect& within);

}
