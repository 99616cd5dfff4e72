/*
 * Draws a button entirely from per-state pictures, titles and colours, keeping each value as an
 * optional slot per state so that a state without its own value falls back to the normal one.
 * Setters fill the slots and repaint, `state()` chooses the slot set for the moment, and
 * `paintEvent` layers background, centred image, a held tint and the title with its shadow. A flip
 * to a new background captures the button before and after the change and, while its animation
 * runs, paints only the turning snapshots instead of the live state.
 */
#include "platform/ui/Button.h"

#include "platform/graphics/ImageLoader.h"
#include "platform/ui/TransitionPainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace platform {

Button::Button(QWidget* parent)
    : QAbstractButton(parent)
{
    // Qt fills no background before `paintEvent`, so only the pictures and title drawn here
    // appear.
    setAttribute(Qt::WA_NoSystemBackground);
    // Clicking never takes keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    // Pressing and releasing repaint the highlighted state.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

// Returns the state's own value when set, otherwise the normal state's. For example, a disabled
// button with no disabled title shows the normal title, or nothing if that is unset too.
template<typename T> std::optional<T> Button::pick(const PerState<T>& values, State state)
{
    if (auto& own = values[std::size_t(state)])
        return own;
    return values[std::size_t(State::Normal)];
}

void Button::setBackgroundImage(const QImage& image, State state)
{
    // A picture set plainly shows at once, even while a flip to another one runs.
    if (state == State::Normal)
        finishFlip();
    // A null image empties the slot, so that state falls back to the normal background again.
    m_backgrounds[std::size_t(state)] = image.isNull() ? std::nullopt : std::optional(image);
    // `sizeHint` follows the normal background's size, so layouts must ask for it again.
    updateGeometry();
    update();
}

void Button::flipToBackgroundImage(const QImage& image, double seconds, bool fromLeft)
{
    // A flip already running is ended first, so its snapshots and animation never mix with the new
    // ones.
    finishFlip();
    // A hidden button or a zero or negative duration skips the animation and just swaps the
    // picture.
    if (!isVisible() || seconds <= 0) {
        setBackgroundImage(image);
        return;
    }
    // The front snapshot is taken before the new background is set, and the back one after. This
    // gives the two faces that `paintFlip` turns between.
    m_flipFront = TransitionPainter::snapshot(this);
    setBackgroundImage(image);
    m_flipBack = TransitionPainter::snapshot(this);
    m_flipFromLeft = fromLeft;
    m_flipProgress = 0;
    m_flip = new QVariantAnimation(this);
    m_flip->setStartValue(0.0);
    m_flip->setEndValue(1.0);
    // Seconds become milliseconds; 0.35 becomes 350.
    m_flip->setDuration(int(seconds * 1000));
    m_flip->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step stores the eased progress and repaints so `paintEvent` draws the turn at
    // that angle.
    connect(m_flip, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_flipProgress = value.toDouble();
        update();
    });
    connect(m_flip, &QVariantAnimation::finished, this, [this] { finishFlip(); });
    m_flip->start();
}

bool Button::isFlipping() const
{
    return m_flip != nullptr;
}

void Button::finishFlip()
{
    if (!m_flip)
        return;
    // `m_flip` is cleared before `stop()`, so a call back into `finishFlip` during the stop finds
    // nothing to finish. Deletion waits for the event loop because this can run from the
    // animation's own finished signal.
    QVariantAnimation* flip = m_flip;
    m_flip = nullptr;
    flip->stop();
    flip->deleteLater();
    m_flipFront = m_flipBack = QImage();
    update();
}

void Button::setImage(const QImage& image, State state)
{
    m_images[std::size_t(state)] = image.isNull() ? std::nullopt : std::optional(image);
    update();
}

void Button::setTitle(const QString& title, State state)
{
    m_titles[std::size_t(state)] = title;
    if (state == State::Normal)
        setText(title); // keeps text() and accessibility in step
    update();
}

void Button::setTitleColor(const QColor& color, State state)
{
    m_titleColors[std::size_t(state)] = color;
    update();
}

