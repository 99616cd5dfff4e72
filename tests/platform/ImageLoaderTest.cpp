// Frames read one after another reuse the memory of frames nobody holds any more, and never that of a
// frame someone still shows.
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
