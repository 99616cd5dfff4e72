#pragma once

#include <QImage>
#include <QWidget>

// A widget that shows one image inside its frame, laid out by a content mode (scale to fill, aspect
// fit, aspect fill, centre, top-left). Images are measured in points (pixels / device pixel ratio),
// so a double-resolution frame fills the same points as a plain one. No background is painted, so
// an image view with transparent pixels lets its parent show through. Main thread.

namespace platform {

class ImageView : public QWidget {
    Q_OBJECT
public:
    // The numbers are the ones layouts store.
    enum class ContentMode {
        ScaleToFill = 0,
        ScaleAspectFit = 1,
        ScaleAspectFill = 2,
        Center = 4,
        TopLeft = 9,
    };

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QImage& image, QWidget* parent = nullptr);

    const QImage& image() const { return m_image; }
    // A null image clears the view.
    void setImage(const QImage& image);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // 0 (invisible) to 1 (opaque); the image is drawn with this opacity.
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);

    // Where the image is drawn, in the widget's coordinates (points); empty without an image.
    QRectF imageRect() const;
    // How many times the image was set; lets owners and tests see redraws that did not happen.
    int imageChangeCount() const { return m_imageChangeCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    int m_imageChangeCount = 0;
    double m_alpha = 1.0;
};

}
