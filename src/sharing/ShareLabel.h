#pragma once

#include <QLabel>

// The sharing screens' white text: bold 18 on a clear background, drawn with a soft black shadow,
// made smaller when it does not fit its frame. Main thread.

namespace zolto {

class ShareLabel : public QLabel {
public:
    explicit ShareLabel(const QRect& frame, QWidget* parent = nullptr);

    // The font at most as big as font that fits text into bounds (wrapped when wrap is set), down to
    // minimumPixels; shared by the sharing screens' labels.
    static QFont fittedFont(QFont font, const QString& text, const QSize& bounds, bool wrap, int minimumPixels = 8);
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
