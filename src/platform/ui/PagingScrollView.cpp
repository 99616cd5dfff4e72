/*
 * Implements the scroll view on top of one event filter, which this class installs on itself and
 * on every widget inside the content; it turns left-button presses, moves and releases into
 * tracking, dragging and an optional paged settle. Every offset change, whether from dragging, an
 * animation step or a direct set, goes through applyOffset, which places the content widget at the
 * negated offset and tells the delegate. Programmatic scrolls and decelerations share one motion
 * that eases from the current offset to a clamped target on Clock time and reports its end. A
 * motion started during a press is stopped by the next press, and a move or release counts only
 * after a press has started tracking.
 */
#include "platform/ui/PagingScrollView.h"

#include "platform/core/Clock.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// One switch for every instance in the process, kept as a function-local static.
bool& immediateAnimations()
{
    static bool immediate = false;
    return immediate;
}

// Cubic ease-out: at t = 0.5, u = 0.5 and the result is 0.875, so most of the distance is covered
// early. The clamp pins times outside 0..1 to the ends.
double easeOut(double t)
{
    const double u = 1.0 - std::clamp(t, 0.0, 1.0);
    return 1.0 - u * u * u;
}

}

void PagingScrollView::setAnimationsImmediate(bool immediate) { immediateAnimations() = immediate; }
bool PagingScrollView::animationsImmediate() { return immediateAnimations(); }

PagingScrollView::PagingScrollView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("pagingContent"));
    watch(this);
    // Content children added later are caught through ChildAdded in eventFilter.
    watch(m_content);
}

PagingScrollView::~PagingScrollView()
{
    m_delegate = nullptr;
    // Stopping the timer keeps its callback, which captures this, from stepping a view being
    // destroyed.
    m_animation.stop();
}

// Every widget that ever sits inside the content is watched, so a drag that starts on a control
// still moves the pages.
void PagingScrollView::watch(QObject* object)
{
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            watch(child);
}

void PagingScrollView::setContentSize(QSize size)
{
    m_contentSize = size;
    // The geometry is set here as well because applyOffset only repositions the content, and
    // clamping may leave the offset unchanged.
    m_content->setGeometry(QRect((-m_offset).toPoint(), size));
    applyOffset(clamped(m_offset));
}

void PagingScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyOffset(clamped(m_offset));
}

QPointF PagingScrollView::clamped(QPointF offset) const
{
    // Zero when the content is no wider than the view. For example, content 1000 wide in a view
    // 320 wide gives maxX 680.
    const double maxX = std::max(0, m_contentSize.width() - width());
    const double maxY = std::max(0, m_contentSize.height() - height());
    return { std::clamp(offset.x(), 0.0, maxX), std::clamp(offset.y(), 0.0, maxY) };
}

void PagingScrollView::applyOffset(QPointF offset)
{
    const bool changed = offset != m_offset;
    m_offset = offset;
    // Offsets land on whole pixels: an x of 12.6 puts the content at -13.
    m_content->setGeometry(QRect(QPoint(-int(std::lround(offset.x())), -int(std::lround(offset.y()))), m_contentSize));
    if (changed && m_delegate)
        m_delegate->scrollViewDidScroll(this);
}

void PagingScrollView::setContentOffset(QPointF offset, bool animated)
{
    const QPointF target = clamped(offset);
    stopMotion();
    // An animated move to the current offset ends at once and sends no scrolling-animation end.
    if (!animated || target == m_offset) {
        applyOffset(target);
        return;
    }
    startMotion(Motion::Scroll, target, kAnimationDuration);
}

void PagingScrollView::scrollRectToVisible(const QRectF& rect, bool animated)
{
    QPointF target = m_offset;
    const QRectF visible(m_offset, QSizeF(size()));
    // A rect wider than the view aligns its left edge. Otherwise the least move is used: with x
    // from 0 to 320 visible, a rect spanning 400 to 450 gives a target x of 130.
    if (rect.left() < visible.left() || rect.width() > visible.width())
        target.setX(rect.left());
    else if (rect.right() > visible.right())
        target.setX(rect.right() - visible.width());
    if (rect.top() < visible.top() || rect.height() > visible.height())
        target.setY(rect.top());
    else if (rect.bottom() > visible.bottom())
        target.setY(rect.bottom() - visible.height());
    setContentOffset(target, animated);
}

// ---- Motions ----

void PagingScrollView::startMotion(Motion motion, QPointF to, double duration)
{
    m_motion = motion;
    m_motionFrom = m_offset;
    m_motionTo = to;
    m_motionStart = Clock::shared().now();
    m_motionDuration = duration;
    if (motion == Motion::Deceleration)
        m_decelerating = true;
    // In the immediate mode the motion ends inside this call, with the same delegate reports as a
    // timed one.
    if (immediateAnimations()) {
        finishMotion();
        return;
    }
    m_animation.start(kFrameInterval, true, [this] { stepMotion(); });
}

void PagingScrollView::stepMotion()
{
    // A zero duration ends on the first step.
    const double t = m_motionDuration > 0 ? (Clock::shared().now() - m_motionStart) / m_motionDuration : 1.0;
    if (t >= 1.0) {
        finishMotion();
        return;
    }
    // For a move from 0 to 320 at t = 0.5, the offset becomes 280.
    applyOffset(m_motionFrom + (m_motionTo - m_motionFrom) * easeOut(t));
}

