/*
 * Builds the news splash widget in its constructor, fills it from the shared item and routes its
 * three buttons to the news manager, which it holds only weakly. The layout is chosen once, from
 * the tablet flag and the orientation captured at construction; it is never rebuilt on rotation.
 * The action and picture buttons let the manager decide whether to close, while the close button
 * always closes. closeView runs at most once: it dismisses a modal presentation or hides and
 * deletes the widget, then tells the manager.
 */
#include "promo/news/VXNewsViewController.h"

#include "platform/core/Clock.h"
#include "platform/core/Device.h"
#include "platform/core/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/news/VXNews.h"
#include "promo/news/VXNewsItem.h"
#include "promo/util/VXResources.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>
#include <algorithm>

namespace zolto {

namespace {
const QColor kTitleColor(24, 64, 96);
constexpr int kDescriptionFontSize = 17;
constexpr int kButtonFontSize = 14;
constexpr int kMinimumTitleFontSize = 8;
// The background's banner behind the title reaches this far past the ends of the title's frame, and
// its box around the description this far above and below the description's frame.
constexpr int kBannerOverhang = 12;
constexpr int kDescriptionBoxMargin = 2;
constexpr int kBadgeGap = 2;

// Pixel sizes rather than point sizes keep the texts matched to the fixed pixel layout below.
QFont systemFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
}

VXNewsViewController::VXNewsViewController(std::shared_ptr<VXNewsItem> item, std::weak_ptr<VXNews> manager, QWidget* parent)
    : QWidget(parent)
    , m_isIpad(platform::Device::isTablet())
    , m_newsItem(std::move(item))
    , m_manager(std::move(manager))
    , m_sourceOrientation(VXAppsGrid::isLandscapeOrientation() ? 3 : 1)
{
    // The app runs without a status bar, so there is none to hide or bring back.
    m_statusBarHidden = true;
    setObjectName(QStringLiteral("VXNewsViewController"));
    // Runs last because it reads the tablet flag, the captured orientation and the item;
    // updateNewsItemDisplay dereferences the item, so it must not be null.
    viewDidLoad();
}

VXNewsViewController::~VXNewsViewController() = default;

QRect VXNewsViewController::getBtnImageSmallRect()
{
    // Unlike getBtnImageRect this asks the device, not a screen, and never gives the phone
    // portrait frame.
    return platform::Device::isTablet() ? QRect(49, 42, 194, 194) : QRect(27, 100, 194, 194);
}

QRect VXNewsViewController::getBtnImageRect() const
{
    if (m_isIpad)
        return { 49, 42, 194, 194 };
    return isPortrait() ? QRect(26, 24, 194, 194) : QRect(27, 100, 194, 194);
}

bool VXNewsViewController::isOrientationPortrait(int orientation)
{
    return orientation == 1 || orientation == 2;
}

bool VXNewsViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    const bool landscape = orientation == 3 || orientation == 4;
    // Only orientations of the family the layout was built for are accepted: on a landscape screen
    // 4 passes and 1 is refused; values outside 1 to 4 are always refused.
    return (isOrientationPortrait(orientation) && isPortrait()) || (landscape && !isPortrait());
}

