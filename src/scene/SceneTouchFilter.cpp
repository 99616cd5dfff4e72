/*
 * Filters the root view's mouse and touch events into the scene's touchesBegan, Moved, Ended and
 * Cancelled calls, and consumes what it handles. m_views maps each finger id to the widget hit at
 * touch-down, and every later event of that finger carries that widget. m_touchActive lets mouse
 * events that Qt synthesizes during a handled touch be swallowed. m_mouseDown allows one mouse
 * press at a time.
 */
#include "scene/SceneTouchFilter.h"

#include "scene/ChirrixViewController.h"
#include "platform/ui/ImageView.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTouchEvent>

namespace zolto {

SceneTouchFilter::SceneTouchFilter(ChirrixViewController* scene, QWidget* root)
    : QObject(root)
    , m_scene(scene)
    , m_root(root)
{
    // Being the root's child, the filter is destroyed along with the view it watches.
    root->installEventFilter(this);
}

QWidget* SceneTouchFilter::viewAt(QPointF location) const
{
    // childAt gives the deepest child under the point, or null over the root's own empty area,
    // which then counts as the root.
    QWidget* hit = m_root->childAt(location.toPoint());
    // A sprite or other child of the character view counts as the character view.
    for (QWidget* w = hit; w && w != m_root; w = w->parentWidget())
        if (w == static_cast<QWidget*>(m_scene->myAnimatedView()))
            return w;
    return hit ? hit : m_root;
}

bool SceneTouchFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_root)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(static_cast<QMouseEvent*>(event));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return handleTouch(static_cast<QTouchEvent*>(event));
    default:
        return false;
    }
}

bool SceneTouchFilter::handleMouse(QMouseEvent* event)
{
    // A touch we handled is not reported a second time as a mouse.
    if (m_touchActive && event->source() != Qt::MouseEventNotSynthesized)
        return true;
    QPointF location = event->position();
    TouchPoint touch;
    touch.id = 0;
    touch.location = location;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A second press while one is down, or a press of another button, is consumed without any
        // call, so the scene sees at most one mouse finger.
        if (event->button() != Qt::LeftButton || m_mouseDown)
            return true;
        m_mouseDown = true;
        m_views[0] = viewAt(location);
        touch.view = m_views[0];
        m_scene->touchesBegan({ touch });
        return true;
    case QEvent::MouseMove:
        // Moves with no press down, such as hovering, go on to Qt untouched.
        if (!m_mouseDown)
            return false;
        touch.view = m_views[0];
        m_scene->touchesMoved({ touch });
        return true;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton || !m_mouseDown)
            return true;
        m_mouseDown = false;
        touch.view = m_views[0];
        // The entry is removed before the scene hears of the release; the view is already copied
        // into the touch.
        m_views.erase(0);
        m_scene->touchesEnded({ touch });
        return true;
    default:
        return false;
    }
}

bool SceneTouchFilter::handleTouch(QTouchEvent* event)
{
    if (event->type() == QEvent::TouchBegin && !event->points().isEmpty()) {
        // A touch that lands on a visible button is left to Qt, which turns it into the button's
        // mouse press.
        if (qobject_cast<QAbstractButton*>(m_root->childAt(event->points().first().position().toPoint()))) {
            event->ignore();
            return false;
        }
    }
    if (event->type() == QEvent::TouchCancel) {
        std::vector<TouchPoint> cancelled;
        // Only finger ids are cancelled; a mouse press in progress (id 0) keeps its entry.
        // Cancelled points carry an empty location.
        for (auto& [id, view] : m_views)
            if (id != 0)
                cancelled.push_back({ id, {}, view });
        for (const auto& t : cancelled)
            m_views.erase(t.id);
        m_touchActive = false;
        m_scene->touchesCancelled(cancelled);
        return true;
    }
    std::vector<TouchPoint> began, moved, ended;
    for (const QEventPoint& p : event->points()) {
        // Finger ids start above the mouse's 0.
        int id = p.id() + 1;
        TouchPoint touch { id, p.position(), nullptr };
        switch (p.state()) {
        case QEventPoint::Pressed:
            m_views[id] = viewAt(p.position());
            touch.view = m_views[id];
            began.push_back(touch);
            break;
        case QEventPoint::Updated:
            touch.view = m_views[id];
            moved.push_back(touch);
            break;
        case QEventPoint::Released:
            touch.view = m_views[id];
            m_views.erase(id);
            ended.push_back(touch);
            break;
        // Points that stayed still produce no call.
        default:
            break;
        }
    }
    // Set from TouchBegin through the last TouchUpdate, so synthesized mouse events during that
    // stretch are swallowed; after TouchEnd, mouse events count again.
    m_touchActive = event->type() != QEvent::TouchEnd;
    // Each group goes in one call, in this order, so within one event every press reaches the
    // scene before any release.
    if (!began.empty())
        m_scene->touchesBegan(began);
    if (!moved.empty())
        m_scene->touchesMoved(moved);
    if (!ended.empty())
        m_scene->touchesEnded(ended);
    event->accept();
    return true;
}

}
