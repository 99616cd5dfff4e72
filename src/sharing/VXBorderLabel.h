#pragma once

#include <QColor>
#include <QLabel>

// The sharing screens' titles: bold 32, centred, white letters with a 5-point blue-grey outline
// (round joins). A title that does not fit is made smaller; wrapped titles keep whole words on a
// line. Main thread.

namespace zolto {

class VXBorderLabel : public QLabel {
public:
    static constexpr double kOutlineWidth = 5;
    static inline const QColor kOutlineColor = QColor::fromRgbF(0.568f, 0.647f, 0.717f);

    explicit VXBorderLabel(const QRect& frame, QWidget* parent = nullptr);

    // The lines the title is drawn in, with the font it is drawn at.
    QStringList lines(QFont* font = nullptr) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
