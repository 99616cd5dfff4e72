/*
 * Draws a bundle picture stretched over the frame, plus centred text, at the button's own opacity.
 * A repeating timer flips that opacity for the blink, and every change repaints.
 */
#include "scene/RecordButton.h"

#include "platform/core/Bundle.h"
#include "platform/graphics/ImageLoader.h"

#include <QPainter>

namespace zolto {

RecordButton::RecordButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void RecordButton::setBackgroundImage(const QString& name)
{
    // A repeated name keeps the loaded image; a name with no bundle path leaves a null image, so
    // only the text is drawn.
    if (name == m_imageName)
        return;
    m_imageName = name;
    QString path = platform::Bundle::pathForResource(name, QString());
    m_image = path.isEmpty() ? QImage() : platform::ImageLoader::load(path);
    update();
}

void RecordButton::setAlpha(double alpha)
{
    m_alpha = alpha;
    update();
}

void RecordButton::startPulse(double minAlpha, double period)
{
    m_pulse.start(period, true, [this, minAlpha] { setAlpha(m_alpha < 1.0 ? 1.0 : minAlpha); });
    setAlpha(minAlpha);
}

void RecordButton::stopPulse()
{
    m_pulse.stop();
    setAlpha(1.0);
}

void RecordButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Pressed dims by a further 0.7: alpha 0.5 paints at 0.35.
    painter.setOpacity(m_alpha * (isDown() ? 0.7 : 1.0));
    if (!m_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_image);
    }
    if (!text().isEmpty())
        painter.drawText(rect(), Qt::AlignCenter, text());
}

}
