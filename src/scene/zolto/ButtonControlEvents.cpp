/*
 * Turns the raw mouse, touch, hide and enable events of one button into five callbacks through an
 * event filter, and never swallows an event. One press is followed from a left-button down to its
 * release or cancel. m_tracking holds whether a press is live, and m_inside holds whether the last
 * position was over the button. Each press ends in exactly one of touch up inside, touch up
 * outside or touch cancel.
 */
#include "scene/zolto/ButtonControlEvents.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace zolto {

// The button becomes the QObject parent, so the watcher is deleted with it. A null button gets a
// parentless watcher that sees no events.
ButtonControlEvents::ButtonControlEvents(QAbstractButton* button)
    : QObject(button)
    , m_button(button)
{
    if (button)
        button->installEventFilter(this);
}

// Does nothing without a live press, so a hide followed by a window deactivation fires only one
// cancel.
void ButtonControlEvents::cancelTracking()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    m_inside = false;
    fire(onTouchCancel);
}

bool ButtonControlEvents::eventFilter(QObject* watched, QEvent* event)
{
    // Events still arrive while the button is being destroyed, when it is no longer a button.
    if (watched != parent() || !qobject_cast<QAbstractButton*>(watched))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !m_tracking && m_button->isEnabled()) {
            m_tracking = true;
            m_inside = true;
            fire(onTouchDown);
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_tracking)
            break;
        // The hit test uses the button's own coordinates, because the button's rect() starts at
        // 0,0.
        bool inside = m_button->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Drag exit fires only on the change from inside to outside; coming back in raises no
        // event but sets m_inside again.
        if (m_inside && !inside)
            fire(onDragExit);
        m_inside = inside;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_tracking || mouse->button() != Qt::LeftButton)
            break;
        // Tracking is cleared before the callback runs, so a callback that hides or disables the
        // button does not also fire a cancel.
        m_tracking = false;
        bool inside = m_button->rect().contains(mouse->position().toPoint());
        m_inside = false;
        fire(inside ? onTouchUpInside : onTouchUpOutside);
        break;
    }
    // Each of these ends the press without a release, and cancelTracking fires onTouchCancel once.
    case QEvent::TouchCancel:
    case QEvent::UngrabMouse:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        cancelTracking();
        break;
    case QEvent::EnabledChange:
        // Only the change to disabled cancels; being enabled again has no effect on a press.
        if (!m_button->isEnabled())
            cancelTracking();
        break;
    default:
        break;
    }
    return false;
}

// Setting each callback to nullptr makes fire() skip it, so events that reach the watcher after
// its target has gone call nothing.
void ButtonControlEvents::clearCallbacks()
{
    onTouchDown = nullptr;
    onTouchUpInside = nullptr;
    onTouchUpOutside = nullptr;
    onDragExit = nullptr;
    onTouchCancel = nullptr;
}

}
