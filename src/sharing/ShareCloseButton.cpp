/*
 * Builds the sharing panels' close button. It loads the device's close picture, uses a fixed size
 * when the picture gives none, and places the button with frameFor.
 */
#include "sharing/ShareCloseButton.h"

#include "platform/ui/Button.h"
#include "sharing/ShareImages.h"

namespace zolto {

QRect ShareCloseButton::frameFor(const QRect& r, QSize image, bool ipad)
{
    const QPoint d = ipad ? QPoint(0, 0) : QPoint(4, -2);
    // On a phone, a parent frame 300 wide at x 10 and a 30-point picture give x 10 + 300 - 30 + 4
    // = 284 and y -2. The parent's own y is never added.
    return QRect(r.x() + r.width() - image.width() + d.x(), d.y(), image.width(), image.height());
}

platform::Button* ShareCloseButton::buttonWithParentFrame(const QRect& parentFrame, QWidget* parent)
{
    const bool ipad = ShareImages::isIpad();
    auto* button = new platform::Button(parent);
    button->setObjectName("shareCloseButton");
    QImage image = ShareImages::named(kImage, kImageIpad);
    QSize size = ShareImages::pointSize(image);
    if (size.isEmpty())
        size = ipad ? QSize(44, 44) : QSize(30, 30);
    button->setBackgroundImage(image);
    button->setGeometry(frameFor(parentFrame, size, ipad));
    return button;
}

}
