#include "sharing/Preshare.h"

#include "animation/SoundAnimation.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/graphics/ImageLoader.h"
#include "timeline/AnimRecording.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace zolto {

namespace {

QString localized(const QString& key)
{
    return QCoreApplication::translate("Localizable", qPrintable(key));
}

QImage bundleImage(const QString& name)
{
    QString path = platform::Bundle::pathForResource(name, QString(), QString());
    return path.isEmpty() ? QImage() : platform::ImageLoader::load(path);
}

}

Preshare::Preshare(Delegate* delegate, const AnimRecording& recording, QWidget* parent)
    : QWidget(parent)
    , m_delegate(delegate)
    , m_isIpad(platform::Device::isTablet())
{
    setObjectName("Preshare");
    const bool mp4 = recording.isFFmpegVideo();
    const bool imageMode = m_delegate && m_delegate->actionSheetImageMode();

    if (m_isIpad) {
        setFixedSize(tabletSize());
    } else {
        setFixedSize(platform::Device::screenSize());
        // The character's idle picture fills the phone's screen behind the menu.
        m_picture = SoundAnimation::animationStartImage();
    }

    const int w = buttonWidth(m_isIpad);
    const int x = int((width() - w) * 0.5);
    int y = firstRowY(m_isIpad, imageMode);

    m_label = new QLabel(localized(kTitle), this);
    m_label->setGeometry(0, y - titleOffset(m_isIpad), width(), 50);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setBold(true);
    font.setPointSize(32);
    m_label->setFont(font);
    m_label->setStyleSheet("color: white; background: transparent;");
    // The title's outline colour as a tight glow, so it reads on any picture.
    auto* outline = new QGraphicsDropShadowEffect(m_label);
    outline->setColor(QColor::fromRgbF(0.568f, 0.647f, 0.717f));
    outline->setOffset(0, 0);
    outline->setBlurRadius(8);
    m_label->setGraphicsEffect(outline);

    // Close sits in the top right corner.
    QImage closeImage = bundleImage(m_isIpad ? kCloseImageIpad : kCloseImage);
    QSize closeSize = closeImage.isNull() ? QSize(40, 40) : platform::ImageLoader::pointSize(closeImage).toSize();
    auto* close = new QPushButton(this);
    if (closeImage.isNull()) {
        close->setText(QStringLiteral("\u2715"));
    } else {
        close->setIcon(QPixmap::fromImage(closeImage));
        close->setIconSize(closeSize);
        close->setFlat(true);
    }
    close->setObjectName("btnClose");
    close->setGeometry(width() - closeSize.width(), 0, closeSize.width(), closeSize.height());
    close->setProperty("tag", int(PreshareButtonTag::Close));
    connect(close, &QPushButton::pressed, this, [this] { buttonSelected(PreshareButtonTag::Close); });
    m_btnClose = close;

    if (!imageMode)
        m_btnPlay = makeButton(localized(kPlayTitle), m_isIpad ? kPlayIconIpad : kPlayIcon, QPoint(x, 80), PreshareButtonTag::Play);
    if (mp4) {
        m_btnSharePhotos = makeButton(localized(kPhotosTitle), m_isIpad ? kPhotosIconIpad : kPhotosIcon, QPoint(x, y),
            PreshareButtonTag::SharePhotos);
        y += rowStep(m_isIpad);
    }
    int top = m_label->y() - 10;
    int bottom = std::max(y, m_label->geometry().bottom() + 10) + 10;
    m_panel = QRect(x - 16, top, w + 32, bottom - top);
    m_label->raise();
    for (QAbstractButton* b : { m_btnClose.data(), m_btnPlay.data(), m_btnSharePhotos.data() })
        if (b)
            b->raise();
}

void Preshare::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull())
        painter.drawImage(rect(), m_picture);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    painter.setPen(QPen(QColor(255, 255, 255, 160), 2));
    painter.setBrush(QColor(25, 70, 40, 215));
    painter.drawRoundedRect(m_panel, 14, 14);
}

QAbstractButton* Preshare::makeButton(const QString& title, const QString& icon, QPoint at, PreshareButtonTag tag)
{
    auto* button = new QPushButton(title, this);
    button->setObjectName(QStringLiteral("preshareButton%1").arg(int(tag)));
    button->setGeometry(QRect(at, QSize(buttonWidth(m_isIpad), buttonHeight(m_isIpad))));
    QImage iconImage = bundleImage(icon);
    if (!iconImage.isNull()) {
        button->setIcon(QPixmap::fromImage(iconImage));
        button->setIconSize(platform::ImageLoader::pointSize(iconImage).toSize());
    }
    QFont font = button->font();
    font.setBold(true);
    font.setPointSize(m_isIpad ? 24 : 18);
    button->setFont(font);
    button->setProperty("tag", int(tag));
    // The choice is made at touch-down; dragging off before the release does not cancel it.
    connect(button, &QPushButton::pressed, this, [this, tag] { buttonSelected(tag); });
    return button;
}

QAbstractButton* Preshare::button(PreshareButtonTag tag) const
{
    switch (tag) {
    case PreshareButtonTag::Close:
        return m_btnClose;
    case PreshareButtonTag::Play:
        return m_btnPlay;
    case PreshareButtonTag::SharePhotos:
        return m_btnSharePhotos;
    default:
        return nullptr;
    }
}

void Preshare::buttonSelected(PreshareButtonTag tag)
{
    if (m_delegate)
        m_delegate->preshareSelectedButton(tag);
}

}
