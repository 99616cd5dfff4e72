/*
 * Makes a line edit that draws its named picture behind transparent light-grey text. Its size
 * comes from the picture, or is 240x36 when there is none.
 */
#include "sharing/ShareTextField.h"

#include "platform/ui/Fonts.h"
#include "sharing/ShareImages.h"

#include <QPainter>

namespace zolto {

ShareTextField::ShareTextField(const QString& imageName, QPoint at, QWidget* parent)
    : QLineEdit(parent)
    , m_background(ShareImages::named(imageName))
{
    QSize size = ShareImages::pointSize(m_background);
    setGeometry(QRect(at, size.isEmpty() ? QSize(240, 36) : size));
    setFont(platform::Fonts::system(16));
    setFrame(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextMargins(kInset, 0, kInset, 0);
    setStyleSheet("QLineEdit { background: transparent; color: rgb(217, 217, 217); border: none; }");
}

QRect ShareTextField::textRectForBounds(const QRect& bounds)
{
    // Origin-relative: a 240-wide field gives text from x 10, 220 wide.
    return QRect(kInset, 0, bounds.width() - 2 * kInset, bounds.height());
}

void ShareTextField::paintEvent(QPaintEvent* event)
{
    if (!m_background.isNull()) {
        QPainter painter(this);
        // Stretched over the whole field and painted before the base class, so the text lands on
        // top.
        painter.drawImage(QRectF(rect()), m_background);
    }
    QLineEdit::paintEvent(event);
}

}
