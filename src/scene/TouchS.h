#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>

// One finger (or the mouse) that the scene follows from touch-down to lift: where and when it went
// down, where it is now, whether it moved far enough to be a stroke, and whether its tap was already
// delivered. The character subclass reads the flags and keeps its touch zone in touchType.
// Main thread, except that the two times are read and written whole from any thread.

namespace zolto {

// One platform touch as the scene sees it: a stable id for the finger's whole life (the mouse is
// id 0), its location in the scene's root view, and the widget it went down on.
struct TouchPoint {
    int id = 0;
    QPointF location;
    QPointer<QWidget> view;
};

class TouchS {
public:
    double startTime() const { return m_startTime.load(); }
    void setStartTime(double t) { m_startTime.store(t); }
    QPointF startPoint() const { return m_startPoint; }
    void setStartPoint(QPointF p) { m_startPoint = p; }
    QPointF lastPoint() const { return m_lastPoint; }
    void setLastPoint(QPointF p) { m_lastPoint = p; }
    bool removeFlag() const { return m_removeFlag; }
    void setRemoveFlag(bool f) { m_removeFlag = f; }
    // The finger this record follows, by id (the platform touch is not kept).
    int origTouch() const { return m_origTouch; }
    void setOrigTouch(int id) { m_origTouch = id; }
    bool didMove() const { return m_didMove; }
    void setDidMove(bool f) { m_didMove = f; }
    bool resetStartPositionOnMove() const { return m_resetStartPositionOnMove; }
    void setResetStartPositionOnMove(bool f) { m_resetStartPositionOnMove = f; }
    double lastFlick() const { return m_lastFlick.load(); }
    void setLastFlick(double t) { m_lastFlick.store(t); }
    QPointF lastDirection() const { return m_lastDirection; }
    void setLastDirection(QPointF p) { m_lastDirection = p; }
    int touchType() const { return m_touchType; }
    void setTouchType(int t) { m_touchType = t; }
    bool isAutoTouchUp() const { return m_isAutoTouchUp; }
    void setIsAutoTouchUp(bool f) { m_isAutoTouchUp = f; }
    bool isTouchUp() const { return m_isTouchUp; }
    void setIsTouchUp(bool f) { m_isTouchUp = f; }

private:
    std::atomic<double> m_startTime { 0 };
    QPointF m_startPoint;
    QPointF m_lastPoint;
    bool m_removeFlag = false;
    int m_origTouch = 0;
    bool m_didMove = false;
    bool m_resetStartPositionOnMove = false;
    std::atomic<double> m_lastFlick { 0 };
    QPointF m_lastDirection;
    int m_touchType = 0;
    bool m_isAutoTouchUp = false;
    bool m_isTouchUp = false;
};

using TouchSPtr = std::shared_ptr<TouchS>;

}
