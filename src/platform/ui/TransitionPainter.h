#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

class QPainter;
class QWidget;

// What the screens' transitions draw: pictures of widgets as the window shows them, and one frame
// of a flip, a card turning about its vertical axis with the old face going and the new one
// coming. The pictures are taken at the scale the scaled window draws at, so a transition stays
// sharp at every window size. Main thread.

namespace platform {

class TransitionPainter {
public:
    // The pixels per point the widget's window is drawn with (at least 1).
    static double drawingScale(const QWidget* widget);
    // The part area (widget coordinates) of the widget and its children as drawn now, at the
    // drawing scale; transparent where nothing is drawn.
    static QImage snapshot(QWidget* widget, const QRect& area);
    static QImage snapshot(QWidget* widget);
    // A flip at progress 0..1 within rect: the front turns away during the first half, the back
    // turns in during the second, the card kept inside rect. fromLeft turns the left edge towards
    // the viewer. A null face is not drawn.
    static void paintFlip(QPainter& painter, const QRectF& rect, const QImage& front, const QImage& back, double progress,
        bool fromLeft = true);
};

}
