// Frames read one after another reuse the memory of frames nobody holds any more, and never that of a
// frame someone still shows.
#include "platform/graphics/ImageDiff.h"
#include "platform/graphics/ImageLoader.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ImageLoader, AFrameStillHeldIsNeverOverwrittenAndAReleasedOneIsReused)
{
    QTemporaryDir tmp;
    const QColor colours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        QImage frame(768, 1024, QImage::Format_RGB32); // a tablet frame: large enough to be recycled
        frame.fill(colours[i]);
        paths << tmp.filePath(QString("f%1.jpg").arg(i));
        ASSERT_TRUE(frame.save(paths.back(), "JPEG", 95));
    }
    auto centre = [](const QImage& image) { return QColor(image.pixel(384, 512)); };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    };

    QImage shown = platform::ImageLoader::load(paths[0], 2.0);
    QImage next = platform::ImageLoader::load(paths[1]);
    const uchar* released = next.constBits();
    next = QImage(); // the second frame is let go of; the first stays on screen
    QImage third = platform::ImageLoader::load(paths[2]);
    QImage fourth = platform::ImageLoader::load(paths[3]);

    EXPECT_TRUE(near(centre(shown), colours[0])) << "a frame still held keeps its pixels";
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_TRUE(near(centre(third), colours[2]));
    EXPECT_TRUE(near(centre(fourth), colours[3]));
    EXPECT_EQ(third.devicePixelRatio(), 1.0);
    EXPECT_EQ(third.constBits(), released) << "the released frame's memory was read into";
    EXPECT_NE(fourth.constBits(), shown.constBits());
    EXPECT_NE(fourth.constBits(), third.constBits());
}

namespace {

// A still picture with a pattern, so that a pixel left over from another frame shows.
QImage stillPicture()
{
    QImage image(800, 700, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 3 + y) % 256));
    return image;
}

QImage patchOf(QSize size, QRgb colour)
{
    QImage patch(size, QImage::Format_RGB888);
    patch.fill(colour);
    return patch;
}

QImage drawnBy(const QImage& base, const QImage& patch, QPoint at)
{
    QImage expected = base.copy();
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
            if (expected.rect().contains(at + QPoint(x, y)))
                expected.setPixel(at + QPoint(x, y), patch.pixel(x, y));
    return expected;
}

}

TEST(ImageLoader, FramesMadeOnOnePictureHoldThePictureAndTheirOwnPatchOnly)
{
    using platform::ImageLoader;
    const QImage base = stillPicture();
    struct Step {
        QRect patch;
        QRgb colour;
    };
    // Patches of other sizes and places, one overlapping the last, one past the right edge.
    const Step steps[] = {
        { QRect(10, 10, 300, 200), qRgb(255, 0, 0) },
        { QRect(400, 300, 50, 40), qRgb(0, 255, 0) },
        { QRect(20, 20, 30, 30), qRgb(0, 0, 255) },
        { QRect(420, 310, 100, 100), qRgb(255, 255, 0) },
        { QRect(760, 650, 100, 100), qRgb(0, 255, 255) },
        { QRect(0, 0, 800, 1), qRgb(9, 9, 9) },
        { QRect(5, 600, 10, 10), qRgb(1, 2, 3) },
    };
    QImage held; // the frame on screen; the one before it is let go of
    for (const Step& step : steps) {
        SCOPED_TRACE(step.patch.topLeft().x());
        const QImage patch = patchOf(step.patch.size(), step.colour);
        const QImage frame = ImageLoader::withPatch(base, patch, step.patch.topLeft(), 2.0);
        EXPECT_EQ(frame.devicePixelRatio(), 2.0);
        EXPECT_EQ(frame.convertToFormat(QImage::Format_RGB32), drawnBy(base, patch, step.patch.topLeft()))
            << "nothing of an earlier frame's patch is left";
        // Where the two may differ: only the two patches' areas, or the one patch against the picture.
        if (!held.isNull()) {
            EXPECT_TRUE(ImageLoader::differenceBound(held, frame).contains(platform::changedPixels(held, frame)));
        }
        EXPECT_EQ(ImageLoader::differenceBound(frame, base), step.patch & base.rect());
        EXPECT_EQ(ImageLoader::differenceBound(base, frame), step.patch & base.rect());
        held = frame;
    }
    const QImage a = ImageLoader::withPatch(base, patchOf(QSize(10, 10), qRgb(1, 1, 1)), QPoint(100, 100));
    const QImage b = ImageLoader::withPatch(base, patchOf(QSize(10, 10), qRgb(2, 2, 2)), QPoint(300, 200));
    EXPECT_EQ(ImageLoader::differenceBound(a, b), QRect(100, 100, 210, 110));
    EXPECT_TRUE(ImageLoader::differenceBound(a, a).isEmpty());
    // A picture that was not made so, or a frame changed since, may differ anywhere.
    EXPECT_EQ(ImageLoader::differenceBound(a, base.copy()), base.rect());
    QImage changed = b;
    changed.setPixel(700, 600, qRgb(0, 0, 0));
    EXPECT_EQ(ImageLoader::differenceBound(a, changed), base.rect());
    EXPECT_EQ(ImageLoader::differenceBound(a, QImage()), a.rect());
}
