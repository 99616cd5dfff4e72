#pragma once

#include "platform/core/RunLoop.h"

#include <QAbstractButton>
#include <QImage>
#include <QString>

// The scene's record button: a custom button whose background picture (a bundle image) fills its
// frame and changes while recording, with an alpha of its own for the blink. Main thread.

namespace zolto {

class RecordButton : public QAbstractButton {
public:
    explicit RecordButton(QWidget* parent = nullptr);

    // The bundle image of that name (root folder) for the normal state.
    void setBackgroundImage(const QString& name);
    QString backgroundImageName() const { return m_imageName; }
    const QImage& backgroundImage() const { return m_image; }
    void setAlpha(double alpha);
    double alpha() const { return m_alpha; }
    // Fades between full alpha and minAlpha, one way per period, until stopPulse() (which shows
    // the button fully again).
    void startPulse(double minAlpha, double period);
    void stopPulse();
    bool pulsing() const { return m_pulse.isRunning(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_imageName;
    QImage m_image;
    double m_alpha = 1.0;
    platform::Timer m_pulse;
};

}
