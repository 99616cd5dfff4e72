#include "appconfig/UITextViewWithLinks.h"

#include <QMouseEvent>

namespace zolto {

UITextViewWithLinks::UITextViewWithLinks(QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
}

void UITextViewWithLinks::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void UITextViewWithLinks::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

// Ignored, so Qt hands the release on to the parent.
void UITextViewWithLinks::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

}
