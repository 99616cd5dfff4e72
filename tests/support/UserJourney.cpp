/*
 * Drives a shown platform::ScaledWindow as a person would, for tests. Positions are taken in the
 * root view's coordinates ("points"), and windowPoint treats them as scene coordinates and turns
 * them into window pixels. Every press, move, release and key goes to the window's QWindow handle
 * through QTest, so the application's own event delivery routes it. canSee checks that a widget is
 * inside the root, visible, on screen and uncovered at its middle, and tap and pressAndSlideOff
 * send nothing when it fails. After each action the event loop runs, so its effects are in place
 * when the call returns. showAt must come first, because without a window handle every event is
 * dropped.
 */
#include "support/UserJourney.h"

#include "platform/ui/ScaledWindow.h"
#include "support/SpinUntil.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <iterator>

namespace zolto::test {

namespace {

// A press, move or release as the platform hands it to the application: into the window, which
// routes it through the graphics view and its proxy to the widget under the point.
void send(platform::ScaledWindow& window, QPoint at, int kind)
{
    // A window that has never been shown has no handle, and the event is then dropped without any
    // sign, which is why showAt should run before any input.
    QWindow* handle = window.windowHandle();
    if (!handle)
        return;
    // kind 0 is a press, 1 a move, and any other value a release; pressAt, moveTo and releaseAt
    // pass 0, 1 and 2.
    switch (kind) {
    case 0:
        // Always the left button with no modifiers; `at` is already in window pixels, as
        // windowPoint gives it.
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        break;
    case 1:
        QTest::mouseMove(handle, at);
        break;
    default:
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        break;
    }
}

// Walks depth-first in children() order, so texts come out parent before child, in stacking order.
void collectTexts(const QWidget* widget, QStringList& out)
{
    // A hidden widget stops the walk for its whole subtree, since none of its children can be
    // visible either.
    if (!widget->isVisible())
        return;
    // The first matching type wins; a QTextBrowser is a QTextEdit, so page text is collected as
    // plain text. A widget with empty text adds nothing, but its children are still walked.
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        if (!label->text().isEmpty())
            out << label->text();
    } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (!button->text().isEmpty())
            out << button->text();
    } else if (auto* line = qobject_cast<const QLineEdit*>(widget)) {
        if (!line->text().isEmpty())
            out << line->text();
    } else if (auto* text = qobject_cast<const QTextEdit*>(widget)) {
        if (!text->toPlainText().isEmpty())
            out << text->toPlainText();
    }
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            collectTexts(w, out);
}

}

UserJourney::UserJourney(platform::ScaledWindow& window)
    : m_window(window)
{
}

QWidget* UserJourney::root() const { return m_window.rootView(); }

::testing::AssertionResult UserJourney::showAt(double factor)
{
    // Scales the logical size, and toSize rounds: a logical 400x700 at 0.5 gives a 200x350 window.
    m_window.resize((QSizeF(m_window.logicalSize()) * factor).toSize());
    m_window.show();
    // Waits for the platform to report the window exposed; without that, the handle may not yet
    // take input.
    if (!QTest::qWaitForWindowExposed(&m_window))
        return ::testing::AssertionFailure() << "the window was not shown";
    // A resize of a shown window arrives as an event; let the view fit the screen to it.
    QCoreApplication::processEvents();
    // m11 is the view's horizontal scale; the 0.01 tolerance allows for the rounding done by
    // toSize.
    if (std::abs(m_window.transform().m11() - factor) > 0.01)
        return ::testing::AssertionFailure() << "the screen is drawn at " << m_window.transform().m11() << " instead of " << factor;
    return ::testing::AssertionSuccess();
}

QPoint UserJourney::windowPoint(QPointF points) const
{
    // mapFromScene rounds to whole viewport pixels; the viewport is then mapped into the window
    // widget, since the viewport can sit inside a frame.
    const QPoint inViewport = m_window.mapFromScene(points);
    return m_window.viewport()->mapTo(&m_window, inViewport);
}

