#pragma once

#include <QRect>
#include <QString>

// The close button of the sharing panels, in the top right corner of its parent's frame (on a phone
// slightly outside it). Main thread.

namespace platform {
class Button;
}
class QWidget;

namespace zolto {

class ShareCloseButton {
public:
    static inline const QString kImage = QStringLiteral("mediaClose.png");
    static inline const QString kImageIpad = QStringLiteral("mediaCloseIpad.png");

    ShareCloseButton() = delete;

    static platform::Button* buttonWithParentFrame(const QRect& parentFrame, QWidget* parent);
    // Where the button goes for a picture of the given size.
    static QRect frameFor(const QRect& parentFrame, QSize imageSize, bool ipad);
};

}
