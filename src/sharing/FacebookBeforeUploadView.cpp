/*
 * Builds the comment panel and moves an outer view up while the comment is edited on a phone with
 * an on-screen keyboard. Focus changes of the field, seen through an event filter, and changes in
 * the input method's visibility both lead to begin or end editing. Beginning schedules the move
 * 0.2 seconds later; ending cancels it and animates the view back to the origin saved in
 * setParams. The destructor puts the view back if it is still up.
 */
#include "sharing/FacebookBeforeUploadView.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/core/Strings.h"
#include "sharing/FacebookUpload.h"
#include "sharing/ShareButton.h"
#include "sharing/ShareImages.h"
#include "sharing/ShareLabel.h"
#include "sharing/ShareMainView.h"
#include "sharing/ShareTextView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPropertyAnimation>

namespace zolto {

FacebookBeforeUploadView::~FacebookBeforeUploadView()
{
    // Drops any pending delayed move-up, whose callback captures this panel.
    platform::RunLoop::main().cancelAll(this);
    // The screen must not stay moved up when the panel goes while the keyboard is open.
    if (m_movedUp && m_view)
        m_view->move(m_viewOrigin);
}

void FacebookBeforeUploadView::loadViewsWithDelegate(ShareMainView* delegate)
{
    clear();
    m_delegate = delegate;
    const bool ipad = ShareImages::isIpad();
    setGeometry(panelFrame());

    // Behind everything: a tap outside the widgets closes the keyboard.
    auto* background = new platform::Button(this);
    background->setGeometry(rect());
    connect(background, &QAbstractButton::clicked, this, [this] { closeKeyboardVideo(); });
    background->show();

    addCentredImageAroundY(FacebookUpload::kLogo, FacebookUpload::kLogoIpad, 60);

    QImage picture = ShareImages::named(kCommentPicture, kCommentPictureIpad);
    QSize size = ShareImages::pointSize(picture);
    // Without a loaded picture the field still gets a size; on an iPad, 440 by 160 centred at y
    // 330 puts its top at 250.
    if (size.isEmpty())
        size = ipad ? QSize(440, 160) : QSize(280, 120);
    const int centreY = ipad ? 330 : 220;
    const QRect commentFrame((width() - size.width()) / 2, centreY - size.height() / 2, size.width(), size.height());
    if (!picture.isNull()) {
        auto* frame = new platform::ImageView(picture, this);
        frame->setGeometry(commentFrame);
        frame->show();
    }
    m_descriptionView = new ShareTextView(commentFrame, this);
    m_descriptionView->show();

    // The label sits 25 points above the field, left-aligned on its edge.
    m_labelDescription = addLabel(QRect(commentFrame.left(), commentFrame.top() - 25, 200, 20), kAddComment);
    m_labelDescription->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_shareButton = ShareButton::buttonWithText(platform::Strings::localized(kUploadToFacebook), QString(), QPoint(0, ipad ? 430 : 300), this);
    // Centred only after creation, once the button has its width.
    m_shareButton->move((width() - m_shareButton->width()) / 2, m_shareButton->y());
    connect(m_shareButton, &QAbstractButton::clicked, this, [this] { shareVideo(); });
    m_shareButton->show();

    m_closeButton = addCloseButton();
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->closeFacebookUploadView();
    });
}

void FacebookBeforeUploadView::setParams(QWidget* view)
{
    m_view = view;
    if (m_view)
        m_viewOrigin = m_view->pos();
    if (m_descriptionView)
        m_descriptionView->installEventFilter(this);
    // UniqueConnection keeps repeated calls from connecting the slot twice.
    if (QInputMethod* inputMethod = QGuiApplication::inputMethod())
        connect(inputMethod, &QInputMethod::visibleChanged, this, &FacebookBeforeUploadView::keyboardVisibilityChanged, Qt::UniqueConnection);
}

void FacebookBeforeUploadView::keyboardVisibilityChanged()
{
    // A keyboard shown with the field focused begins editing, and a hidden one ends it; a keyboard
    // shown for another widget changes nothing.
    if (onScreenKeyboardShown() && m_descriptionView && m_descriptionView->hasFocus())
        textViewDidBeginEditing();
    else if (!onScreenKeyboardShown())
        textViewDidEndEditing();
}

bool FacebookBeforeUploadView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_descriptionView) {
        if (event->type() == QEvent::FocusIn)
            textViewDidBeginEditing();
        else if (event->type() == QEvent::FocusOut)
            textViewDidEndEditing();
    }
    // The filter only watches and passes every event on.
    return SharePanel::eventFilter(watched, event);
}

void FacebookBeforeUploadView::shareVideo()
{
    closeKeyboardVideo();
    if (m_delegate)
        m_delegate->uploadVideoToFacebook();
}

void FacebookBeforeUploadView::closeKeyboardVideo()
{
    if (m_descriptionView && m_descriptionView->hasFocus())
        m_descriptionView->clearFocus();
    // Called even when the field had no focus, so any pending or done move-up is undone either
    // way.
    textViewDidEndEditing();
}

void FacebookBeforeUploadView::textViewDidBeginEditing()
{
    // Only an on-screen keyboard needs room: moved up without one, the screen lost its header and
    // close button above the window and showed the scene undimmed below.
    if (ShareImages::isIpad() || !onScreenKeyboardShown())
        return;
    platform::RunLoop::main().cancelAll(this);
    // The earlier cancel keeps at most one move-up pending.
    platform::RunLoop::main().callLater(this, 0.2, [this] { setViewMovedUp(true, kMoveUp); });
}

void FacebookBeforeUploadView::textViewDidEndEditing()
{
    platform::RunLoop::main().cancelAll(this);
    if (m_movedUp)
        setViewMovedUp(false, kMoveUp);
}

void FacebookBeforeUploadView::setViewMovedUp(bool up, int offset)
{
    // The guard stops a second animation in the same direction. The target is absolute: an origin
    // of (0, 0) with offset 90 goes to (0, -90) and back to (0, 0).
    if (!m_view || up == m_movedUp)
        return;
    m_movedUp = up;
    auto* animation = new QPropertyAnimation(m_view, "pos", m_view);
    animation->setDuration(up ? 400 : 300);
    animation->setEndValue(up ? m_viewOrigin - QPoint(0, offset) : m_viewOrigin);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}
