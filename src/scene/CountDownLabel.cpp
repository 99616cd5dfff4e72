#include "scene/CountDownLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zolto {

namespace {

const QColor kPill(22, 22, 26, 230);
const QColor kRim(255, 255, 255, 235);
const QColor kDigits(255, 255, 255);
const QColor kRecordingDot(235, 38, 38);

}

CountDownLabel::CountDownLabel(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    // It lies over the record button's lower edge: a press there belongs to the button, as
    // labels take no touches.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setFamily("DejaVu Sans");
    f.setBold(true);
    setFont(f);
}

int CountDownLabel::digitPixelSize(int frameHeight)
{
    // DejaVu's digits are about 0.73 of the pixel size tall, so they fill 0.8 of the pill.
    return std::max(8, int(frameHeight * 1.1));
}

void CountDownLabel::paintEvent(QPaintEvent*)
{
    if (text().isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const double radius = frame.height() / 2;
    p.setPen(QPen(kRim, 1.5));
    p.setBrush(kPill);
    p.drawRoundedRect(frame, radius, radius);

    // The dot sits in the pill's rounded start; the digits are centred in the rest of it.
    const double dot = frame.height() * 0.2;
    const QPointF dotCentre(frame.left() + radius, frame.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(kRecordingDot);
    p.drawEllipse(dotCentre, dot, dot);

    QFont f = font();
    f.setPixelSize(digitPixelSize(height()));
    p.setFont(f);
    p.setPen(kDigits);
    const QRectF digits(dotCentre.x() + dot, frame.top(), frame.right() - radius * 0.6 - (dotCentre.x() + dot), frame.height());
    QPainterPath path;
    // Centred by the digits' own ink, not the font's line box, so they sit in the middle.
    const QRectF ink = QFontMetricsF(f).tightBoundingRect(text());
    const QPointF origin(digits.center().x() - ink.center().x(), digits.center().y() - ink.center().y());
    path.addText(origin, f, text());
    p.setBrush(kDigits);
    p.drawPath(path);
}

}
