/*
 * Shows one offer on a widget built from a layout. The constructor subscribes to the service
 * client's load notifications. viewDidLoad wires the layout's outlets and lays transparent install
 * and guard layers over the screen. displayCurrentOffer renders whichever offer m_flurryOffer
 * holds, and swaps the title and icon for the client's ad view when the offer has one. Refresh
 * either asks the client for a new offer, spinning until a notification answers, or steps
 * m_purchasePackOfferIndex through the pack. The ad view is borrowed, and releaseAdView hands it
 * back when this view is destroyed.
 */
#include "promo/offers/AppCircleOfferView.h"

#include "platform/core/Device.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutLoader.h"
#include "promo/offers/AppCircleOffers.h"
#include "promo/offers/OfferWallServiceClient.h"
#include "promo/offers/TapJoyOffers.h"
#include "promo/rewards/CharacterStatus.h"
#include "promo/rewards/PurchasePack.h"
#include "promo/util/VXActivityIndicator.h"
#include "promo/util/VXHtmlEntities.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

namespace zolto {

namespace {

platform::NotificationCenter& center()
{
    return platform::NotificationCenter::defaultCenter();
}

}

AppCircleOfferView::AppCircleOfferView(const QString& layoutName, std::shared_ptr<AppCircleOffer> offer, QWidget* parent)
    : QWidget(parent)
    , m_layoutName(layoutName)
    , m_flurryOffer(std::move(offer))
{
    // Only a refresh this view started, shown by the animating spinner, takes the answer. The
    // notification's object must be the client's current offer; otherwise the spinner just stops
    // and the shown offer stays.
    center().addObserver(this, kTapJoyOffersLoadSuccessNotification, [this](const platform::Notification& n) {
        if (!m_spinRefresh || !m_spinRefresh->isAnimating())
            return;
        std::shared_ptr<AppCircleOffer> offer;
        if (m_characterStatus && m_characterStatus->tapJoyOffers()->currentOffer().get() == n.object)
            offer = m_characterStatus->tapJoyOffers()->currentOffer();
        if (offer)
            showOffer(offer);
        stopRefreshSpinner();
    });
    // A failed load only stops the spinner and restores the refresh button according to
    // canBeRefreshed.
    center().addObserver(this, kTapJoyOffersLoadFailedNotification, [this](const platform::Notification&) {
        if (m_spinRefresh && m_spinRefresh->isAnimating())
            stopRefreshSpinner();
    });
}

AppCircleOfferView::~AppCircleOfferView()
{
    // Unsubscribing first keeps the captured this out of any later notification.
    center().removeObserver(this);
    releaseAdView();
}

QString AppCircleOfferView::layoutNameForDevice()
{
    return QString::fromLatin1(platform::Device::isTablet() ? kAppCircleOfferViewLayoutTablet : kAppCircleOfferViewLayout);
}

bool AppCircleOfferView::viewDidLoad()
{
    QString error;
    // A missing layout fails the whole load. outletAs may still yield null for an outlet, and
    // every use below checks for that.
    const auto layout = platform::LayoutLoader::loadResource(m_layoutName, this,
        { "btnClose", "btnRefresh", "offerBtn", "offerLblTitle", "offerIcon" }, &error);
    if (!layout) {
        platform::Log::print("offer view: layout %s: %s\n", qPrintable(m_layoutName), qPrintable(error));
        return false;
    }
    // An empty layout size keeps the widget's current size.
    if (!layout->size.isEmpty())
        resize(layout->size);
    m_btnClose = layout->outletAs<QAbstractButton>("btnClose");
    m_btnRefresh = layout->outletAs<QAbstractButton>("btnRefresh");
    m_offerBtn = layout->outletAs<QAbstractButton>("offerBtn");
    m_offerLblTitle = layout->outletAs<QLabel>("offerLblTitle");
    m_offerIcon = layout->outletAs<platform::ImageView>("offerIcon");

    if (m_btnClose)
        connect(m_btnClose, &QAbstractButton::clicked, this, &AppCircleOfferView::touchClose);
    if (m_btnRefresh)
        connect(m_btnRefresh, &QAbstractButton::clicked, this, &AppCircleOfferView::touchRefresh);
    if (m_offerBtn)
        connect(m_offerBtn, &QAbstractButton::clicked, this, &AppCircleOfferView::touchInstall);

    if (m_offerLblTitle) {
        // Offer titles come from a server: never rich text.
        m_offerLblTitle->setTextFormat(Qt::PlainText);
        m_offerLblTitle->setWordWrap(true);
        m_offerLblTitle->setAlignment(Qt::AlignCenter);
        m_offerLblTitle->setFont(platform::Fonts::boldSystem(platform::Device::isTablet() ? 34 : 17));
        QPalette palette = m_offerLblTitle->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        m_offerLblTitle->setPalette(palette);
    }

    // The spinner is centred over the refresh button and takes its place while a refresh runs,
    // because touchRefresh hides the button.
    m_spinRefresh = new VXActivityIndicator(this);
    m_spinRefresh->setObjectName(QStringLiteral("spinRefresh"));
    if (m_btnRefresh)
        m_spinRefresh->move(m_btnRefresh->geometry().center() - m_spinRefresh->rect().center());

    // A tap anywhere on the screen installs, as the install button does; the whole view, so that
    // the tablet's larger screen is covered too.
    auto* anywhere = new QPushButton(this);
    anywhere->setObjectName(QStringLiteral("installAnywhere"));
    anywhere->setFlat(true);
    anywhere->setFocusPolicy(Qt::NoFocus);
    anywhere->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // The layer is sized once, here, after the layout's resize above.
    anywhere->setGeometry(rect());
    connect(anywhere, &QAbstractButton::clicked, this, &AppCircleOfferView::touchInstall);
    m_installAnywhere = anywhere;
    // Taps that just miss the refresh button must not install.
    if (m_btnRefresh) {
        // The guard is created after the install layer, so it stacks above it. With
        // WA_NoMousePropagation, a press on the guard stops there instead of reaching this view.
        auto* guard = new QWidget(this);
        guard->setObjectName(QStringLiteral("refreshTouchGuard"));
        guard->setGeometry(m_btnRefresh->geometry());
        guard->setAttribute(Qt::WA_NoMousePropagation);
        guard->show();
    }
    anywhere->show();
    // Raising in this order leaves the refresh button on top, then the spinner, the close button
    // and the install button, all above the install layer and the guard.
    for (QWidget* front : { static_cast<QWidget*>(m_offerBtn), static_cast<QWidget*>(m_btnClose),
             static_cast<QWidget*>(m_spinRefresh), static_cast<QWidget*>(m_btnRefresh) })
        if (front)
            front->raise();

    // A pack set by the opener shows its offer at m_purchasePackOfferIndex, which is 0 at first.
    // Otherwise the offer given to the constructor is shown.
    if (m_purchasePack)
        displayCurrentPackOffer();
    else
        displayCurrentOffer();
    return true;
}

bool AppCircleOfferView::canBeRefreshed() const
{
    // Refresh is offered only for a service-client offer, which a new request can replace, or for
    // a pack that reports offers to step through.
    return (m_flurryOffer && m_flurryOffer->isTapJoyOffer) || (m_purchasePack && m_purchasePack->hasOffers());
}

QImage AppCircleOfferView::roundedIcon(const QImage& icon) const
{
    // Without an icon view there is no size to draw into, so the image passes through unchanged.
    if (!m_offerIcon || icon.isNull())
        return icon;
    const bool tablet = platform::Device::isTablet();
    const double radius = tablet ? 20 : 10;
    const double border = tablet ? 4 : 2;
    const QSizeF size = m_offerIcon->size();
    const double scale = 2.0;
    // The image is drawn at twice the view's size with a device pixel ratio of 2. For example, a
    // 57x57 view gives a 114x114 image that still lays out as 57x57.
    QImage out(int(size.width() * scale), int(size.height() * scale), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(scale);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(QPointF(0, 0), size), icon);
    // The border is drawn inside the bounds, as a clipped layer border is.
    painter.setPen(QPen(Qt::black, border * 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(clip);
    painter.end();
    return out;
}

void AppCircleOfferView::displayCurrentOffer()
{
    const auto& offer = m_flurryOffer;
    if (m_offerLblTitle)
        m_offerLblTitle->setText(offer ? VXHtmlEntities::decode(offer->appName) : QString());
    if (m_offerIcon)
        m_offerIcon->setImage(offer ? roundedIcon(offer->appIcon) : QImage());

    // An ad view is adopted once: the first time it is reparented and centred over the icon's
    // area, which counts as at least 50 px tall. Later calls only show and raise it.
    QWidget* ad = offer ? offer->getTapJoyAd() : nullptr;
    if (ad) {
        ad->installEventFilter(this);
        if (!m_adView) {
            const int iconY = m_offerIcon ? m_offerIcon->y() : 0;
            const int iconHeight = m_offerIcon ? m_offerIcon->height() : 0;
            ad->setParent(this);
            // Example: a width of 320 and a 300x50 ad, with the icon at y 100 and height 57, give
            // x = 10 and y = 100 + (57-50)/2 = 103.
            ad->move((width() - ad->width()) / 2, iconY + (std::max(iconHeight, 50) - ad->height()) / 2);
            m_adView = ad;
        }
        ad->show();
        ad->raise();
    }
    // The title and icon give way to the ad. An ad adopted earlier is hidden when the current
    // offer has none.
    if (m_offerLblTitle)
        m_offerLblTitle->setVisible(!ad);
    if (m_offerIcon)
        m_offerIcon->setVisible(!ad);
    if (m_adView && !ad)
        m_adView->hide();
    if (m_btnRefresh)
        m_btnRefresh->setVisible(canBeRefreshed());
    if (m_spinRefresh)
        m_spinRefresh->hide();
}

void AppCircleOfferView::displayCurrentPackOffer()
{
    // An index outside the pack leaves the current offer in place.
    if (m_purchasePack && m_purchasePackOfferIndex >= 0 && m_purchasePackOfferIndex < int(m_purchasePack->offersArray.size()))
        m_flurryOffer = m_purchasePack->offersArray[std::size_t(m_purchasePackOfferIndex)];
    displayCurrentOffer();
}

void AppCircleOfferView::showOffer(const std::shared_ptr<AppCircleOffer>& offer)
{
    m_flurryOffer = offer;
    displayCurrentOffer();
}

void AppCircleOfferView::touchRefresh()
{
    // A service-client offer is replaced by asking the client. The button hides and the spinner
    // runs until one of the constructor's notifications arrives. Without a character status there
    // is no client to ask, so the spinner stops at once.
    if (m_flurryOffer && m_flurryOffer->isTapJoyOffer) {
        if (m_spinRefresh)
            m_spinRefresh->startAnimating();
        if (m_btnRefresh)
            m_btnRefresh->hide();
        if (m_characterStatus)
            m_characterStatus->tapJoyOffers()->getNewTapJoyOffer();
        else
            stopRefreshSpinner();
        return;
    }
    if (m_purchasePack && m_purchasePack->hasOffers()) {
        // The index wraps round: with 3 offers, index 2 goes back to 0.
        m_purchasePackOfferIndex = (m_purchasePackOfferIndex + 1) % int(m_purchasePack->offersArray.size());
        displayCurrentPackOffer();
    }
}

void AppCircleOfferView::stopRefreshSpinner()
{
    if (m_spinRefresh)
        m_spinRefresh->stopAnimating();
    if (m_btnRefresh)
        m_btnRefresh->setVisible(canBeRefreshed());
}

void AppCircleOfferView::touchInstall()
{
    // Installing needs both the owner, to reach the clients, and an offer; otherwise a tap does
    // nothing.
    if (!m_characterStatus || !m_flurryOffer)
        return;
    // Each offer goes through the client that produced it, together with the opener's reward
    // cookies.
    if (m_flurryOffer->isTapJoyOffer)
        m_characterStatus->tapJoyOffers()->openOfferUrl(m_flurryOffer, m_flurryOfferCookies);
    else
        m_characterStatus->appCircleOffers()->openOfferUrl(m_flurryOffer, m_flurryOfferCookies);
}

void AppCircleOfferView::touchClose()
{
    // Closing while the ad shows stops watching its taps and asks the client for a fresh ad.
    if (m_adView && m_adView->isVisible()) {
        m_adView->removeEventFilter(this);
        if (auto* client = OfferWallServiceClient::shared())
            client->refreshDisplayAd();
    }
    if (m_spinRefresh)
        m_spinRefresh->stopAnimating();
    // The view only hides itself; the delegate is left to dismiss it.
    hide();
    if (m_delegate)
        m_delegate->closeAppCircleView();
}

void AppCircleOfferView::setRoundedView(QWidget* view, double diameter)
{
    if (!view)
        return;
    // Example: a 40x40 view at (10,10) with a diameter of 60 becomes 60x60 at (0,0). It keeps its
    // centre at (30,30) and is masked to a circle.
    const QPointF center = QRectF(view->geometry()).center();
    const int side = int(std::lround(diameter));
    view->setGeometry(int(std::lround(center.x() - side / 2.0)), int(std::lround(center.y() - side / 2.0)), side, side);
    view->setMask(QRegion(0, 0, side, side, QRegion::Ellipse));
}

bool AppCircleOfferView::eventFilter(QObject* watched, QEvent* event)
{
    // A tap opens the offer only when a left-button press and its release both land on the ad.
    if (watched == m_adView && event->type() == QEvent::MouseButtonPress) {
        m_adPressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    } else if (watched == m_adView && event->type() == QEvent::MouseButtonRelease) {
        // A press that slid off the ad and let go elsewhere is no tap.
        const bool inside = m_adView->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (std::exchange(m_adPressed, false) && inside)
            openTapJoyAdUrl();
        // Every release on the ad is consumed, tap or not, so the ad itself never receives it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AppCircleOfferView::releaseAdView()
{
    if (!m_adView)
        return;
    m_adView->removeEventFilter(this);
    // The view belongs to the service client: it must outlive this screen.
    if (m_adView->parent() == this) {
        m_adView->hide();
        m_adView->setParent(nullptr);
    }
    m_adView = nullptr;
}

}