QPointF UserJourney::centreOf(const QWidget* widget) const
{
    QWidget* top = root();
    // A widget outside the root yields the default (0,0), which is a real screen point, so callers
    // that act on it check canSee first, as tap does.
    if (!widget || !top || (widget != top && !top->isAncestorOf(widget)))
        return {};
    // QRect::center rounds down: a 100x100 widget at (0,0) has its centre at (49,49).
    return QPointF(widget->mapTo(top, widget->rect().center()));
}

QWidget* UserJourney::widgetAt(QPointF points) const
{
    QWidget* top = root();
    if (!top)
        return nullptr;
    // childAt skips widgets that let mouse events through and returns the deepest visible one; the
    // point is rounded by toPoint.
    QWidget* hit = top->childAt(points.toPoint());
    // Falls back to the root, so the result is null only when there is no root.
    return hit ? hit : top;
}

::testing::AssertionResult UserJourney::canSee(const QWidget* widget) const
{
    QWidget* top = root();
    // The checks run in order, so the failure message names the first condition that failed.
    if (!widget)
        return ::testing::AssertionFailure() << "no widget";
    if (!top || (widget != top && !top->isAncestorOf(widget)))
        return ::testing::AssertionFailure() << widget->objectName().toStdString() << " is not on the app's screen";
    if (!widget->isVisible())
        return ::testing::AssertionFailure() << widget->objectName().toStdString() << " is hidden";
    const QPointF middle = centreOf(widget);
    // Only the middle is tested, so a widget partly off the screen still passes as long as its
    // middle is on it.
    if (!top->rect().contains(middle.toPoint()))
        return ::testing::AssertionFailure() << widget->objectName().toStdString() << " lies outside the screen";
    QWidget* hit = widgetAt(middle);
    // A hit on one of the widget's own children counts as a hit on the widget.
    if (hit != widget && !widget->isAncestorOf(hit)) {
        // A control that lets presses through to what lies under it still shows; what matters for a
        // tap is that nothing else covers it.
        if (!(widget->testAttribute(Qt::WA_TransparentForMouseEvents) && hit && hit->isAncestorOf(widget)))
            return ::testing::AssertionFailure() << widget->objectName().toStdString() << " is covered by "
                                                 << (hit ? hit->metaObject()->className() : "nothing") << " "
                                                 << (hit ? hit->objectName().toStdString() : std::string());
    }
    return ::testing::AssertionSuccess();
}

void UserJourney::pressAt(QPointF points)
{
    send(m_window, windowPoint(points), 0);
}

void UserJourney::moveTo(QPointF points)
{
    send(m_window, windowPoint(points), 1);
}

void UserJourney::releaseAt(QPointF points)
{
    send(m_window, windowPoint(points), 2);
}

void UserJourney::tapAt(QPointF points, int holdMs)
{
    // The hold runs the event loop, so timers that measure how long a press lasts see the time
    // pass.
    pressAt(points);
    wait(holdMs);
    releaseAt(points);
    // Delivers what the release queued before the caller checks the outcome.
    QCoreApplication::processEvents();
}

::testing::AssertionResult UserJourney::tap(const QWidget* widget, int holdMs)
{
    // On failure, returns canSee's message unchanged and sends no event.
    auto seen = canSee(widget);
    if (!seen)
        return seen;
    tapAt(centreOf(widget), holdMs);
    return ::testing::AssertionSuccess();
}

void UserJourney::drag(QPointF from, QPointF to, int steps)
{
    pressAt(from);
    // Move i lands at fraction i/steps, so the last move is exactly on `to`. From (0,0) to (60,0)
    // in 6 steps gives x = 10, 20, ... 60. With zero or fewer steps there is no move, only a press
    // and a release.
    for (int i = 1; i <= steps; ++i) {
        // 15 ms of event loop between moves lets the widgets see a motion over time, not a jump.
        wait(15);
        moveTo(from + (to - from) * (double(i) / steps));
    }
    wait(15);
    releaseAt(to);
    QCoreApplication::processEvents();
}

