/*
 * Checks how an image view places an image in its frame for each content mode, and how frames
 * loaded at double resolution map to points. Each case is checked through the view's image
 * rectangle. The second test also grabs the widget's own rendering to confirm that it paints.
 */
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ImageView.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::ImageLoader;
using platform::ImageView;

namespace {

TEST(ImageView, ContentModesPlaceTheImageInItsFrame)
{
    using Mode = ImageView::ContentMode;
    struct Case {
        Mode mode;
        QRectF rect;
    };
    // A 100 x 50 point image in a 200 x 200 point view.
    const Case cases[] = {
        { Mode::ScaleToFill, QRectF(0, 0, 200, 200) },
        { Mode::ScaleAspectFit, QRectF(0, 50, 200, 100) },
        { Mode::ScaleAspectFill, QRectF(-100, 0, 400, 200) },
        { Mode::Center, QRectF(50, 75, 100, 50) },
        { Mode::TopLeft, QRectF(0, 0, 100, 50) },
    };
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::green);
    ImageView view(image);
    view.resize(200, 200);
    // Aspect fit scales by min(200/100, 200/50) = 2 to 200 x 100, centred at y = 50. Aspect fill
    // scales by 4 to 400 x 200, centred at x = -100. Center leaves 100 x 50 at (50, 75).
    for (const Case& c : cases) {
        view.setContentMode(c.mode);
        EXPECT_EQ(view.imageRect(), c.rect) << int(c.mode);
    }
    // An empty image has nothing to place, so the rectangle comes out empty.
    view.setImage(QImage());
    EXPECT_TRUE(view.imageRect().isEmpty());
}

TEST(ImageView, DoubleResolutionFramesFillTheSamePoints)
{
    QTemporaryDir dir;
    QString path = dir.filePath("frame.png");
    QImage pixels(640, 960, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    ASSERT_TRUE(pixels.save(path));

    // 640 x 960 pixels at a ratio of 2 are 320 x 480 points, which is why TopLeft later fills the
    // 320 x 480 view exactly.
    QImage retina = ImageLoader::load(path, 2.0);
    EXPECT_EQ(retina.size(), QSize(640, 960));
    EXPECT_EQ(retina.devicePixelRatio(), 2.0);
    EXPECT_EQ(ImageLoader::pointSize(retina), QSizeF(320, 480));

    ImageView view(retina);
    view.resize(320, 480);
    view.setContentMode(ImageView::ContentMode::TopLeft);
    EXPECT_EQ(view.imageRect(), QRectF(0, 0, 320, 480));
    // It really paints: the widget's own rendering shows the image.
    QImage rendered = view.grab().toImage();
    EXPECT_EQ(rendered.pixelColor(rendered.width() / 2, rendered.height() / 2), QColor(Qt::blue));

    EXPECT_TRUE(ImageLoader::load(dir.filePath("missing.png")).isNull());
}

}
