/*
 * Sets up a borderless, plain-text multi-line editor whose viewport is see-through, so the form's
 * picture behind it shows.
 */
#include "sharing/ShareTextView.h"

#include "platform/ui/Fonts.h"

namespace zolto {

ShareTextView::ShareTextView(const QRect& frame, QWidget* parent)
    : QTextEdit(parent)
{
    setGeometry(frame);
    setFont(platform::Fonts::system(16));
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    setStyleSheet("QTextEdit { background: transparent; color: rgb(217, 217, 217); border: none; }");
    viewport()->setAutoFillBackground(false);
}

}