namespace {

// The edge of a rectangle with the most room between it and the screen's border: 0 left, 1 top,
// 2 right, 3 bottom.
int roomiestEdge(const QRectF& r, const QRectF& screen)
{
    // QRectF's right and bottom are x+width and y+height. For r = (10,10,20,20) on a 100x100
    // screen the room is 10, 10, 70, 70. max_element takes the first maximum, so right (2) wins
    // here.
    const double room[] = { r.left() - screen.left(), r.top() - screen.top(), screen.right() - r.right(), screen.bottom() - r.bottom() };
    return int(std::max_element(std::begin(room), std::end(room)) - std::begin(room));
}

// The middle of a rectangle's edge, moved by distance away from the rectangle (inwards when negative).
QPointF beyondEdge(const QRectF& r, int edge, double distance)
{
    // Any edge other than 0, 1 or 2 is treated as the bottom.
    switch (edge) {
    case 0:
        return { r.left() - distance, r.center().y() };
    case 1:
        return { r.center().x(), r.top() - distance };
    case 2:
        return { r.right() + distance, r.center().y() };
    default:
        return { r.center().x(), r.bottom() + distance };
    }
}

}

QRectF UserJourney::areaOf(const QWidget* widget) const
{
    QWidget* top = root();
    // Returns an empty rectangle for widgets outside the root; the size is the widget's own,
    // unscaled.
    if (!widget || !top || (widget != top && !top->isAncestorOf(widget)))
        return {};
    return QRectF(QPointF(widget->mapTo(top, QPoint(0, 0))), QSizeF(widget->size()));
}

std::optional<QRectF> UserJourney::linkArea(const QTextBrowser* page, const QString& text) const
{
    const QTextDocument* document = page->document();
    // Scans every fragment in document order and returns the first anchor that holds the text.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The text must lie wholly inside one fragment with the anchor format; words split
            // across formats are not found.
            if (!fragment.charFormat().isAnchor() || !fragment.text().contains(text))
                continue;
            const QTextLayout* layout = block.layout();
            const QRectF blockRect = document->documentLayout()->blockBoundingRect(block);
            // Converts to an offset within the block: the fragment's start in the block plus the
            // text's place in the fragment.
            const int first = fragment.position() - block.position() + int(fragment.text().indexOf(text));
            // last is one past the final character, the cursor position right after the link
            // words.
            const int last = first + int(text.size());
            const QTextLine line = layout->lineForTextPosition(first);
            // When the end falls on another line the link wraps and has no single rectangle, so
            // the search moves on.
            if (layout->lineForTextPosition(last).lineNumber() != line.lineNumber())
                continue;
            // Block rect gives document coordinates; cursorToX gives the x of each end within the
            // line, and the line's y and height complete the box.
            const QRectF inPage(blockRect.left() + line.cursorToX(first), blockRect.top() + line.y(),
                line.cursorToX(last) - line.cursorToX(first), line.height());
            // Subtracting the scroll offsets turns document coordinates into viewport ones; the
            // viewport's origin in the root then gives points of the screen.
            const QPointF scrolled(page->horizontalScrollBar()->value(), page->verticalScrollBar()->value());
            const QPoint origin = page->viewport()->mapTo(root(), QPoint(0, 0));
            return inPage.translated(QPointF(origin) - scrolled);
        }
    }
    return std::nullopt;
}

QPointF UserJourney::insideEdge(const QRectF& area, double inset) const
{
    // An inset of zero or less, or no root, falls back to the area's centre.
    if (inset <= 0 || !root())
        return area.center();
    // A negative distance moves inward: area (10,10,20,20) on a 100x100 screen with inset 4 picks
    // the right edge and gives (26,20).
    return beyondEdge(area, roomiestEdge(area, QRectF(root()->rect())), -inset);
}

::testing::AssertionResult UserJourney::pressAndSlideOff(const QWidget* widget, double distance, double inset)
{
    auto seen = canSee(widget);
    if (!seen)
        return seen;
    // The area overload does the work; a failure is tagged with the widget's object name.
    auto slid = pressAndSlideOff(areaOf(widget), distance, inset);
    if (!slid)
        return slid << " (" << widget->objectName().toStdString() << ")";
    return slid;
}

