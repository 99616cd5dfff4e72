#pragma once

#include "platform/core/RunLoop.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QWidget>

// A scroll view that moves a content view larger than itself: dragged by the mouse or a finger,
// flung, or moved by the program (at once or animated). With paging on, a drag always settles on a
// page boundary (pages are the view's own width and height). Presses on controls inside the content
// reach them as usual; once a press moves far enough to be a drag, the control lets go and the
// content follows the pointer instead, so a drag that starts on a button never clicks it.
// Animations run on the main run loop's clock. The delegate hears of every offset change and of the
// start and end of drags, decelerations and programmatic animations. Main thread.

namespace platform {

class PagingScrollView : public QWidget {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void scrollViewDidScroll(PagingScrollView*) {}
        virtual void scrollViewWillBeginDragging(PagingScrollView*) {}
        virtual void scrollViewDidEndDragging(PagingScrollView*, bool willDecelerate) { (void)willDecelerate; }
        virtual void scrollViewDidEndDecelerating(PagingScrollView*) {}
        virtual void scrollViewDidEndScrollingAnimation(PagingScrollView*) {}
    };

    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kDecelerationDuration = 0.25;
    static constexpr double kFrameInterval = 1.0 / 60.0;
    // Points a press must travel before it is a drag.
    static constexpr double kDragThreshold = 8.0;
    // Points per second above which a released drag flings on to the next page.
    static constexpr double kFlingVelocity = 300.0;

    explicit PagingScrollView(QWidget* parent = nullptr);
    ~PagingScrollView() override;

    // Children of the scrolled content go here.
    QWidget* contentView() const { return m_content; }

    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    Delegate* delegate() const { return m_delegate; }
    void setContentSize(QSize size);
    QSize contentSize() const { return m_contentSize; }
    QPointF contentOffset() const { return m_offset; }
    // Moves the content; animated moves end with scrollViewDidEndScrollingAnimation.
    void setContentOffset(QPointF offset, bool animated = false);
    // The least move that shows rect (content coordinates).
    void scrollRectToVisible(const QRectF& rect, bool animated);

    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    // No indicators are drawn; kept so a screen can state what it wants.
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalIndicator = shows; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalIndicator = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    bool scrollsToTop() const { return m_scrollsToTop; }

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isAnimating() const { return m_animation.isRunning(); }

    // Tests: animated moves and decelerations end at once (with the same callbacks).
    static void setAnimationsImmediate(bool immediate);
    static bool animationsImmediate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Motion { None, Scroll, Deceleration };

    void watch(QObject* object);
    void press(QPointF at);
    void move(QPointF at, QObject* watched);
    bool release();
    QPointF clamped(QPointF offset) const;
    void applyOffset(QPointF offset);
    void startMotion(Motion motion, QPointF to, double duration);
    void stepMotion();
    void finishMotion();
    void stopMotion();
    QPointF pagedTarget(QPointF velocity) const;

    QPointer<QWidget> m_content;
    Delegate* m_delegate = nullptr;
    QSize m_contentSize;
    QPointF m_offset;
    bool m_pagingEnabled = false;
    bool m_showsHorizontalIndicator = true;
    bool m_showsVerticalIndicator = true;
    bool m_scrollsToTop = true;

    bool m_tracking = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    QPointF m_pressPoint;
    QPointF m_pressOffset;
    QPointF m_lastPoint;
    double m_lastMoveTime = 0;
    QPointF m_velocity;

    Motion m_motion = Motion::None;
    QPointF m_motionFrom, m_motionTo;
    double m_motionStart = 0, m_motionDuration = 0;
    Timer m_animation;
};

}
