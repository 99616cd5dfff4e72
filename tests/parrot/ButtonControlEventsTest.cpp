// The control events of the parrot's buttons from raw mouse and touch events.
#include "scene/zolto/ButtonControlEvents.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using zolto::ButtonControlEvents;

namespace {

// The inputs a case can give: Hide and Disable change the button itself, while the others send it
// an event.
enum Step { Press, MoveOut, MoveIn, ReleaseIn, ReleaseOut, Cancel, Hide, Disable };

// Events go straight to the button through sendEvent. in (10, 10) lies inside the 60 by 60 button
// and out (200, 10) outside it.
void send(QPushButton& b, Step step)
{
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, b.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    };
    QPointF in(10, 10), out(200, 10);
    switch (step) {
    case Press: mouse(QEvent::MouseButtonPress, in, Qt::LeftButton); break;
    case MoveOut: mouse(QEvent::MouseMove, out, Qt::LeftButton); break;
    case MoveIn: mouse(QEvent::MouseMove, in, Qt::LeftButton); break;
    // A release reports NoButton as the held buttons because none remains down, while the button
    // that changed stays LeftButton.
    case ReleaseIn: mouse(QEvent::MouseButtonRelease, in, Qt::NoButton); break;
    case ReleaseOut: mouse(QEvent::MouseButtonRelease, out, Qt::NoButton); break;
    case Cancel: {
        // A bare TouchCancel event with no touch points.
        QEvent e(QEvent::TouchCancel);
        QApplication::sendEvent(&b, &e);
        break;
    }
    case Hide: b.hide(); break;
    case Disable: b.setEnabled(false); break;
    }
}

}

TEST(ButtonControlEvents, RawEventsBecomeTheButtonsControlEvents)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* events; // d down, i up inside, o up outside, x drag exit, c cancel
    } cases[] = {
        { "tap", { Press, ReleaseIn }, "di" },
        { "release outside", { Press, MoveOut, ReleaseOut }, "dxo" },
        { "out and back in", { Press, MoveOut, MoveIn, ReleaseIn }, "dxi" },
        { "cancelled", { Press, Cancel, ReleaseIn }, "dc" },
        { "hidden while held", { Press, Hide }, "dc" },
        { "disabled while held", { Press, Disable }, "dc" },
        { "release without press", { ReleaseIn, MoveOut, Cancel }, "" },
        { "two presses", { Press, ReleaseIn, Press, ReleaseOut }, "dido" },
    };
    // Each case gets a fresh button and recorder, so no tracking state carries over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton button;
        button.setGeometry(0, 0, 60, 60);
        button.show();
        std::string log;
        auto* events = new ButtonControlEvents(&button);
        events->onTouchDown = [&] { log += 'd'; };
        events->onTouchUpInside = [&] { log += 'i'; };
        events->onTouchUpOutside = [&] { log += 'o'; };
        events->onDragExit = [&] { log += 'x'; };
        events->onTouchCancel = [&] { log += 'c'; };
        for (Step s : c.steps)
            send(button, s);
        EXPECT_EQ(log, c.events);
        // Every sequence ends with tracking over, including one cut short by hiding or disabling
        // the button while it is held.
        EXPECT_FALSE(events->isTracking());
    }
}
