/*
 * Builds the gallery's small widgets and the helpers they share: image picks a device-specific
 * picture, localized translates under the "Localizable" context, and isWebUrl and openWebUrl
 * accept only http or https addresses that have a host. The segmented control keeps the selection
 * itself. A button's press selects its tag through btnPressed and selectButton, which checks
 * exactly the shown button and emits valueChanged; a click only reapplies that look. The alert
 * view and the promotion button are fixed layouts of Button instances. The vertically aligned
 * label paints its own text at the rect that textRectForBounds computes.
 */
#include "gallery/GalleryWidgets.h"

#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/Fonts.h"

#include <QCoreApplication>
#include <QPainter>
#include <QUrl>

namespace zolto {

namespace gallery {

QImage image(const QString& phoneName)
{
    QString name = phoneName;
    // Only a ".png" name changes on a tablet: "media-button-1.png" becomes
    // "media-button-1Ipad.png". Any other name is looked up as given.
    if (platform::Device::isTablet() && name.endsWith(".png"))
        name.insert(name.size() - 4, "Ipad");
    const QString path = platform::Bundle::pathForResource(name, QString(), QString());
    // A resource the bundle does not find gives an empty path, and so a null image instead of a
    // load attempt.
    return path.isEmpty() ? QImage() : platform::ImageLoader::load(path);
}

QString localized(const QString& key) { return QCoreApplication::translate("Localizable", qPrintable(key)); }

bool isWebUrl(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

bool openWebUrl(const QString& url)
{
    // The same trimmed, strict parse as the check, so the address that is opened is the one that
    // was checked.
    return isWebUrl(url) && platform::UrlOpener::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

}

using platform::Button;

VXMediaSegmentedControl::VXMediaSegmentedControl(QPoint origin, QWidget* parent)
    : QWidget(parent)
    , m_isIpad(platform::Device::isTablet())
{
    // The third tab gets no title; it shows only its pictures.
    const char* titles[3] = { "Top", "New", nullptr };
    int x = 0;
    int height = 0;
    for (int tag = 0; tag < 3; ++tag) {
        auto* b = new Button(this);
        m_btn[tag] = b;
        const QString number = QString::number(tag + 1);
        // Pictures are numbered from 1 while tags start at 0: tag 0 uses "media-button-1.png" and
        // "media-button-1-press.png".
        b->setBackgroundImage(gallery::image("media-button-" + number + ".png"), Button::State::Normal);
        b->setBackgroundImage(gallery::image("media-button-" + number + "-press.png"), Button::State::Selected);
        if (titles[tag]) {
            b->setTitle(gallery::localized(titles[tag]));
            b->setFont(platform::Fonts::boldSystem(m_isIpad ? 32 : 16));
            b->setAdjustsFontSizeToFitWidth(true);
            b->setTitleShadowOffset({ 1, 1 });
            b->setTitleColor(Qt::gray, Button::State::Normal);
            b->setTitleColor(Qt::white, Button::State::Selected);
            b->setTitleShadowColor(m_isIpad ? Qt::black : Qt::white, Button::State::Normal);
            b->setTitleShadowColor(Qt::black, Button::State::Selected);
            // Only the first tab's title is pushed right, by 7 points (15 on a tablet).
            if (tag == 0)
                b->setTitleEdgeInsets(QMargins(m_isIpad ? 15 : 7, 0, 0, 0));
        }
        b->setCheckable(true);
        const QSize size = b->backgroundSize();
        // Buttons are laid left to right at their picture widths; x ends as the control's total
        // width.
        b->setGeometry(x, 0, size.width(), size.height());
        if (tag == 0)
            height = size.height();
        x += size.width();
        // Selection happens on press, not release, through btnPressed.
        connect(b, &Button::pressed, this, [this, b] { btnPressed(b); });
        // A release would toggle the button by itself; the control alone decides what is selected.
        connect(b, &Button::clicked, this, [this] { showSelection(); });
    }
    setGeometry(origin.x(), origin.y(), x, height);
    // Starts on tab 0, and emits valueChanged from inside the constructor, before any receiver can
    // be connected.
    selectButton(0);
}

void VXMediaSegmentedControl::showSelection()
{
    // Checks exactly one button, the shown index, and unchecks the other two.
    for (int tag = 0; tag < 3; ++tag)
        m_btn[tag]->setChecked(tag == m_shownIndex);
}

// Tags outside 0-2 give null rather than reading past the array.
Button* VXMediaSegmentedControl::button(int tag) const { return tag >= 0 && tag < 3 ? m_btn[tag] : nullptr; }

void VXMediaSegmentedControl::selectButton(int index)
{
    // The stored index is kept even when out of range. Only m_shownIndex is limited to 0-2, so the
    // old tab stays checked; for example, selectButton(5) reports 5 yet shows the previous tab.
    m_selectedSegmentIndex = index;
    if (index >= 0 && index < 3)
        m_shownIndex = index;
    showSelection();
    emit valueChanged();
}

void VXMediaSegmentedControl::btnPressed(Button* button)
{
    // A button that does not belong to this control is ignored.
    for (int tag = 0; tag < 3; ++tag)
        if (m_btn[tag] == button) {
            selectButton(tag);
            return;
        }
}

Button* MediaButton::customMediaButtonAtPosition(QPoint position, QWidget* parent)
{
    auto* b = new Button(parent);
    const QImage picture = gallery::image("mediaOkButton.png");
    b->setBackgroundImage(picture, Button::State::Normal);
    b->setBackgroundImage(picture, Button::State::Highlighted);
    b->setTitleColor(Qt::black, Button::State::Normal);
    b->setTitleColor(Qt::black, Button::State::Highlighted);
    const QSize size = b->backgroundSize();
    b->setGeometry(position.x(), position.y(), size.width(), size.height());
    return b;
}

MediaGalleryAlertView::MediaGalleryAlertView(const QString& title, const QString& url, Delegate* delegate, QWidget* parent)
    : QWidget(parent)
    , m_delegate(delegate)
    , m_url(url)
{
    // Fixed frame of 200 by 80 at (150, 10): the title fills the top 40 points, YES the
    // bottom-left half and NO the bottom-right half.
    setGeometry(150, 10, 200, 80);
    auto* label = new QLabel(this);
    // Plain text, so a title holding markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: white; background: transparent;");
    label->setGeometry(0, 0, 200, 40);
    m_yes = new Button(this);
    m_yes->setTitle("YES");
    m_yes->setGeometry(0, 40, 100, 40);
    m_no = new Button(this);
    m_no->setTitle("NO");
    m_no->setGeometry(100, 40, 100, 40);
    connect(m_yes, &Button::pressed, this, [this] { openURL(); });
    // NO does nothing when there is no delegate. The view does not hide or delete itself.
    connect(m_no, &Button::pressed, this, [this] {
        if (m_delegate)
            m_delegate->closeMediaGalleryAlertView();
    });
}

// The address is opened only when it is http or https; otherwise the press has no effect.
void MediaGalleryAlertView::openURL() { gallery::openWebUrl(m_url); }

VerticallyAlignedLabel::VerticallyAlignedLabel(QWidget* parent)
    : QLabel(parent)
{
    // Plain text, because paintEvent draws text() itself with drawText.
    setTextFormat(Qt::PlainText);
}

void VerticallyAlignedLabel::setVerticalAlignment(int alignment)
{
    m_verticalAlignment = alignment;
    update();
}

QRect VerticallyAlignedLabel::textRectForBounds(const QRect& bounds) const
{
    const QFontMetrics metrics(font());
    // Measures the text with the label's horizontal alignment and its wrapping, inside the bounds'
    // width.
    QRect r = metrics.boundingRect(bounds, int(alignment() & Qt::AlignHorizontal_Mask) | (wordWrap() ? Qt::TextWordWrap : 0), text());
    // Text taller than the bounds is clipped to their height, so y never goes above bounds.y().
    r.setHeight(std::min(r.height(), bounds.height()));
    int y = bounds.y();
    // Any value other than Top or Bottom centres the text. For example, with bounds 100 high and
    // text 30 high, Middle puts the text 35 below the top and Bottom puts it 70 below.
    if (m_verticalAlignment == Bottom)
        y = bounds.y() + bounds.height() - r.height();
    else if (m_verticalAlignment != Top)
        y = bounds.y() + (bounds.height() - r.height()) / 2;
    r.moveTop(y);
    return r;
}

void VerticallyAlignedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QRect r = textRectForBounds(contentsRect());
    // Uses the same flags as textRectForBounds, so the text fills the measured rect. The vertical
    // bits of alignment() are masked out: the vertical position comes from the rect alone.
    p.drawText(r, int(alignment() & Qt::AlignHorizontal_Mask) | (wordWrap() ? Qt::TextWordWrap : 0), text());
}

}
