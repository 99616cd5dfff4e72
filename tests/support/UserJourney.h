#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

class QWidget;

namespace platform {
class ScaledWindow;
}

// Drives the app's window the way a person does: mouse presses and releases at window
// coordinates, delivered to the window as the platform delivers them (through the application's
// event processing, the graphics view and its proxy), keys to the window in front, and what the
// person sees read back from the screen. Never calls a widget's own operation. Main thread.

class QTextBrowser;

namespace zolto::test {

class UserJourney {
public:
    explicit UserJourney(platform::ScaledWindow& window);

    // Shows the window at factor times its logical size (0.5, 1 or 2) and waits until it is shown.
    ::testing::AssertionResult showAt(double factor);
    platform::ScaledWindow& window() const { return m_window; }
    QWidget* root() const;

    // Window pixel coordinates of a point of the screen, in points.
    QPoint windowPoint(QPointF points) const;
    // The middle of a widget, in points of the screen.
    QPointF centreOf(const QWidget* widget) const;
    // The deepest widget that a press at this point of the screen reaches, or null.
    QWidget* widgetAt(QPointF points) const;
    // True when the widget is shown, inside the screen, and its middle is not covered by another.
    ::testing::AssertionResult canSee(const QWidget* widget) const;

    // A press and, holdMs later (the event loop runs in between), a release at the same point.
    void tapAt(QPointF points, int holdMs = 40);
    // Taps the middle of a widget the person can see; fails (and taps nothing) otherwise.
    ::testing::AssertionResult tap(const QWidget* widget, int holdMs = 40);
    void pressAt(QPointF points);
    void moveTo(QPointF points);
    void releaseAt(QPointF points);
    // A drag from one point to another in steps, the event loop running between them.
    void drag(QPointF from, QPointF to, int steps = 8);
    // The area of the screen a widget covers, in points (empty when it is not on the app's screen).
    QRectF areaOf(const QWidget* widget) const;
    // The words of a link in a page as the person sees them, in points of the screen; none when the
    // page shows no such link (or breaks it over two lines).
    std::optional<QRectF> linkArea(const QTextBrowser* page, const QString& text) const;
    // A point `inset` points inside the edge of an area that has the most room between it and the
    // screen's border (the middle of that edge), or the area's middle when inset is 0.
    QPointF insideEdge(const QRectF& area, double inset) const;
    // What a person does who presses a control and thinks better of it: presses a widget the person
    // can see at insideEdge(its area, inset), slides off it across that edge and lets go the given
    // distance outside it. Fails (and presses nothing) when the widget cannot be seen or there is
    // no room on the screen.
    ::testing::AssertionResult pressAndSlideOff(const QWidget* widget, double distance, double inset = 0);
    // The same for an area of the screen in points (a link in a text).
    ::testing::AssertionResult pressAndSlideOff(const QRectF& area, double distance, double inset = 0);
    // A key pressed and released on the window in front.
    void pressKey(int key);
    // Text typed on the keyboard, key by key, into what has the focus (Latin-1 characters).
    void typeText(const QString& text);

    // Lets the event loop run for a while (timers, queued calls, network).
    void wait(int ms);
    // Runs the event loop until the predicate holds; false after the time limit.
    bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

    // The window as the person sees it, in window pixels.
    QImage screenshot() const;
    // The part of the window that shows a widget, in window pixels (null when it is not on screen).
    QImage screenshotOf(const QWidget* widget) const;
    // Saves the window at its current size under build/test-output/NAME.png; false when not written.
    bool saveScreenshot(const QString& name) const;

    // Visible texts of the labels, buttons and text views under a widget (the root by default).
    QStringList visibleTexts(const QWidget* under = nullptr) const;
    // True when some visible text under the root contains the given text.
    ::testing::AssertionResult seesText(const QString& text) const;

private:
    platform::ScaledWindow& m_window;
};

}
