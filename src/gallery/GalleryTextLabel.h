#pragma once

#include <QFont>
#include <QLabel>
#include <QStringList>

// A text label of the gallery's rows: plain text wrapped at words into at most a number of lines
// (and no more than fit its height), the last line ending in "…" when the text goes on. A label
// that adjusts its font size first draws smaller, down to a minimum size, before it cuts anything.
// It draws exactly shownLines() in fittedFont(), so what it shows can be checked against its frame.
// Main thread.

namespace zolto {

class GalleryTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit GalleryTextLabel(QWidget* parent = nullptr);

    void setNumberOfLines(int lines);
    int numberOfLines() const { return m_numberOfLines; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    void setMinimumFontSize(int pixels);

    // The font and the lines drawn at the label's current size.
    QFont fittedFont() const;
    QStringList shownLines() const;
    // True when the lines drawn hold the whole text, nothing cut.
    bool showsWholeText() const;

    // The height that this many lines of the font take.
    static int linesHeight(const QFont& font, int lines);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Fit {
        QFont font;
        QStringList lines;
        bool whole = true;
    };
    const Fit& fit() const;
    Fit fitWith(const QFont& font) const;

    int m_numberOfLines = 1;
    bool m_adjustsFontSize = false;
    int m_minimumFontSize = 8;
    // The fit of the last text, size and font asked about.
    mutable Fit m_fit;
    mutable QString m_fitKey;
};

}
