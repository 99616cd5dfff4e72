#pragma once

#include <QAbstractButton>
#include <QImage>

// A custom button of the promotion screens: a background picture stretched over its frame, an
// optional picture in front (with rounded corners when asked) and an optional title. Screens act on
// pressed() (touch-down), as the library's buttons do. Titles are plain text. Main thread.

namespace zolto {

class VXImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit VXImageButton(QWidget* parent = nullptr);

    void setBackgroundImage(const QImage& image);
    const QImage& backgroundImage() const { return m_background; }
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setCornerRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    // The background picture's size in points (empty without one).
    QSize backgroundSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_background;
    QImage m_image;
    double m_cornerRadius = 0;
};

}
