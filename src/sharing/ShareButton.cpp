/*
 * Builds the buttons of the share menus: a background picture sized in points, an optional icon on
 * the left, and a bold black title with shadows that shrinks to fit. The icon is a named direct
 * child, so iconView can find it later.
 */
#include "sharing/ShareButton.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "sharing/ShareImages.h"

namespace zolto {

namespace {
const char* const kIconName = "shareButtonIcon";
}

int ShareButton::inset()
{
    // The same inset separates the icon from the button's left edge.
    return ShareImages::isIpad() ? 13 : 10;
}

platform::Button* ShareButton::buttonWithText(const QString& title, const QString& icon, QPoint at, QWidget* parent)
{
    const bool ipad = ShareImages::isIpad();
    auto* button = new platform::Button(parent);
    QImage background = ShareImages::named(kBackground, kBackgroundIpad);
    QSize size = ShareImages::pointSize(background);
    // A missing background gives an empty size, and the fallback matches Preshare's button sizes.
    if (size.isEmpty())
        size = ipad ? QSize(332, 68) : QSize(244, 48); // the picture's own size, when it is missing
    button->setGeometry(QRect(at, size));
    button->setBackgroundImage(background);

    const int d = inset();
    QImage iconImage = ShareImages::named(icon);
    if (!iconImage.isNull()) {
        QSize iconSize = ShareImages::pointSize(iconImage);
        auto* view = new platform::ImageView(iconImage, button);
        view->setObjectName(kIconName);
        view->setGeometry(d, (size.height() - iconSize.height()) / 2, iconSize.width(), iconSize.height());
        // Clicks on the icon pass through to the button.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        const int side = d + iconSize.width();
        // The title is inset by the icon's side on both edges so it stays centred. With a 30-point
        // icon on a phone, that is 40 points on each side.
        button->setTitleEdgeInsets(QMargins(side, 0, side, 0));
    }
    button->setTitleColor(Qt::black);
    button->setFont(platform::Fonts::boldSystem(ipad ? 24 : 18));
    button->setAdjustsFontSizeToFitWidth(true);
    button->setMinimumFontSize(8);
    button->setTitleShadowColor(Qt::white);
    button->setTitleShadowColor(Qt::darkGray, platform::Button::State::Highlighted);
    button->setTitleShadowOffset(QPointF(0, 1));
    button->setTitle(title);
    return button;
}

platform::ImageView* ShareButton::iconView(const platform::Button* button)
{
    return button ? button->findChild<platform::ImageView*>(kIconName, Qt::FindDirectChildrenOnly) : nullptr;
}

}
