/*
 * Builds and updates one tile of the apps grid. The constructor lays out the icon button, the
 * title label and the check badge from a layout for the device type. setGridItem binds an item: it
 * starts an icon download when the item has no picture, and it creates the gift badge the first
 * time an item asks for one. A finished download comes back through iconLoadCallback, which passes
 * the request to the grid, then asks the grid for the image again. Taps go to iconSelected and
 * giftIconSelected, which report to the shared grid and then to the delegate.
 */
#include "promo/screens/VXAppsGridItemView.h"

#include "platform/core/Device.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/http/VXAsyncHttpRequest.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/screens/VXShadowLabel.h"
#include "promo/util/VXResources.h"

#include <QPainter>
#include <QPainterPath>

namespace zolto {

// ---- Icon button ----

VXAppsGridIconButton::VXAppsGridIconButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_frame(VXResources::image(platform::Device::isTablet() ? QStringLiteral("icon-frame-iPad.png") : QStringLiteral("icon-frame.png")))
{
    setObjectName(QStringLiteral("iconButton"));
}

void VXAppsGridIconButton::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void VXAppsGridIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Without a picture only the frame is drawn, with no pressed shading.
    if (m_image.isNull()) {
        painter.drawImage(QRectF(rect()), m_frame);
        return;
    }
    QPainterPath clip;
    // The clip keeps the picture and the pressed shade inside the rounded corners.
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(rect()), m_image);
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 70));
}

// ---- Tile ----

namespace {

struct TileLayout {
    QPointF badge;
    int iconSize, iconY;
    QRect title;
    double titleFont;
    QString check, gift, send;
};

// The tablet and phone layouts differ in every value: for example the badge x is 108 against 56.4,
// and the icon side is 72 against 57.
TileLayout tileLayout(bool tablet)
{
    if (tablet)
        return { QPointF(108, 0), 72, 19, QRect(0, 94, 180, 20), 15, "install-iPad.png", "gift-iPad.png", "send-iPad.png" };
    return { QPointF(56.4, 0), 57, 14, QRect(0, 74, 94, 18), 12, "install.png", "gift.png", "send.png" };
}

QRect imageFrame(QPointF at, const QImage& image)
{
    const QSizeF size = platform::ImageLoader::pointSize(image);
    // The position is truncated and the size rounded: a badge at 56.4 with a picture 30.6 wide
    // gives x 56 and a width of 31.
    return QRect(int(at.x()), int(at.y()), int(std::lround(size.width())), int(std::lround(size.height())));
}

}

VXAppsGridItemView::VXAppsGridItemView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_isTablet(platform::Device::isTablet())
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    const TileLayout layout = tileLayout(m_isTablet);

    m_iconButton = new VXAppsGridIconButton(this);
    // Centres the icon: a 94-point tile and a 57-point icon give x = 18.
    m_iconButton->setGeometry((frame.width() - layout.iconSize) / 2, layout.iconY, layout.iconSize, layout.iconSize);
    connect(m_iconButton, &QAbstractButton::clicked, this, [this] { iconSelected(); });

    m_iconLabel = new VXShadowLabel(platform::Fonts::boldSystem(layout.titleFont), 1, this);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconLabel->setGeometry(layout.title);
    // A long title keeps clear of the tile's edges (the last column ends at the sheet's edge) and
    // stays readable: it shrinks to two thirds of its size at most, then ends with an ellipsis.
    m_iconLabel->setHorizontalMargin(m_isTablet ? 6 : 3);
    // Example: a title font of 12 may shrink to 8, and one of 15 to 10; the max never lets it go
    // below 8.
    m_iconLabel->setMinimumFontSize(std::max(8, int(std::lround(layout.titleFont * 2 / 3))));

    const QImage check = VXResources::image(layout.check);
    m_imgCheck = new platform::ImageView(check, this);
    m_imgCheck->setObjectName(QStringLiteral("imgCheck"));
    m_imgCheck->setGeometry(imageFrame(layout.badge, check));
    // The check is only decoration, so touches pass through it.
    m_imgCheck->setAttribute(Qt::WA_TransparentForMouseEvents);
}

VXAppsGridItemView::~VXAppsGridItemView() = default;

int VXAppsGridItemView::iconSize()
{
    // Asks the device on each call, so it needs no tile.
    return tileLayout(platform::Device::isTablet()).iconSize;
}

