#pragma once

#include <QPoint>
#include <QString>

// The sharing screens' big buttons: a background picture (its size is the button's), an icon at
// the left and a black bold title centred between equal margins, with a white shadow that turns
// dark grey while the button is held. Main thread.

namespace platform {
class Button;
class ImageView;
}
class QWidget;

namespace zolto {

class ShareButton {
public:
    static inline const QString kBackground = QStringLiteral("shareButton.png");
    static inline const QString kBackgroundIpad = QStringLiteral("shareButtonIpad.png");

    ShareButton() = delete;

    // icon may name a missing picture: the button then has no icon view and no title insets.
    static platform::Button* buttonWithText(const QString& title, const QString& icon, QPoint at, QWidget* parent);
    // The icon view of a button made here, or null.
    static platform::ImageView* iconView(const platform::Button* button);
    static int inset();
};

}