void Button::setTitleShadowColor(const QColor& color, State state)
{
    m_shadowColors[std::size_t(state)] = color;
    update();
}

void Button::setTitleShadowOffset(QPointF offset)
{
    m_shadowOffset = offset;
    update();
}

void Button::setTitleEdgeInsets(QMargins insets)
{
    m_titleInsets = insets;
    update();
}

void Button::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSize = adjusts;
    update();
}

void Button::setMinimumFontSize(double points)
{
    m_minimumFontSize = points;
    update();
}

Button::State Button::state() const
{
    // The order sets priority: a disabled button never shows held or selected, and a held checked
    // button shows highlighted.
    if (!isEnabled())
        return State::Disabled;
    if (isDown())
        return State::Highlighted;
    if (isCheckable() && isChecked())
        return State::Selected;
    return State::Normal;
}

QImage Button::backgroundImage(State state) const
{
    return pick(m_backgrounds, state).value_or(QImage());
}

QImage Button::image(State state) const
{
    return pick(m_images, state).value_or(QImage());
}

QString Button::title(State state) const
{
    return pick(m_titles, state).value_or(QString());
}

QColor Button::titleColor(State state) const
{
    // Without any colour set, titles are white.
    return pick(m_titleColors, state).value_or(QColor(Qt::white));
}

std::optional<QColor> Button::titleShadowColor(State state) const
{
    return pick(m_shadowColors, state);
}

QSize Button::backgroundSize() const
{
    QImage background = backgroundImage(State::Normal);
    return background.isNull() ? QSize() : ImageLoader::pointSize(background).toSize();
}

QSize Button::sizeHint() const
{
    QSize size = backgroundSize();
    // Without a normal background, the hint is a 44 by 44 square.
    return size.isEmpty() ? QSize(44, 44) : size;
}

QFont Button::fittedTitleFont() const
{
    QFont f = font();
    const QString text = currentTitle();
    if (!m_adjustsFontSize || text.isEmpty())
        return f;
    // The font steps down one pixel at a time while the title is wider than the width inside the
    // insets, stopping at the minimum (never below 1). For example, at 20 px a title 130 wide in
    // 100 of room shrinks until it fits or reaches the minimum.
    const int available = std::max(0, width() - m_titleInsets.left() - m_titleInsets.right());
    // A font set in points reports pixel size -1, so the size it resolves to is read instead.
    int pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    const int minimum = std::max(1, int(m_minimumFontSize));
    while (pixels > minimum && QFontMetrics(f).horizontalAdvance(text) > available) {
        --pixels;
        f.setPixelSize(pixels);
    }
    return f;
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // During a flip, only the turning snapshots are drawn; the title and state tint are already
    // inside them.
    if (m_flip) {
        TransitionPainter::paintFlip(painter, QRectF(rect()), m_flipFront, m_flipBack, m_flipProgress, m_flipFromLeft);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const State current = state();

    if (QImage background = backgroundImage(current); !background.isNull())
        painter.drawImage(QRectF(rect()), background);
    if (QImage picture = image(current); !picture.isNull()) {
        QSizeF size = ImageLoader::pointSize(picture);
        painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture);
    }
    // A held button without a picture of its own for that state still shows that it is held.
    if (current == State::Highlighted && !m_backgrounds[std::size_t(State::Highlighted)]
        && !m_images[std::size_t(State::Highlighted)])
        painter.fillRect(rect(), QColor(0, 0, 0, 60));

    const QString text = title(current);
    if (text.isEmpty())
        return;
    painter.setFont(fittedTitleFont());
    QRect textRect = rect().marginsRemoved(m_titleInsets);
    // The shadow is drawn first, so the title covers it; it needs both a colour and a non-zero
    // offset.
    if (auto shadow = titleShadowColor(current); shadow && !m_shadowOffset.isNull()) {
        painter.setPen(*shadow);
        painter.drawText(QRectF(textRect).translated(m_shadowOffset), Qt::AlignCenter, text);
    }
    painter.setPen(titleColor(current));
    painter.drawText(textRect, Qt::AlignCenter, text);
}

}
