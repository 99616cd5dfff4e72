#pragma once

#include <QLabel>

// The apps grid's white titles: plain text (server texts never turn into markup), centred, drawn
// over a black shadow one point down and right, and set smaller, down to a minimum size, when the
// text does not fit the label's width (or, with several lines, its frame). Main thread.

namespace zolto {

class VXShadowLabel : public QLabel {
public:
    VXShadowLabel(const QFont& font, int maximumLines, QWidget* parent = nullptr);

    void setMinimumFontSize(int pixels) { m_minimumPixels = pixels; }
    int maximumLines() const { return m_maximumLines; }
    // The font the text is drawn with in the current frame.
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textFlags() const;

    int m_maximumLines;
    int m_minimumPixels = 8;
};

}
