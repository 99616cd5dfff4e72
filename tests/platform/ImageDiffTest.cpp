// The changed area of two pictures, and a view that repaints only that area.
#include "platform/graphics/ImageDiff.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ImageView.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

using platform::changedPixels;

namespace {

QImage picture(QSize size, QImage::Format format)
{
    QImage image(size, format);
    // A pattern, so that no two neighbouring pixels are equal by chance.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    return image;
}

TEST(ImageDiff, FindsTheSmallestRectangleHoldingEveryChange)
{
    struct Case {
        const char* what;
        QImage::Format format;
        std::vector<QPoint> changed;
        QRect expected;
    };
    const Case cases[] = {
        { "nothing", QImage::Format_RGB32, {}, QRect() },
        { "the first pixel", QImage::Format_RGB32, { { 0, 0 } }, QRect(0, 0, 1, 1) },
        { "the last pixel", QImage::Format_RGB32, { { 36, 20 } }, QRect(36, 20, 1, 1) },
        { "two corners far apart", QImage::Format_ARGB32, { { 3, 17 }, { 30, 2 } }, QRect(3, 2, 28, 16) },
        { "inside one eight-byte word", QImage::Format_RGB32, { { 9, 9 } }, QRect(9, 9, 1, 1) },
        { "three bytes a pixel", QImage::Format_RGB888, { { 5, 4 }, { 11, 8 } }, QRect(5, 4, 7, 5) },
        { "a whole row", QImage::Format_RGB32, { { 0, 6 }, { 36, 6 } }, QRect(0, 6, 37, 1) },
    };
    const QImage before = picture(QSize(37, 21), QImage::Format_RGB32); // an odd width: no padding tricks
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage a = before.convertToFormat(c.format);
        QImage b = a.copy();
        for (QPoint p : c.changed) {
            QColor colour = b.pixelColor(p);
            b.setPixelColor(p, QColor(255 - colour.red(), colour.green(), colour.blue()));
        }
        EXPECT_EQ(changedPixels(a, b), c.expected);
        EXPECT_EQ(changedPixels(b, a), c.expected);
    }
    // Other sizes or formats differ everywhere; the scale does not count.
    const QImage a = picture(QSize(20, 10), QImage::Format_RGB32);
    EXPECT_EQ(changedPixels(a, picture(QSize(10, 20), QImage::Format_RGB32)), QRect(0, 0, 10, 20));
    EXPECT_EQ(changedPixels(a, a.convertToFormat(QImage::Format_ARGB32)), QRect(0, 0, 20, 10));
    QImage retina = a.copy();
    retina.setDevicePixelRatio(2.0);
    EXPECT_TRUE(changedPixels(a, retina).isEmpty());
}

TEST(ImageDiff, ASearchInsideAKnownAreaFindsWhatAWholeSearchFinds)
{
    const QImage a = picture(QSize(37, 21), QImage::Format_RGB32);
    QImage b = a.copy();
    b.setPixel(12, 5, qRgb(0, 0, 0));
    b.setPixel(20, 9, qRgb(0, 0, 0));
    const QRect expected(12, 5, 9, 5);
    ASSERT_EQ(changedPixels(a, b), expected);
    const QRect areas[] = { expected, QRect(10, 4, 15, 10), QRect(-5, -5, 100, 100), a.rect() };
    for (const QRect& within : areas)
        EXPECT_EQ(changedPixels(a, b, within), expected) << within.x() << "," << within.y();
    const QImage a888 = a.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(changedPixels(a888, b.convertToFormat(QImage::Format_RGB888), QRect(11, 0, 10, 21)), expected);
    EXPECT_TRUE(changedPixels(a, a.copy(), QRect(3, 3, 5, 5)).isEmpty());
    // Pictures that cannot be compared differ everywhere, whatever the area.
    EXPECT_EQ(changedPixels(a, picture(QSize(10, 20), QImage::Format_RGB32), QRect(0, 0, 2, 2)), QRect(0, 0, 10, 20));
}

// Records the areas its image view was asked to paint.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

TEST(ImageView, RepaintsOnlyWhereTheNewFrameDiffers)
{
    // A 100 x 100 pixel frame stretched over 200 x 200 points: a pixel is two points wide.
    const QImage first = picture(QSize(100, 100), QImage::Format_RGB32);
    platform::ImageView view(first);
    view.resize(200, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    PaintRecorder recorder;
    view.installEventFilter(&recorder);

    QImage blink = first.copy();
    for (int y = 30; y < 40; ++y)
        for (int x = 20; x < 30; ++x)
            blink.setPixel(x, y, qRgb(255, 0, 0));
    view.setImage(blink);
    QApplication::processEvents();
    ASSERT_EQ(recorder.paints, 1);
    const QRect bounds = recorder.painted.boundingRect();
    EXPECT_TRUE(bounds.contains(QRect(40, 60, 20, 20))) << "the changed pixels are repainted";
    EXPECT_TRUE(QRect(36, 56, 28, 28).contains(bounds)) << "and little around them";
    EXPECT_EQ(view.grab().toImage().pixelColor(50, 70), QColor(255, 0, 0));

    // The same pixels again, in another image: nothing to repaint, though the view holds the new one.
    recorder.painted = {};
    recorder.paints = 0;
    const int changes = view.imageChangeCount();
    view.setImage(blink.copy());
    QApplication::processEvents();
    EXPECT_EQ(recorder.paints, 0);
    EXPECT_EQ(view.imageChangeCount(), changes + 1);

    // A frame of another size is placed anew: the whole view is repainted.
    view.setContentMode(platform::ImageView::ContentMode::Center);
    QApplication::processEvents();
    recorder.painted = {};
    view.setImage(picture(QSize(50, 50), QImage::Format_RGB32));
    QApplication::processEvents();
    EXPECT_EQ(recorder.painted.boundingRect(), view.rect());
}

TEST(ImageView, TheImageItShowsSetAgainIsNotRepaintedAndAFrameOnItsPictureOnlyWhereItsPatchIs)
{
    QImage still(800, 700, QImage::Format_RGB32);
    still.fill(qRgb(20, 40, 60));
    platform::ImageView view(still);
    view.resize(400, 350); // every pixel is half a point
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    PaintRecorder recorder;
    view.installEventFilter(&recorder);
    QApplication::processEvents();
    recorder.paints = 0;

    view.setImage(view.image());
    QApplication::processEvents();
    EXPECT_EQ(recorder.paints, 0) << "the same image again";

    QImage patch(40, 20, QImage::Format_RGB888);
    patch.fill(qRgb(250, 0, 0));
    const QImage blink = platform::ImageLoader::withPatch(still, patch, QPoint(100, 200));
    view.setImage(blink);
    QApplication::processEvents();
    ASSERT_EQ(recorder.paints, 1);
    EXPECT_TRUE(QRect(48, 98, 24, 14).contains(recorder.painted.boundingRect()));
    EXPECT_EQ(view.grab().toImage().pixelColor(60, 105), QColor(250, 0, 0));

    // Back to the still picture: the patch's area is repainted, and it shows the picture again.
    recorder.painted = {};
    recorder.paints = 0;
    view.setImage(still);
    QApplication::processEvents();
    ASSERT_EQ(recorder.paints, 1);
    EXPECT_TRUE(recorder.painted.boundingRect().contains(QRect(50, 100, 20, 10)));
    EXPECT_EQ(view.grab().toImage().pixelColor(60, 105), QColor(20, 40, 60));
}

}
