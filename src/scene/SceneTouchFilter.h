#pragma once

#include "scene/TouchS.h"

#include <QObject>
#include <map>

class QMouseEvent;
class QTouchEvent;

// Turns the mouse and touch events that reach the scene's root view into the scene's touch calls:
// the mouse is finger 0, each touch point keeps its own id. The view of a touch is the widget it went
// down on (the character image view, or whatever lies there), kept until the finger lifts. Events
// that a visible button takes never get here, so buttons keep working. Main thread.

namespace zolto {

class ChirrixViewController;

class SceneTouchFilter final : public QObject {
    Q_OBJECT
public:
    SceneTouchFilter(ChirrixViewController* scene, QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleMouse(QMouseEvent* event);
    bool handleTouch(QTouchEvent* event);
    QWidget* viewAt(QPointF location) const;

    ChirrixViewController* m_scene;
    QWidget* m_root;
    std::map<int, QPointer<QWidget>> m_views; // finger id -> widget it went down on
    bool m_mouseDown = false;
    bool m_touchActive = false;
};

}