void VXNewsViewController::viewDidLoad()
{
    // The width is read only after this resize, so every frame below is relative to the chosen
    // size: 540 x 620 on a tablet, 480 x 320 in phone landscape, the whole screen in phone
    // portrait.
    if (m_isIpad)
        resize(540, 620);
    else if (!isPortrait())
        resize(480, 320);
    else
        resize(platform::Device::screenSize());
    const int W = width();

    QString backgroundName, badgeName, actionName, closeName;
    if (m_isIpad) {
        backgroundName = QStringLiteral("splash-advert-form.png");
        badgeName = QStringLiteral("splash-advert-new.png");
        closeName = QStringLiteral("vxnewsCloseIpad.png");
    } else {
        backgroundName = isPortrait() ? QStringLiteral("wealth-splash-background.png") : QStringLiteral("New-Splash-LANDSCAPE.png");
        badgeName = QStringLiteral("wealth-splash-new.png");
        closeName = QStringLiteral("vxnewsClose.png");
    }
    // The action picture depends on the orientation alone, on tablets too.
    actionName = isPortrait() ? QStringLiteral("Yes.png") : QStringLiteral("YesL.png");

    auto* background = new platform::ImageView(VXResources::image(backgroundName), this);
    background->setGeometry(0, 0, W, height());
    m_background = background;

    m_lblTitle = new QLabel(this);
    m_lblTitle->setTextFormat(Qt::PlainText);
    m_lblTitle->setAttribute(Qt::WA_TranslucentBackground);
    m_lblTitle->setFont(systemFont(m_isIpad ? 36 : 24, true));
    QPalette titlePalette = m_lblTitle->palette();
    titlePalette.setColor(QPalette::WindowText, kTitleColor);
    m_lblTitle->setPalette(titlePalette);
    // A white, unblurred shadow one pixel down and right; the label takes ownership of the effect.
    auto* shadow = new QGraphicsDropShadowEffect(m_lblTitle);
    shadow->setColor(Qt::white);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    m_lblTitle->setGraphicsEffect(shadow);
    // The title stays on one line; fitTitle shrinks the font instead of wrapping.
    m_lblTitle->setWordWrap(false);

    m_txtDescription = new QTextEdit(this);
    m_txtDescription->setReadOnly(true);
    m_txtDescription->setAcceptRichText(false);
    m_txtDescription->setFrameShape(QFrame::NoFrame);
    m_txtDescription->setFont(systemFont(kDescriptionFontSize, false));
    // Both the viewport and the style sheet are made transparent so the background picture shows
    // behind the description.
    m_txtDescription->viewport()->setAutoFillBackground(false);
    m_txtDescription->setAttribute(Qt::WA_TranslucentBackground);
    m_txtDescription->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: black; }"));
    m_txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_txtDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* badge = new platform::ImageView(VXResources::image(badgeName), this);
    m_badge = badge;

    m_btnUrl = new platform::Button(this);
    m_btnUrl->setObjectName(QStringLiteral("btnUrl"));
    // Buttons act on press, not on release.
    connect(m_btnUrl, &QAbstractButton::pressed, this, &VXNewsViewController::clickIconButton);

    m_btnDownload = new platform::Button(this);
    m_btnDownload->setObjectName(QStringLiteral("btnDownload"));
    m_btnDownload->setFont(systemFont(kButtonFontSize, true));
    m_btnDownload->setBackgroundImage(VXResources::image(actionName));
    m_btnDownload->setTitleColor(Qt::white);
    m_btnDownload->setTitleShadowColor(QColor(0, 0, 0, 110));
    m_btnDownload->setTitleShadowOffset(QPointF(0, -1));
    m_btnDownload->setAdjustsFontSizeToFitWidth(true);
    connect(m_btnDownload, &QAbstractButton::pressed, this, &VXNewsViewController::clickActionButton);

    m_btnClose = new platform::Button(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setFont(systemFont(kButtonFontSize, true));
    m_btnClose->setBackgroundImage(VXResources::image(closeName));
    connect(m_btnClose, &QAbstractButton::pressed, this, &VXNewsViewController::clickCloseButton);

    // The sizes the buttons report for their background pictures set the action button's size and
    // the close button's distance from the right edge.
    const QSize action = m_btnDownload->backgroundSize();
    const QSize close = m_btnClose->backgroundSize();
    if (m_isIpad) {
        m_lblTitle->setGeometry(40, 281, 381, 47);
        m_txtDescription->setGeometry(40, 346, 460, 95);
        badge->setGeometry(420, 267, 75, 75);
        m_btnDownload->setGeometry((W - action.width()) / 2, 470, action.width(), action.height());
        m_btnClose->setGeometry(W - close.width() - 15, 15, close.width(), close.height());
    } else if (isPortrait()) {
        // 11 points above the layout's y 242, where the title's banner reached 7 points into the
        // description's box.
        m_lblTitle->setGeometry(25, 231, 231, 35);
        m_txtDescription->setGeometry(18, 272, 270, 93);
        badge->setGeometry(258, 235, 44, 44);
        // 4 points below the layout's y 365, where the button's top lay on the box's bottom edge.
        m_btnDownload->setGeometry((W - action.width()) / 2, 369, action.width(), action.height());
        m_btnClose->setGeometry(W - close.width() - 10, 10, close.width(), close.height());
    } else {
        m_lblTitle->setGeometry(27, 33, 223, 33);
        m_txtDescription->setGeometry(251, 90, 205, 120);
        badge->setGeometry(248, 25, 44, 44);
        // In landscape the action button gets a fixed width of 228 but keeps its picture's height.
        m_btnDownload->setGeometry(245, 197, 228, action.height());
        m_btnClose->setGeometry(W - close.width() - 10, 10, close.width(), close.height());
    }
    // The layout's frames put the badge over the end of the title's banner (and, on a phone, over
    // the description's box): it moves past the banner's end and above the box.
    const QRect title = m_lblTitle->geometry(), description = m_txtDescription->geometry();
    QRect badgeFrame = badge->geometry();
    // Phone portrait: the title ends at 25 + 231 = 256, so the badge's left moves from 258 to 256
    // + 12 + 2 = 270.
    badgeFrame.moveLeft(std::max(badgeFrame.left(), title.x() + title.width() + kBannerOverhang + kBadgeGap));
    // QRect's bottom is y + height - 1. Phone portrait: the description starts at 272, so the
    // bottom goes from 278 to 272 - 2 - 2 - 1 = 267, and the top becomes 224. On a tablet, 346 - 5
    // = 341 already equals 267 + 74, so nothing moves.
    badgeFrame.moveBottom(std::min(badgeFrame.bottom(), description.top() - kDescriptionBoxMargin - kBadgeGap - 1));
    // Applied after the move right, this can pull the badge back so it never reaches past the
    // widget's width.
    badgeFrame.moveRight(std::min(badgeFrame.right(), W - 1));
    badge->setGeometry(badgeFrame);
    // Must precede updateNewsItemDisplay, which draws the picture at this button's size.
    m_btnUrl->setGeometry(getBtnImageRect());
    updateNewsItemDisplay();
}

