/*
 * Builds a screen-sized message widget and takes it down again. loadViews fills it with a centred
 * background, an optional icon, a wrapped bold label and a close button, replacing any earlier
 * set, and stores the continuation. The close button's buttonClicked hides the widget, schedules
 * its deletion and then runs that continuation.
 */
#include "sharing/ShareMessage.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "sharing/ShareCloseButton.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"

#include <QPointer>

namespace zolto {

ShareMessage::ShareMessage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("ShareMessage");
    setGeometry(ShareImages::isIpad() ? QRect(0, 0, 540, 620) : QRect(0, 0, 320, 480));
    setAttribute(Qt::WA_NoSystemBackground);
}

void ShareMessage::loadViews(const QString& text, const QString& icon, std::function<void()> continuation)
{
    // Loading again replaces the old contents instead of piling them up.
    for (QWidget* child : { static_cast<QWidget*>(m_background), static_cast<QWidget*>(m_icon),
             static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_close) })
        delete child;
    // Nulled because a missing icon image leaves it unbuilt; a dangling pointer would be deleted
    // again on the next load or handed out by iconView. The other three are reassigned below.
    m_icon = nullptr;
    m_continuation = std::move(continuation);
    const bool ipad = ShareImages::isIpad();

    // On a tablet the message lies over the rounded sheet: its square corners showed outside it.
    const QImage background = ShareImages::sheetBackground(kBackground, kBackgroundIpad);
    const QSize backgroundSize = ShareImages::pointSize(background);
    m_background = new platform::ImageView(background, this);
    // An empty picture size falls back to the widget's own size, and the view is then centred on
    // the widget.
    m_background->setGeometry(QRect(QPoint(0, 0), backgroundSize.isEmpty() ? size() : backgroundSize));
    m_background->move(rect().center() - m_background->rect().center());

    if (QImage iconImage = ShareImages::named(icon); !iconImage.isNull()) {
        QSize iconSize = ShareImages::pointSize(iconImage);
        m_icon = new platform::ImageView(iconImage, this);
        m_icon->setGeometry(int(width() / 2.0 - iconSize.width() / 2.0), ipad ? 30 : 28, iconSize.width(), iconSize.height());
    }

    // Inset 25 points on every side: a phone's 320x480 gives a 270x430 label at (25, 25).
    m_label = new ShareLabel(QRect(25, 25, width() - 50, height() - 50), this);
    m_label->setFont(platform::Fonts::boldSystem(22));
    m_label->setText(text);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);

    m_close = ShareCloseButton::buttonWithParentFrame(geometry(), this);
    connect(m_close, &QAbstractButton::clicked, this, [this] { buttonClicked(); });
    for (QWidget* w : { static_cast<QWidget*>(m_background), static_cast<QWidget*>(m_icon),
             static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_close) })
        if (w)
            w->show();
}

void ShareMessage::buttonClicked()
{
    // A second click before the deletion runs finds the flag set and does nothing, so the
    // continuation runs once.
    if (m_removed)
        return;
    m_removed = true;
    hide();
    std::function<void()> continuation = std::move(m_continuation);
    m_continuation = nullptr;
    // The continuation may close the whole screen; the message goes after it.
    deleteLater();
    if (continuation)
        continuation();
}

}
