#include "platform/ui/ScaledWindow.h"
#include "support/UserJourney.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(ScaledWindow, ScalesTheScreenUniformlyAndMapsInputBackToPoints)
{
    platform::ScaledWindow window(QSize(320, 480));
    auto* root = new QWidget;
    auto* button = new QPushButton("tap", root);
    button->setGeometry(100, 200, 40, 40);
    window.setRootView(root);
    EXPECT_EQ(window.rootView()->size(), QSize(320, 480));

    window.resize(640, 1200); // taller than 2:3, so the screen is letterboxed vertically
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTransform t = window.transform();
    EXPECT_NEAR(t.m11(), 2.0, 1e-6);
    EXPECT_NEAR(t.m22(), 2.0, 1e-6);

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QPoint inButton = window.mapFromScene(QPointF(120, 220));
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, inButton);
    EXPECT_EQ(clicks, 1);
    QPoint outside = window.mapFromScene(QPointF(20, 20));
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, outside);
    EXPECT_EQ(clicks, 1);
}

TEST(ScaledWindow, FirstSizeNeverExceedsTheScreen)
{
    platform::ScaledWindow window(QSize(768, 1024));
    QSize first = window.initialWindowSize();
    EXPECT_LE(first.width(), 768);
    EXPECT_LE(first.height(), 1024);
    EXPECT_NEAR(double(first.width()) / first.height(), 768.0 / 1024.0, 0.01);
}

// A label drawn with a graphics effect (the recording countdown's shadow) stays on screen at every
// window size, not only at the native one.
TEST(ScaledWindow, WidgetsWithGraphicsEffectsAreDrawnAtEverySize)
{
    for (double scale : { 0.5, 1.0, 1.5, 2.0 }) {
        SCOPED_TRACE(scale);
        platform::ScaledWindow window(QSize(320, 480));
        auto* root = new QWidget;
        root->setStyleSheet("background-color: rgb(60, 90, 70);");
        auto* label = new QLabel("0:09", root);
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(20);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet("color: rgb(138, 1, 1); background: transparent;");
        auto* shadow = new QGraphicsDropShadowEffect(label);
        shadow->setColor(Qt::white);
        shadow->setOffset(1, 1);
        shadow->setBlurRadius(0);
        label->setGraphicsEffect(shadow);
        label->setGeometry(0, 55, 60, 20);
        window.setRootView(root);
        window.resize(QSize(320, 480) * 1.25);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(QSize(320, 480) * scale); // as a user resizes a shown window
        QCoreApplication::processEvents();
        QImage grab = window.grab().toImage();
        QRect area = window.mapFromScene(QRectF(label->geometry())).boundingRect().intersected(grab.rect());
        int red = 0, white = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                QColor c = grab.pixelColor(x, y);
                red += c.red() > 100 && c.green() < 60 && c.blue() < 60;
                white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
            }
        EXPECT_GT(red, int(15 * scale * scale));
        if (scale >= 1) { // below, the one-point shadow blends into the letters
            EXPECT_GT(white, int(5 * scale * scale));
        }
    }
}

namespace {

// Acts on a release after a press on itself, and leaves the press unaccepted, as a list row or a
// tile does that only watches its events.
class ReleaseWatcher final : public QWidget {
public:
    using QWidget::QWidget;
    int taps = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = true;
        event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_pressed && rect().contains(event->position().toPoint()))
            ++taps;
        m_pressed = false;
    }

private:
    bool m_pressed = false;
};

}

// A press that no widget accepts still belongs to the widget under it, which then gets the release,
// at every window size, as in a plain window.
TEST(ScaledWindow, AWidgetThatLeavesThePressUnacceptedStillGetsTheRelease)
{
    for (double scale : { 0.5, 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        platform::ScaledWindow window(QSize(320, 480));
        auto* root = new QWidget;
        auto* row = new ReleaseWatcher(root);
        row->setGeometry(10, 100, 300, 60);
        auto* label = new QLabel("a row's text", row); // the press lands on the text, inside the row
        label->setGeometry(10, 10, 200, 30);
        window.setRootView(root);
        zolto::test::UserJourney journey(window);
        ASSERT_TRUE(journey.showAt(scale));
        journey.tapAt(QPointF(60, 125));
        EXPECT_EQ(row->taps, 1);
        // Pressed on the row, released outside it: no tap.
        journey.pressAt(QPointF(60, 125));
        journey.releaseAt(QPointF(60, 300));
        EXPECT_EQ(row->taps, 1);
    }
}