// One line, the font shrunk until the text fits the label's width.
void VXNewsViewController::fitTitle()
{
    QFont font = m_lblTitle->font();
    const int full = m_isIpad ? 36 : 24;
    font.setPixelSize(full);
    // Starts from the full size each time so a shorter later title grows back; steps down one
    // pixel at a time and stops at 8 even when the text still does not fit.
    while (font.pixelSize() > kMinimumTitleFontSize && QFontMetrics(font).horizontalAdvance(m_lblTitle->text()) > m_lblTitle->width())
        font.setPixelSize(font.pixelSize() - 1);
    m_lblTitle->setFont(font);
}

void VXNewsViewController::updateNewsItemDisplay()
{
    m_lblTitle->setText(m_newsItem->newsTitle());
    fitTitle();
    m_txtDescription->setPlainText(m_newsItem->newsDescription());
    const QString& actionText = m_newsItem->newsActionButtonText();
    // Tests for null, not empty: a missing action text gets the localized "More info", while an
    // empty text from the server leaves the button without a title.
    m_btnDownload->setTitle(actionText.isNull() ? platform::Strings::localized(kMoreInfo) : actionText);
    if (m_newsItem->newsUIImage().isNull()) {
        m_btnUrl->hide();
    } else {
        m_btnUrl->setImage(roundedPicture(m_newsItem->newsUIImage(), m_btnUrl->size(), kCornerRadius));
        m_btnUrl->show();
    }
}

QImage VXNewsViewController::roundedPicture(const QImage& picture, QSize size, double radius)
{
    // Drawn at twice the points, so a double-resolution picture keeps its detail.
    QImage rounded(size * 2, QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(2, 2);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(QPointF(0, 0), size), picture);
    painter.end();
    rounded.setDevicePixelRatio(2.0);
    return rounded;
}

void VXNewsViewController::clickActionButton()
{
    auto manager = m_manager.lock();
    // With the manager gone, a press does nothing at all, not even close the screen.
    if (!manager || m_closed)
        return;
    // The item is remembered as shown before the click is logged and before the manager decides
    // whether the screen closes.
    manager->rememberNewsShown(*m_newsItem);
    manager->didClickOnNewsActionButton(*m_newsItem);
    if (manager->openNewsUrl(*m_newsItem, this))
        closeView();
}

void VXNewsViewController::clickIconButton()
{
    auto manager = m_manager.lock();
    if (!manager || m_closed)
        return;
    manager->rememberNewsShown(*m_newsItem);
    manager->didClickOnNewsImageButton(*m_newsItem);
    if (manager->openNewsUrl(*m_newsItem, this))
        closeView();
}

void VXNewsViewController::clickCloseButton()
{
    if (m_closed)
        return;
    // Closing does not depend on the manager: without it the screen still closes, only unrecorded.
    if (auto manager = m_manager.lock()) {
        manager->rememberNewsShown(*m_newsItem);
        manager->didClickOnNewsCloseButton(*m_newsItem);
    }
    closeView();
}

void VXNewsViewController::closeView()
{
    if (m_closed)
        return;
    // Set before dismissing, so presses or calls arriving during the dismissal return early.
    m_closed = true;
    if (platform::ModalPresenter::isPresented(this)) {
        platform::ModalPresenter::dismiss(this);
    } else {
        hide();
        // deleteLater defers deletion to the event loop, so the item is still valid for the
        // manager call below.
        deleteLater();
    }
    if (auto manager = m_manager.lock())
        manager->didCloseDialogForNewsItem(*m_newsItem);
}

void VXNewsViewController::messageComposeViewControllerDidFinish(int result)
{
    // Only result 1 (sent) is logged; every result closes the screen.
    if (result == 1)
        VXAnalitics::event(kSmsSendEvent, { { VXNews::kSourceKey, QStringLiteral("news") } });
    closeView();
}

bool VXNewsViewController::hasMinimumDisplayTimePassed() const
{
    // Strictly more than half a second; the display time stays 0 until setNewsDisplayTime is
    // called.
    return platform::Clock::shared().now() - m_newsDisplayTime > kMinimumDisplayTime;
}

void VXNewsViewController::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void VXNewsViewController::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void VXNewsViewController::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

// Black behind the background picture, so the scene never shows through a missing picture.
void VXNewsViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

}
