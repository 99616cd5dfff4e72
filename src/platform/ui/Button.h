#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPointF>
#include <array>
#include <optional>

class QVariantAnimation;

// A button drawn from pictures: a background image and a foreground image per state, a title per
// state with its colour and shadow colour, title insets and a title that shrinks to fit its width.
// A state without its own value shows the normal state's. While the button is held down it draws
// its highlighted state; pressed() fires at touch-down, clicked() on release inside. Sizes are
// points of the scene. Main thread.

namespace platform {

class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 3 };

    explicit Button(QWidget* parent = nullptr);

    void setBackgroundImage(const QImage& image, State state = State::Normal);
    // Shows a new normal background by turning the button over about its vertical axis (the left
    // edge towards the viewer when fromLeft), in seconds, easing in and out. A hidden button
    // changes at once. The button takes touches all the while.
    void flipToBackgroundImage(const QImage& image, double seconds, bool fromLeft = true);
    bool isFlipping() const;
    void setImage(const QImage& image, State state = State::Normal);
    void setTitle(const QString& title, State state = State::Normal);
    void setTitleColor(const QColor& color, State state = State::Normal);
    void setTitleShadowColor(const QColor& color, State state = State::Normal);
    void setTitleShadowOffset(QPointF offset);
    void setTitleEdgeInsets(QMargins insets);
    // The title is drawn smaller, down to the minimum size, when it does not fit its width.
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    void setMinimumFontSize(double points);

    State state() const;
    // What the given state shows (the normal state's value when it has none of its own).
    QImage backgroundImage(State state) const;
    QImage image(State state) const;
    QString title(State state) const;
    QColor titleColor(State state) const;
    std::optional<QColor> titleShadowColor(State state) const;
    QPointF titleShadowOffset() const { return m_shadowOffset; }
    QMargins titleEdgeInsets() const { return m_titleInsets; }
    QString currentTitle() const { return title(state()); }
    // The font the title is drawn with at the button's width (after shrinking).
    QFont fittedTitleFont() const;
    // The size of the normal background image in points; empty without one.
    QSize backgroundSize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template<typename T> using PerState = std::array<std::optional<T>, 4>;
    template<typename T> static std::optional<T> pick(const PerState<T>& values, State state);

    void finishFlip();

    PerState<QImage> m_backgrounds, m_images;
    // The running flip: the button's look before and after, and how far it turned (0..1, eased).
    QVariantAnimation* m_flip = nullptr;
    QImage m_flipFront, m_flipBack;
    double m_flipProgress = 0;
    bool m_flipFromLeft = true;
    PerState<QString> m_titles;
    PerState<QColor> m_titleColors, m_shadowColors;
    QPointF m_shadowOffset;
    QMargins m_titleInsets;
    bool m_adjustsFontSize = false;
    double m_minimumFontSize = 8;
};

}
