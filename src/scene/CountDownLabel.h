#pragma once

#include <QLabel>

// The countdown of a recording's last seconds, under the record button: white digits on a dark
// pill that fills the label's frame, with a red recording dot, so it reads at a glance over any
// part of the kitchen. Shows nothing while its text is empty. Main thread.

namespace zolto {

class CountDownLabel : public QLabel {
public:
    explicit CountDownLabel(QWidget* parent = nullptr);

    // The digits' pixel size for a frame of that height: as large as the pill allows.
    static int digitPixelSize(int frameHeight);

protected:
    void paintEvent(QPaintEvent*) override;
};

}