void VXAppsGridItemView::setGridItem(const std::shared_ptr<VXAppsGridItem>& item)
{
    if (!item) {
        m_gridItem.reset();
        m_iconLabel->setText(QString());
        m_iconButton->setImage(QImage());
        hide();
        return;
    }
    m_gridItem = item;
    // A null picture makes the button draw the empty frame until a download fills it.
    m_iconButton->setImage(item->iconImage());
    if (item->iconImage().isNull()) {
        // The download answers only while the tile lives (its late calls end with it).
        setIconImage(VXAppsGrid::getGridImage(item->iconURL(), static_cast<const platform::RunLoopOwner*>(this),
            [this](VXAsyncHttpRequest& request) { iconLoadCallback(request); }));
    }
    m_iconLabel->setText(item->title());
    // The check and the badge share the same spot, so the check shows only for an installed app
    // without a badge.
    m_imgCheck->setVisible(item->isAppInstalled() && !item->giftIconEnabled());

    // The badge's picture is chosen once, when the button is made; later items only show or hide
    // it.
    if (item->giftIconEnabled() && !m_giftButton) {
        const TileLayout layout = tileLayout(m_isTablet);
        // The gift picture is for a paid app when the grid has a gift URL; every other case gets
        // the send picture.
        const bool gift = !item->isFreeApp() && VXAppsGrid::sharedAppsGrid().appStoreGiftUrl().has_value();
        const QImage image = VXResources::image(gift ? layout.gift : layout.send);
        m_giftButton = new platform::Button(this);
        m_giftButton->setObjectName(QStringLiteral("giftButton"));
        m_giftButton->setBackgroundImage(image);
        m_giftButton->setGeometry(imageFrame(layout.badge, image));
        connect(m_giftButton, &QAbstractButton::clicked, this, [this] { giftIconSelected(); });
        m_giftButton->show();
    }
    if (m_giftButton)
        m_giftButton->setVisible(item->giftIconEnabled());
    show();
}

void VXAppsGridItemView::setIconImage(const QImage& image)
{
    // With no item bound there is nowhere to keep the picture.
    if (image.isNull() || !m_gridItem)
        return;
    m_gridItem->setIconImage(image);
    m_iconButton->setImage(m_gridItem->iconImage());
}

void VXAppsGridItemView::iconLoadCallback(VXAsyncHttpRequest& request)
{
    // The grid sees every response first, whatever the outcome, before the tile's own checks.
    VXAppsGrid::iconLoadCallback(request);
    if (!request.isHTTPSuccess() || !m_gridItem)
        return;
    // Ignores a response for another URL, since the tile may have been given a new item, and
    // ignores an item that already has a picture.
    if (!VXHttpProxyHelper::areUrlsEqual(request.urlStr(), m_gridItem->iconURL()) || !m_gridItem->iconImage().isNull())
        return;
    // Asks the grid again for the image at the item's URL, this time with no owner and no
    // callback.
    setIconImage(VXAppsGrid::getGridImage(m_gridItem->iconURL(), nullptr, nullptr));
}

void VXAppsGridItemView::iconSelected()
{
    if (!m_gridItem)
        return;
    // The tile may go with the grid while the link opens.
    const std::shared_ptr<VXAppsGridItem> item = m_gridItem;
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    // This app's own tile only reports the click; nothing is opened.
    if (item->isThisAppItem()) {
        grid.didClickOnGridItemWillOpenAppOnDevice(*item);
    } else if (item->isAppInstalled()) {
        grid.didClickOnGridItemWillOpenAppOnDevice(*item);
        item->openAppDeviceUrl();
    } else {
        grid.didClickOnGridItemWillOpenAppStorePage(*item);
        item->openAppStoreUrl();
    }
    // Every path with an item ends by closing the grid.
    closeGridView();
}

void VXAppsGridItemView::giftIconSelected()
{
    if (!m_gridItem)
        return;
    const std::shared_ptr<VXAppsGridItem> item = m_gridItem;
    if (!item->isFreeApp()) {
        VXAppsGrid::sharedAppsGrid().didClickOnGridItemGiftIcon(*item);
        // When the gift page opens, nothing else happens; when it does not, or when the app is
        // free, the tell-a-friend mail is tried instead.
        if (item->openAppStoreGiftUrl())
            return;
    }
    openTellAFriendEMail();
}

bool VXAppsGridItemView::openTellAFriendEMail()
{
    // False when there is no item, the item has no store URL, or there is no delegate to send the
    // mail.
    if (!m_gridItem || m_gridItem->appStoreURL().isNull() || !m_delegate)
        return false;
    return m_delegate->sendTellAFriendEmail(m_gridItem);
}

void VXAppsGridItemView::closeGridView()
{
    if (m_delegate)
        m_delegate->closeGridView();
}

}