::testing::AssertionResult UserJourney::pressAndSlideOff(const QRectF& area, double distance, double inset)
{
    QWidget* top = root();
    if (!top)
        return ::testing::AssertionFailure() << "no screen";
    const QRectF screen(top->rect());
    const QPointF from = insideEdge(area, inset);
    // Uses the same roomiest edge as insideEdge, so the slide crosses the edge it started next to;
    // in the example above, a distance of 15 gives (45,20).
    const QPointF to = beyondEdge(area, roomiestEdge(area, screen), distance);
    // Fails when the inset pushes the start out of the area, or the end is still inside it or off
    // the screen, before any press is sent.
    if (!area.contains(from) || area.contains(to) || !screen.contains(to))
        return ::testing::AssertionFailure() << "no room to slide off by " << distance << " points";
    // Six intermediate moves, each with 15 ms of event loop.
    drag(from, to, 6);
    return ::testing::AssertionSuccess();
}

void UserJourney::pressKey(int key)
{
    // The int is cast to Qt::Key and clicked with no modifiers; the event loop runs even when
    // there is no handle.
    if (QWindow* handle = m_window.windowHandle())
        QTest::keyClick(handle, Qt::Key(key));
    QCoreApplication::processEvents();
}

void UserJourney::typeText(const QString& text)
{
    QWindow* handle = m_window.windowHandle();
    if (!handle)
        return;
    // Each Latin-1 byte becomes one key click, which QTest maps to a key and its text.
    for (const char c : text.toLatin1())
        QTest::keyClick(handle, c);
    QCoreApplication::processEvents();
}

void UserJourney::wait(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The limit is one second past ms, so a busy event loop cannot hold the wait forever.
    spinEventsUntil([&] { return elapsed.elapsed() >= ms; }, ms + 1000);
}

bool UserJourney::waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    // Returns spinEventsUntil's result: true when the predicate held in time.
    return spinEventsUntil(predicate, timeoutMs);
}

QImage UserJourney::screenshot() const
{
    // Grabs the whole window widget, so the image is in window pixels at the current scale.
    return m_window.grab().toImage();
}

QImage UserJourney::screenshotOf(const QWidget* widget) const
{
    QWidget* top = root();
    if (!widget || !top || (widget != top && !top->isAncestorOf(widget)) || !widget->isVisible())
        return {};
    // The widget's rectangle in root points.
    const QRect points(widget->mapTo(top, QPoint(0, 0)), widget->size());
    // Both corners go through windowPoint, the far one one past the widget. Built from two points,
    // QRect includes that far corner, so it is trimmed by one. At factor 2 with the root at the
    // origin, a 100x50 widget maps to (0,0)-(200,100): 201x101, trimmed to 200x100.
    const QRect pixels(windowPoint(points.topLeft()), windowPoint(QPointF(points.topLeft()) + QPointF(points.width(), points.height())));
    return screenshot().copy(pixels.adjusted(0, 0, -1, -1));
}

bool UserJourney::saveScreenshot(const QString& name) const
{
    // ZOLTO_BUNDLE_DIR is pasted in as a string literal when compiling; the folder sits beside it.
    const QString dir = QStringLiteral(ZOLTO_BUNDLE_DIR "/../test-output");
    // A failed mkpath is not checked; save then returns false.
    QDir().mkpath(dir);
    return screenshot().save(dir + "/" + name + ".png");
}

QStringList UserJourney::visibleTexts(const QWidget* under) const
{
    QStringList texts;
    // Uses the root when no widget is given; with neither, the list stays empty.
    if (const QWidget* top = under ? under : root())
        collectTexts(top, texts);
    return texts;
}

::testing::AssertionResult UserJourney::seesText(const QString& text) const
{
    const QStringList texts = visibleTexts();
    // A case-sensitive substring of any one text is enough; on failure the message lists every
    // text found, joined by " | ".
    for (const QString& shown : texts)
        if (shown.contains(text))
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" is not on screen; shown: "
                                         << texts.join(" | ").toStdString();
}

}
