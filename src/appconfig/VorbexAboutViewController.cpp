/*
 * Builds the about screen once, at construction: a background image, an optional row of Facebook,
 * Twitter and newsletter buttons, a read-only text browser holding the bundle's page, and a close
 * button, stacked so that the buttons sit above the page. The page is read from the bundle, and
 * its "setting:" links are then rewritten to configured web addresses, or their paragraphs are
 * cut. Every click in the page goes through webViewShouldStartLoad, which hands web and mail
 * addresses to outside openers and never lets the browser navigate. The touch handlers other than
 * touchSms log an "AboutScreen" event with their own name before acting; closing is left to the
 * delegate.
 */
#include "appconfig/VorbexAboutViewController.h"

#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/core/Settings.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/ImageView.h"
#include "promo/analytics/VXAnalitics.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/news/VXNews.h"
#include "platform/ui/Button.h"
#include "promo/util/VXResources.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace zolto {

namespace {
// Leaves the background 5 % see-through; on the phone the scene shows through that gap.
constexpr double kBackgroundAlpha = 0.95;
}

VorbexAboutViewController::VorbexAboutViewController(QWidget* parent)
    : QWidget(parent)
    , m_isIpad(platform::Device::isTablet())
{
    setObjectName(QStringLiteral("VorbexAboutViewController"));
    // Runs from the constructor, so all child widgets exist before the caller can use the
    // accessors.
    viewDidLoad();
}

VorbexAboutViewController::~VorbexAboutViewController()
{
    // Unregisters this screen so the shared newsletter controller keeps no pointer to a destroyed
    // presenter; nothing happens when no controller exists.
    if (auto newsletter = NewsletterController::sharedNewsletterPointer())
        newsletter->forgetPresenter(this);
}

QString VorbexAboutViewController::aboutPagePath()
{
    // The app id is always empty here, so "about" is the page used.
    const QString appPage = platform::Bundle::pathForResource(QStringLiteral("about"), QStringLiteral("html"));
    return appPage;
}

