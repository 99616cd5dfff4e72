#include "platform/ui/ScaledWindow.h"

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