void PagingScrollView::finishMotion()
{
    m_animation.stop();
    const Motion motion = m_motion;
    // The motion is cleared before the reports, so a delegate that starts a new motion from a
    // callback keeps it.
    m_motion = Motion::None;
    applyOffset(m_motionTo);
    if (motion == Motion::Deceleration) {
        m_decelerating = false;
        if (m_delegate)
            m_delegate->scrollViewDidEndDecelerating(this);
    } else if (motion == Motion::Scroll && m_delegate) {
        m_delegate->scrollViewDidEndScrollingAnimation(this);
    }
}

// A press or a new programmatic move stops a running motion where it is, without its end report.
void PagingScrollView::stopMotion()
{
    m_animation.stop();
    m_motion = Motion::None;
    m_decelerating = false;
}

// ---- Pointer ----

bool PagingScrollView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // Watching is recursive, so a subtree added in one piece is covered.
        if (child->isWidgetType())
            watch(child);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Moves carry no button and pass this test; right and middle presses and releases are
        // ignored.
        if (!widget || mouse->button() > Qt::LeftButton)
            break;
        // Points are mapped into the view's coordinates so that positions taken over different
        // widgets compare.
        const QPointF at = widget == this ? mouse->position() : QPointF(widget->mapTo(this, mouse->position().toPoint()));
        if (event->type() == QEvent::MouseButtonPress) {
            press(at);
            break;
        }
        if (event->type() == QEvent::MouseMove) {
            if (!(mouse->buttons() & Qt::LeftButton) || !m_tracking)
                break;
            move(at, watched);
            // Until the drag threshold, moves reach the widget; after it, they are swallowed.
            return m_dragging;
        }
        // Only the release of the press being tracked ends it; the watched widget's own release of
        // a drag is swallowed so that a control under the pointer does not fire.
        if (m_tracking)
            return release();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PagingScrollView::press(QPointF at)
{
    // A second press while one is tracked is ignored.
    if (m_tracking)
        return;
    const bool wasDecelerating = m_decelerating;
    stopMotion();
    // A press that catches a deceleration reports its end, which stopMotion alone does not.
    if (wasDecelerating && m_delegate)
        m_delegate->scrollViewDidEndDecelerating(this);
    m_tracking = true;
    m_dragging = false;
    m_pressPoint = at;
    m_lastPoint = at;
    m_pressOffset = m_offset;
    m_lastMoveTime = Clock::shared().now();
    m_velocity = {};
}

void PagingScrollView::move(QPointF at, QObject* watched)
{
    if (!m_dragging) {
        const QPointF d = at - m_pressPoint;
        // The larger axis decides: a move of (5, 7) is not a drag, while (9, 1) is.
        if (std::max(std::abs(d.x()), std::abs(d.y())) < kDragThreshold)
            return;
        m_dragging = true;
        if (auto* button = qobject_cast<QAbstractButton*>(watched))
            button->setDown(false);
        if (m_delegate)
            m_delegate->scrollViewWillBeginDragging(this);
    }
    const double now = Clock::shared().now();
    const double dt = now - m_lastMoveTime;
    if (dt > 0)
        m_velocity = -(at - m_lastPoint) / dt;
    m_lastPoint = at;
    m_lastMoveTime = now;
    applyOffset(clamped(m_pressOffset - (at - m_pressPoint)));
}

bool PagingScrollView::release()
{
    m_tracking = false;
    if (!m_dragging)
        return false;
    m_dragging = false;
    // A pointer that stood still before letting go does not fling.
    if (Clock::shared().now() - m_lastMoveTime > 0.1)
        m_velocity = {};
    const QPointF target = m_pagingEnabled ? pagedTarget(m_velocity) : m_offset;
    // Without paging, the target is the current offset, so nothing decelerates.
    const bool willDecelerate = target != m_offset;
    if (m_delegate)
        m_delegate->scrollViewDidEndDragging(this, willDecelerate);
    if (willDecelerate)
        startMotion(Motion::Deceleration, target, kDecelerationDuration);
    return true;
}

// The page the drag settles on: the nearest one, or the next one in the direction of a fling, never
// more than one page from where the drag started.
QPointF PagingScrollView::pagedTarget(QPointF velocity) const
{
    auto axis = [](double offset, double start, double page, double speed, int maxPage) {
        // A view of zero size leaves the offset as it is.
        if (page <= 0)
            return offset;
        const double position = offset / page;
        // Example with a page of 320: an offset of 400 is position 1.25, which rounds to 1. A
        // speed of 600 takes the ceiling, 2. A start of 320 is page 1, and the clamp to 0..2 keeps
        // 2, giving 640.
        double target = std::round(position);
        if (speed > kFlingVelocity)
            target = std::ceil(position);
        else if (speed < -kFlingVelocity)
            target = std::floor(position);
        const double startPage = std::round(start / page);
        target = std::clamp(target, startPage - 1, startPage + 1);
        return std::clamp(target, 0.0, double(maxPage)) * page;
    };
    // The index of the last page, counting a partial one: content 960 wide in a view 320 wide
    // gives 2, and 961 gives 3.
    const int pagesX = width() > 0 ? std::max(0, (m_contentSize.width() - 1) / width()) : 0;
    const int pagesY = height() > 0 ? std::max(0, (m_contentSize.height() - 1) / height()) : 0;
    // A partial last page is clamped back to the end: content 1000 wide gives page 3 at 960, which
    // is clamped to 680.
    return clamped({ axis(m_offset.x(), m_pressOffset.x(), width(), velocity.x(), pagesX),
        axis(m_offset.y(), m_pressOffset.y(), height(), velocity.y(), pagesY) });
}

}