void VorbexAboutViewController::viewDidLoad()
{
    // The tablet sheet is 540 x 620; the phone takes the whole screen size.
    if (m_isIpad)
        resize(540, 620);
    else
        resize(platform::Device::screenSize());
    // The phone's root is transparent: the scene shows through the background's 5 %.
    setAttribute(Qt::WA_TranslucentBackground, !m_isIpad);
    // Taken after the resize, so each geometry below uses the final sheet or screen size.
    const int W = width(), H = height();

    auto* background = new platform::ImageView(
        VXResources::image(m_isIpad ? QStringLiteral("ipad-grid-bg-default.jpg") : QStringLiteral("grid-bg-default.png")), this);
    background->setAlpha(kBackgroundAlpha);
    background->setGeometry(0, 0, W, H);

    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    // The string "0" from the grid hides the button; any other value, an empty one included, shows
    // it.
    const bool showFacebook = grid.aboutFBLink() != QStringLiteral("0");
    const bool showTwitter = grid.aboutTWLink() != QStringLiteral("0");
    const bool showNewsletter = grid.newsletterSubscribeEmail().has_value();

    // Row layout example on the phone: size 40 at y 387; Facebook at x 27 ends at 66, so Twitter
    // starts at 66 + 1 + 10 = 77 and ends at 116, and the mail button starts at 127. Without
    // Facebook, Twitter starts at firstX, which is 10.
    const int size = m_isIpad ? 50 : 40;
    const int y = m_isIpad ? 515 : 387;
    const int gap = m_isIpad ? 22 : 10;
    const int firstX = m_isIpad ? 22 : 10;
    int nextX = firstX;
    const QString suffix = QString::number(size) + QStringLiteral(".png");
    if (showFacebook) {
        // On the tablet Facebook starts at 22, the same as firstX; on the phone it starts at 27,
        // not at firstX.
        m_btnFacebook = addRowButton(QStringLiteral("facebook") + suffix, m_isIpad ? 22 : 27, y, size,
            &VorbexAboutViewController::touchFacebook);
        // geometry().right() is the last pixel column, so adding 1 gives the width's end before
        // the gap is added.
        nextX = m_btnFacebook->geometry().right() + 1 + gap;
    }
    if (showTwitter) {
        m_btnTwitter = addRowButton(QStringLiteral("twitter") + suffix, nextX, y, size, &VorbexAboutViewController::touchTwitter);
        nextX = m_btnTwitter->geometry().right() + 1 + gap;
    }
    if (showNewsletter)
        m_btnNewsletter = addRowButton(QStringLiteral("mail") + suffix, nextX, y, size, &VorbexAboutViewController::touchNewsletter);

    m_webView = new QTextBrowser(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    // With navigation off, QTextBrowser only emits anchorClicked and never loads the target, so
    // the about page stays shown.
    m_webView->setOpenLinks(false);
    m_webView->setOpenExternalLinks(false);
    m_webView->setFrameShape(QFrame::NoFrame);
    m_webView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webView->viewport()->setAutoFillBackground(false);
    m_webView->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    // The tablet's page has no inset of its own: the text keeps off the sheet's edges.
    m_webView->document()->setDocumentMargin(m_isIpad ? 30 : 4);
    // On the tablet, 620 - 125 = 495 leaves the page above the button row at y 515.
    if (m_isIpad)
        m_webView->setGeometry(0, 0, W, H - 125);
    else
        m_webView->setGeometry(20, 25, W - 40, H - 50 - 78);
    // Every click counts as a followed link; the bool that webViewShouldStartLoad returns is not
    // used here.
    connect(m_webView, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { webViewShouldStartLoad(url, true); });
    // The row sits in front of the page.
    for (QWidget* button : { static_cast<QWidget*>(m_btnFacebook), static_cast<QWidget*>(m_btnTwitter), static_cast<QWidget*>(m_btnNewsletter) })
        if (button)
            button->raise();

    m_btnClose = new platform::Button(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setBackgroundImage(VXResources::image(m_isIpad ? QStringLiteral("ipad-close.png") : QStringLiteral("close.png")));
    const QSize close = m_btnClose->backgroundSize();
    // On the phone the close button sits 5 px in from the right edge and 10 px down; on the tablet
    // it sits flush in the top-right corner.
    m_btnClose->setGeometry(m_isIpad ? W - close.width() : W - close.width() - 5, m_isIpad ? 0 : 10, close.width(), close.height());
    connect(m_btnClose, &QAbstractButton::pressed, this, &VorbexAboutViewController::closeView);
    m_btnClose->raise();

    // When the page cannot be opened, the screen stays up with an empty browser and no error.
    QFile page(aboutPagePath());
    if (page.open(QIODevice::ReadOnly)) {
        // The base ends in "/", so relative names in the page resolve inside the bundle root
        // instead of replacing its last path segment.
        setHTML(QString::fromUtf8(page.readAll()), QUrl::fromLocalFile(platform::Bundle::root() + QStringLiteral("/")));
        // Runs after setHTML, so it edits the document that the browser shows.
        resolveSettingLinks(*m_webView->document());
    }
}

// Collects edits in a first pass and applies them in a second one, because removing text while
// walking the blocks would invalidate the iterators.
void VorbexAboutViewController::resolveSettingLinks(QTextDocument& page)
{
    // A range in document positions, end exclusive; an empty address marks a range to delete.
    struct Link {
        int start, end;
        QString address; // empty: not configured
    };
    std::vector<Link> links;
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Only anchors whose href has the "setting" scheme are rewritten; other links are left
            // as they are.
            const QUrl href(fragment.charFormat().anchorHref());
            if (!fragment.charFormat().isAnchor() || href.scheme() != kSettingLinkScheme)
                continue;
            // The href path is the setting's name, so "setting:shop" reads the setting "shop".
            // StrictMode makes a malformed value invalid instead of guessing at it.
            const QUrl address(platform::Settings::shared().string(href.path()).trimmed(), QUrl::StrictMode);
            const QString scheme = address.scheme().toLower();
            // Counts as usable only with a host and an http or https scheme; an empty, mail or
            // relative value falls through to removal.
            const bool web = address.isValid() && !address.host().isEmpty() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
            if (!web) {
                // The whole paragraph goes, whatever else it links to.
                while (!links.empty() && links.back().start >= block.position())
                    links.pop_back();
                // The block length includes the paragraph separator, so the whole line goes, not
                // just its text.
                links.push_back({ block.position(), block.position() + block.length(), QString() });
                // The rest of this paragraph is skipped, since it is being removed anyway.
                break;
            }
            // Only this fragment's span gets the new href; the surrounding text keeps its format.
            links.push_back({ fragment.position(), fragment.position() + fragment.length(), address.toString() });
        }
    }
    // From the end, so the earlier positions stay valid.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        QTextCursor cursor(&page);
        cursor.setPosition(it->start);
        // Clamped because the last block's length runs one past the end: for a single block "abc",
        // characterCount is 4 and position + length is 4, so the selection stops at 3.
        cursor.setPosition(std::min(it->end, page.characterCount() - 1), QTextCursor::KeepAnchor);
        if (it->address.isEmpty()) {
            cursor.removeSelectedText();
            continue;
        }
        QTextCharFormat format;
        format.setAnchorHref(it->address);
        // Merging keeps the fragment's font and colour and only replaces the anchor target.
        cursor.mergeCharFormat(format);
    }
}

