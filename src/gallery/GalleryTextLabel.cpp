/*
 * A QLabel that paints its own text in up to a set number of lines, splitting the text itself and
 * cutting the last line with an ellipsis, optionally shrinking the font a pixel at a time until
 * the whole text fits. fit() works out the lines and font and caches them under a key built from
 * every input. paintEvent and the three accessors read that cached result. Setters and resize or
 * font changes only schedule a repaint, and the key picks up the change on the next call.
 */
#include "gallery/GalleryTextLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace zolto {

GalleryTextLabel::GalleryTextLabel(QWidget* parent)
    : QLabel(parent)
{
    // Server texts are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
}

void GalleryTextLabel::setNumberOfLines(int lines)
{
    // Values below one become one. Word wrap is turned on only for several lines, though painting
    // uses the label's own split.
    m_numberOfLines = std::max(1, lines);
    setWordWrap(m_numberOfLines > 1);
    update();
}

void GalleryTextLabel::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSize = adjusts;
    update();
}

void GalleryTextLabel::setMinimumFontSize(int pixels)
{
    // Kept at one or more, so the shrinking loop in fit() never reaches a zero pixel size.
    m_minimumFontSize = std::max(1, pixels);
    update();
}

int GalleryTextLabel::linesHeight(const QFont& font, int lines)
{
    const QFontMetrics metrics(font);
    // The first line takes the full font height and each further line adds the line spacing; for
    // example, height 16, spacing 18 and three lines give 16 + 2 × 18 = 52.
    return lines <= 0 ? 0 : metrics.height() + (lines - 1) * metrics.lineSpacing();
}

GalleryTextLabel::Fit GalleryTextLabel::fitWith(const QFont& font) const
{
    Fit result;
    result.font = font;
    const QFontMetrics metrics(font);
    const int width = std::max(1, this->width());
    int room = 1;
    // room is the number of lines that fit in the label's height, at most m_numberOfLines. It is
    // at least one even when a single line is taller than the label.
    while (room < m_numberOfLines && linesHeight(font, room + 1) <= height())
        ++room;
    // Line ends count as spaces: the label's lines are its own.
    QString rest = text().simplified();
    while (!rest.isEmpty()) {
        // With room 1 the first pass is already the last line, so a one-line label only elides.
        if (int(result.lines.size()) == room - 1) {
            // The last line takes what is left, cut with "…" when it is too long.
            const QString last = metrics.elidedText(rest, Qt::ElideRight, width);
            result.whole = last == rest;
            result.lines << last;
            break;
        }
        QTextLayout layout(rest, font);
        QTextOption option;
        // A word longer than a whole line is broken where the line ends.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        layout.endLayout();
        // The layout measures in fractions of a pixel; what is drawn must fit in whole ones.
        int take = std::max(1, line.textLength());
        // Drops one character at a time until the trimmed piece fits in whole pixels. It never
        // goes below one character, so each pass consumes text and the outer loop ends.
        while (take > 1 && metrics.horizontalAdvance(rest.left(take).trimmed()) > width)
            --take;
        result.lines << rest.left(take).trimmed();
        rest = rest.mid(take).trimmed();
    }
    return result;
}

const GalleryTextLabel::Fit& GalleryTextLabel::fit() const
{
    // Every input to the fit is in the key, so changing any of them recomputes on the next call
    // without the setters clearing the cache.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5|%6|%7")
                            .arg(text())
                            .arg(width())
                            .arg(height())
                            .arg(font().toString())
                            .arg(m_numberOfLines)
                            .arg(m_adjustsFontSize)
                            .arg(m_minimumFontSize);
    if (key == m_fitKey)
        return m_fit;
    QFont font = this->font();
    Fit fit = fitWith(font);
    // pixelSize() is -1 for a font sized in points, so such a font is never shrunk.
    while (m_adjustsFontSize && !fit.whole && font.pixelSize() > m_minimumFontSize) {
        font.setPixelSize(font.pixelSize() - 1);
        fit = fitWith(font);
    }
    m_fit = fit;
    m_fitKey = key;
    return m_fit;
}

QFont GalleryTextLabel::fittedFont() const { return fit().font; }

QStringList GalleryTextLabel::shownLines() const { return fit().lines; }

bool GalleryTextLabel::showsWholeText() const { return fit().whole; }

void GalleryTextLabel::paintEvent(QPaintEvent*)
{
    // Painting uses the cached fit, not QLabel's own text layout.
    const Fit& shown = fit();
    if (shown.lines.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(shown.font);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(shown.font);
    const int block = linesHeight(shown.font, int(shown.lines.size()));
    int y = 0;
    // Top is the default. The block of lines is centred or bottom-aligned as a whole, and y goes
    // negative when one line is taller than the label.
    if (alignment() & Qt::AlignVCenter)
        y = (height() - block) / 2;
    else if (alignment() & Qt::AlignBottom)
        y = height() - block;
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString& line : shown.lines) {
        // Each line gets its own rectangle one line high, and TextSingleLine keeps it from
        // wrapping again.
        painter.drawText(QRect(0, y, width(), metrics.height()), int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

void GalleryTextLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A font change only repaints, because the new font reaches fit() through the cache key.
    if (event->type() == QEvent::FontChange)
        update();
}

void GalleryTextLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    update();
}

}
