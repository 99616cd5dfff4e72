/*
 * Spins a twelve-spoke wheel. startAnimating shows the widget and starts m_timer with a callback
 * that advances m_step and repaints. paintEvent fades each spoke according to how far it is behind
 * m_step.
 */
#include "promo/util/VXActivityIndicator.h"

#include <QPainter>

namespace zolto {

namespace {

constexpr int kSpokes = 12;

}

VXActivityIndicator::VXActivityIndicator(QWidget* parent)
    : QWidget(parent)
{
    resize(kLargeSize, kLargeSize);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void VXActivityIndicator::startAnimating()
{
    // Further starts while animating are ignored, so the timer is not started twice.
    if (m_animating)
        return;
    m_animating = true;
    show();
    m_timer.start(1.0 / kSpokes, true, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void VXActivityIndicator::stopAnimating()
{
    // m_step is kept, so a restart continues from the same spoke.
    m_animating = false;
    m_timer.stop();
    hide();
}

void VXActivityIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void VXActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    // Drawing uses a 100-unit square centred on the widget and scaled to its shorter side; at 37
    // points, one unit is 0.37 points.
    painter.scale(side / 100.0, side / 100.0);
    for (int i = 0; i < kSpokes; ++i) {
        QColor color = m_color;
        // The newest spoke is solid; the older ones fade behind it.
        const int age = (m_step - i + kSpokes) % kSpokes;
        // Alpha falls from 1 at age 0 to 0.25 at age 11; age 4 gives 1 - 0.75*4/11 ≈ 0.73.
        color.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Each spoke is a 10 x 26 capsule lying 22 to 48 units above the centre, turned 30 degrees
        // further for each index.
        painter.drawRoundedRect(QRectF(-5, -48, 10, 26), 5, 5);
        painter.restore();
    }
}

}
