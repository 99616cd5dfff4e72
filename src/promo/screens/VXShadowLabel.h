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
    int minimumFontSize() const { return m_minimumPixels; }
    // Room kept free of text at the left and the right.
    void setHorizontalMargin(int points);
    int maximumLines() const { return m_maximumLines; }
    // Where the text goes: the frame less the margins.
    QRect textRect() const { return rect().adjusted(m_margin, 0, -m_margin, 0); }
    // The text as drawn: cut with an ellipsis when one line holds it even at the smallest size.
    QString shownText() const;
    // The font the text is drawn with in the current frame.
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textFlags() const;
    QString shownText(const QFont& fitted) const;

    int m_maximumLines;
    int m_minimumPixels = 8;
    int m_margin = 0;
};

}
