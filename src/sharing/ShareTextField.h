#pragma once

#include <QLineEdit>

// A one-line text field of the sharing forms on a background picture: the picture gives its size,
// the text keeps 10 points from both sides and sits centred vertically. Main thread.

namespace zolto {

class ShareTextField : public QLineEdit {
public:
    static constexpr int kInset = 10;

    ShareTextField(const QString& imageName, QPoint at, QWidget* parent = nullptr);

    // Where the text goes inside the given bounds.
    static QRect textRectForBounds(const QRect& bounds);
    static QRect editingRectForBounds(const QRect& bounds) { return textRectForBounds(bounds); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_background;
};

}
