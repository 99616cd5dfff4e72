/*
 * Draws a label's text as outlined glyphs instead of through QLabel's own painting. lines() picks
 * a font that fits the widget less the outline's width and, when word wrap is on, breaks the text
 * into whole-word lines. paintEvent turns those lines into one path, each line centred
 * horizontally and the block centred vertically, then strokes the path with the outline pen and
 * fills it white on top.
 */
#include "sharing/VXBorderLabel.h"

#include "platform/ui/Fonts.h"
#include "sharing/ShareLabel.h"

#include <QPainter>
#include <QPainterPath>

namespace zolto {

namespace {

// Greedy: each word joins the current line unless the joined line would be wider than width, and a
// word wider than width on its own still gets a line rather than being split.
QStringList wrapWords(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    // The last line is only pushed here; an empty or all-blank text gives no lines.
    if (!line.isEmpty())
        lines << line;
    return lines;
}

}

VXBorderLabel::VXBorderLabel(const QRect& frame, QWidget* parent)
    : QLabel(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAlignment(Qt::AlignCenter);
    setFont(platform::Fonts::boldSystem(32));
    setStyleSheet("color: white; background: transparent;");
}

QStringList VXBorderLabel::lines(QFont* fontOut) const
{
    // The outline reaches half its width beyond the letters.
    const QSize room = rect().size() - QSize(int(kOutlineWidth), int(kOutlineWidth));
    // With a 300×80 label the font is fitted to 295×75, which leaves half of the 5-point outline
    // on each side.
    QFont f = ShareLabel::fittedFont(font(), text(), room, wordWrap());
    if (fontOut)
        *fontOut = f;
    // Without wrapping the whole text is a single line, spaces and all.
    if (!wordWrap())
        return { text() };
    return wrapWords(text(), QFontMetrics(f), room.width());
}

void VXBorderLabel::paintEvent(QPaintEvent*)
{
    QFont f;
    const QStringList textLines = lines(&f);
    QFontMetricsF metrics(f);
    QPainterPath path;
    const double lineHeight = metrics.height();
    // Example: height 100, two lines of height 30 and ascent 24 give a first baseline of (100 -
    // 60) / 2 + 24 = 44.
    double y = (height() - lineHeight * textLines.size()) / 2 + metrics.ascent();
    for (const QString& line : textLines) {
        double x = (width() - metrics.horizontalAdvance(line)) / 2;
        path.addText(QPointF(x, y), f, line);
        y += lineHeight;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroking before filling lets the white fill cover the inner half of the stroke, so only the
    // outer half shows as outline.
    painter.strokePath(path, QPen(kOutlineColor, kOutlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, Qt::white);
}

}
