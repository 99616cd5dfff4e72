#pragma once

#include "platform/core/RunLoop.h"

#include <QColor>
#include <QWidget>

// A spinning wheel of twelve spokes that shows something is loading, in the large white style
// (37 x 37 points) unless told otherwise. Hidden while stopped. Main thread only.

namespace zolto {

class VXActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLargeSize = 37;

    explicit VXActivityIndicator(QWidget* parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::Timer m_timer;
    QColor m_color { Qt::white };
    int m_step = 0;
    bool m_animating = false;
};

}
