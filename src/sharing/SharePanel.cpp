/*
 * Gives the sharing panels their common frame and builders. Each add helper creates a child widget
 * from the phone or tablet metrics, places it relative to the panel's own size, shows it and
 * returns it to the caller. clear deletes those children so that a later load starts empty.
 */
#include "sharing/SharePanel.h"

#include "platform/core/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "sharing/ShareCloseButton.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/VXProgressBar.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace zolto {

SharePanel::SharePanel(QWidget* parent)
    : QWidget(parent)
{
    setGeometry(panelFrame());
    setAttribute(Qt::WA_NoSystemBackground);
}

QRect SharePanel::panelFrame()
{
    return ShareImages::isIpad() ? QRect(0, 0, 540, 620) : QRect(0, 0, 320, 480);
}

QSize SharePanel::progressBarSize()
{
    return ShareImages::isIpad() ? QSize(390, 81) : QSize(195, 41);
}

bool SharePanel::onScreenKeyboardShown()
{
    const QInputMethod* inputMethod = QGuiApplication::inputMethod();
    // A missing input method counts as no keyboard.
    return inputMethod && inputMethod->isVisible();
}

void SharePanel::clear()
{
    // Only direct children are taken; their own children go with them when each one is deleted.
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
}

platform::ImageView* SharePanel::addCentredImage(const QString& phone, const QString& tablet, int y)
{
    QImage image = ShareImages::named(phone, tablet);
    if (image.isNull())
        return nullptr;
    QSize size = ShareImages::pointSize(image);
    auto* view = new platform::ImageView(image, this);
    // Centred horizontally: a 200-point-wide image on a 320-point panel sits at x 60.
    view->setGeometry((width() - size.width()) / 2, y, size.width(), size.height());
    view->show();
    return view;
}

platform::ImageView* SharePanel::addCentredImageAroundY(const QString& phone, const QString& tablet, int centreY)
{
    QSize size = ShareImages::pointSize(ShareImages::named(phone, tablet));
    // The top comes from the picture's height: a picture 100 high around y 240 gets its top at
    // 190.
    return addCentredImage(phone, tablet, centreY - size.height() / 2);
}

VXProgressBar* SharePanel::addProgressBar()
{
    QSize size = progressBarSize();
    // Centred both ways: on a phone the 195x41 bar lands at (62, 219).
    auto* bar = new VXProgressBar(QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()), this);
    bar->setProgress(0);
    bar->show();
    return bar;
}

ShareLabel* SharePanel::addLabel(const QRect& frame, const QString& text)
{
    auto* label = new ShareLabel(frame, this);
    label->setText(platform::Strings::localized(text));
    label->setAlignment(Qt::AlignCenter);
    label->show();
    return label;
}

platform::Button* SharePanel::addCloseButton()
{
    platform::Button* button = ShareCloseButton::buttonWithParentFrame(rect(), this);
    button->show();
    return button;
}

}
