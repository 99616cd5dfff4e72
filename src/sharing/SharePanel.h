#pragma once

#include <QString>
#include <QWidget>

// The base of the sharing screen's panels: a clear view of the screen's size (320x480 on a phone,
// 540x620 on a tablet) whose load operation builds its widgets. Loading again first removes what
// the last load built, so a panel shown several times in one share holds one set of widgets. Also
// the pieces the panels share: a centred logo and a progress bar in the middle. Main thread.

namespace platform {
class Button;
class ImageView;
}

namespace zolto {

class ShareLabel;
class SharePanelTarget;
class VXProgressBar;

class SharePanel : public QWidget {
public:
    explicit SharePanel(QWidget* parent = nullptr);

    static QRect panelFrame();
    static QSize progressBarSize();
    // Whether an on-screen keyboard covers part of the screen now. A desktop's keyboard is on the
    // desk: then nothing needs to move out of its way.
    static bool onScreenKeyboardShown();

protected:
    // Room between a result's outlined title and the picture or label below it.
    static constexpr int kTitleGap = 6;

    // Removes the widgets of the last load.
    void clear();
    // An image view of the picture, horizontally centred with its top at y; null when missing.
    platform::ImageView* addCentredImage(const QString& phone, const QString& tablet, int y);
    // The same with its centre at y.
    platform::ImageView* addCentredImageAroundY(const QString& phone, const QString& tablet, int centreY);
    VXProgressBar* addProgressBar();
    ShareLabel* addLabel(const QRect& frame, const QString& text);
    platform::Button* addCloseButton();
};

}