// Creates one row button named after its image file and wires its press straight to the given
// member handler.
platform::Button* VorbexAboutViewController::addRowButton(const QString& image, int x, int y, int size,
    void (VorbexAboutViewController::*action)())
{
    auto* button = new platform::Button(this);
    button->setObjectName(image);
    button->setBackgroundImage(VXResources::image(image));
    button->setGeometry(x, y, size, size);
    connect(button, &QAbstractButton::pressed, this, action);
    return button;
}

void VorbexAboutViewController::setHTML(const QString& html, const QUrl& baseUrl)
{
    // m_webView is a QPointer, so this returns quietly once the browser has been destroyed.
    if (!m_webView)
        return;
    m_webView->document()->setBaseUrl(baseUrl);
    // Search paths let resources named in the HTML, such as images, load from the base folder.
    m_webView->setSearchPaths({ baseUrl.toLocalFile() });
    m_webView->setHtml(html);
}

bool VorbexAboutViewController::webViewShouldStartLoad(const QUrl& url, bool followedLink)
{
    // Only followed links are intercepted; any other load is allowed to proceed.
    if (!followedLink)
        return true;
    const QString scheme = url.scheme().toLower();
    // Only web and mail addresses leave the app; a link into the bundle or elsewhere goes nowhere.
    if (scheme == QStringLiteral("mailto"))
        platform::UrlOpener::openUrl(url);
    else if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
        VXHttpProxyHelper::openUrl(url.toString());
    // Always false: the browser itself never loads what was clicked.
    return false;
}

bool VorbexAboutViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // The tablet accepts orientation 1 or 2; the phone accepts only 1.
    return m_isIpad ? (orientation == 1 || orientation == 2) : orientation == 1;
}

void VorbexAboutViewController::logTouchEvent(const QString& name)
{
    // Each call records the event "AboutScreen" with "clicked" set to the given name.
    VXAnalitics::event(kAboutScreenEvent, { { kClickedKey, name } });
}

void VorbexAboutViewController::closeView()
{
    logTouchEvent(QStringLiteral("close"));
    // Without a delegate the click is logged and nothing else happens; this screen never hides or
    // deletes itself.
    if (m_delegate)
        m_delegate->closeVorbexAbout();
}

void VorbexAboutViewController::touchFacebook()
{
    logTouchEvent(QStringLiteral("facebookIcon"));
    VXHttpProxyHelper::openUrl(VXAppsGrid::sharedAppsGrid().aboutFBLink());
}

void VorbexAboutViewController::touchTwitter()
{
    logTouchEvent(QStringLiteral("twitterIcon"));
    VXHttpProxyHelper::openUrl(VXAppsGrid::sharedAppsGrid().aboutTWLink());
}

void VorbexAboutViewController::touchNewsletter()
{
    logTouchEvent(QStringLiteral("subscribeToNewsletterIcon"));
    // Presents the subscribe dialog over this screen; this class, through the Presenter interface,
    // is the view that the dialog uses.
    NewsletterController::sharedNewsletter().showNewsletterSubscribeDialog(this, -1);
}

void VorbexAboutViewController::touchMovie()
{
    logTouchEvent(QStringLiteral("promoVideoIcon"));
    // The touch is logged even when the grid has no URL and nothing opens.
    if (const auto& url = VXAppsGrid::sharedAppsGrid().inAppNewsAlertURL())
        VXHttpProxyHelper::openUrl(*url);
}

void VorbexAboutViewController::touchSms()
{
    const auto& text = VXAppsGrid::sharedAppsGrid().promoText();
    // A missing promo text gives the composer an empty message rather than skipping it.
    VXNews::showSmsWithMSg(text.value_or(QString()),
        m_lateCalls.bindOwned([this](int result) { messageComposeViewControllerDidFinish(result); }),
        QStringLiteral("about"), QString());
}

void VorbexAboutViewController::messageComposeViewControllerDidFinish(int result)
{
    // Only a result of 1 is logged, under "smsSend" with the source "about"; every other result is
    // dropped.
    if (result == 1)
        VXAnalitics::event(kSmsSendEvent, { { VXNews::kSourceKey, QStringLiteral("about") } });
}

void VorbexAboutViewController::paintEvent(QPaintEvent*)
{
    // The tablet sheet is opaque; the phone's root stays clear.
    if (m_isIpad) {
        // Painted only for the tablet, giving an opaque black sheet under its children.
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }
}

// Touches on the screen never reach the scene below.
void VorbexAboutViewController::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

}
