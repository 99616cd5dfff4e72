/*
 * Builds one grid page: a shadowed title, and a plain child widget standing in for a table, filled
 * with row cells that each take a slice of the page's items. Geometry comes from a small
 * per-device, per-orientation table, applied at construction and again each time the page is
 * shown. Tiles call back into the page as their delegate. A tell-a-friend request builds an HTML
 * mail and hands it to the shared mail composer. The composer's result comes back through a
 * callback guarded against the page's deletion, shows an alert, and is followed by a delayed
 * dismissal of the composer.
 */
#include "promo/screens/VXAppsGridTableViewController.h"

#include "platform/core/Device.h"
#include "platform/core/Strings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridGroup.h"
#include "promo/grid/VXAppsGridItem.h"
#include "promo/http/VXHttpProxyHelper.h"
#include "promo/screens/VXAppsGridRowCell.h"
#include "promo/screens/VXShadowLabel.h"

#include <QPointer>
#include <algorithm>

namespace zolto {

namespace {

// The frames one page uses on one kind of screen. pageLayout picks among three of them.
struct PageLayout {
    QRect title;
    double titleFont;
    // The table's frame; its y is relative to the title's height.
    int tableX, tableYFromTitle, tableWidth, tableHeight;
};

// Tablet wins over orientation, and m_isHorizontalUI is never true on a tablet anyway. Table tops
// come out at 87 + 10 = 97 (tablet), 30 − 5 = 25 (phone landscape) and 60 − 5 = 55 (phone
// portrait).
PageLayout pageLayout(bool tablet, bool horizontal)
{
    if (tablet)
        return { QRect(60, 10, 420, 87), 40, 0, 10, 540, 385 };
    if (horizontal)
        return { QRect(0, 0, 402, 30), 25, 0, -5, 402, 288 };
    return { QRect(0, 0, 282, 60), 25, 0, -5, 282, 305 };
}

}

VXAppsGridTableViewController::VXAppsGridTableViewController(int page, const std::shared_ptr<VXAppsGridGroup>& entry, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_isIpad(platform::Device::isTablet())
{
    setObjectName(QStringLiteral("gridPage%1").arg(page));
    setAttribute(Qt::WA_TranslucentBackground);
    // The orientation is read once here. Later calls to layOut reapply the same stored layout
    // rather than reading the orientation again.
    m_isHorizontalUI = !m_isIpad && VXAppsGrid::isLandscapeOrientation();
    // Must match the row cell's own count, which it derives from the same flag passed to its
    // constructor.
    m_rowItems = m_isHorizontalUI ? 4 : 3;

    m_lblTitle = new VXShadowLabel(platform::Fonts::boldSystem(pageLayout(m_isIpad, m_isHorizontalUI).titleFont), 2, this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // A null group leaves the title empty.
    m_lblTitle->setText(entry ? entry->title() : QString());
    m_tableView = new QWidget(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setAttribute(Qt::WA_TranslucentBackground);

    // The page keeps its own copy of the list, taken only here, with null and hidden items left
    // out. Items hidden or added in the model later do not change this page.
    if (auto items = VXAppsGrid::sharedAppsGrid().getGridItemsForPage(page)) {
        for (const auto& item : *items)
            if (item && !item->isAppHidden())
                m_gridItems.push_back(item);
    }
    // Layout has to come first: reloadData sizes each row to the table view's current width.
    layOut();
    reloadData();
}

VXAppsGridTableViewController::~VXAppsGridTableViewController() = default;

void VXAppsGridTableViewController::layOut()
{
    const PageLayout layout = pageLayout(m_isIpad, m_isHorizontalUI);
    m_lblTitle->setGeometry(layout.title);
    m_tableView->setGeometry(layout.tableX, layout.title.height() + layout.tableYFromTitle, layout.tableWidth, layout.tableHeight);
}

int VXAppsGridTableViewController::numberOfRows() const
{
    // Rounds up: 7 items at 3 per row give (7 + 2) / 3 = 3 rows.
    int rows = (int(m_gridItems.size()) + m_rowItems - 1) / m_rowItems;
    // Phone landscape shows at most two rows. With 10 items at 4 per row, 3 rows are capped to 2,
    // so only the first 8 items get tiles.
    if (m_isHorizontalUI)
        rows = std::min(rows, 2);
    return rows;
}

int VXAppsGridTableViewController::heightForRow()
{
    return VXAppsGridRowCell::heightForRow();
}

VXAppsGridRowCell* VXAppsGridTableViewController::cellForRow(int row) const
{
    // Out-of-range rows, negative included, give null rather than indexing past the vector.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)] : nullptr;
}

// Rows are refilled in place; a page never changes its item count, so cells are made once.
void VXAppsGridTableViewController::reloadData()
{
    const int rows = numberOfRows();
    // Cells beyond the needed count are deleted from the back. Existing cells are kept and
    // refilled below.
    while (int(m_rows.size()) > rows) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    for (int r = 0; r < rows; ++r) {
        if (r >= int(m_rows.size())) {
            auto* cell = new VXAppsGridRowCell(VXAppsGridRowCell::kReuseIdentifier, this, m_isHorizontalUI, m_tableView);
            cell->setObjectName(QStringLiteral("row%1").arg(r));
            m_rows.push_back(cell);
        }
        VXAppsGridRowCell* cell = m_rows[std::size_t(r)];
        // Rows stack at multiples of the row height: row 2 on a phone starts at y = 2 × 96 = 192.
        cell->setGeometry(0, r * heightForRow(), m_tableView->width(), heightForRow());
        const auto first = m_gridItems.begin() + std::ptrdiff_t(r * m_rowItems);
        // The slice end is clamped to the list. Row 2 of 7 items at 3 per row takes items 6 up to
        // 7, a single item, and the cell empties its other two tiles.
        const auto last = m_gridItems.begin() + std::ptrdiff_t(std::min(int(m_gridItems.size()), (r + 1) * m_rowItems));
        cell->setItems(Items(first, last));
        // A child added after its parent is already visible stays hidden until shown explicitly.
        cell->show();
    }
}

bool VXAppsGridTableViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // A tablet page accepts only the two orientations the grid treats as portrait (1 and 2). A
    // phone page accepts any.
    return m_isIpad ? (orientation == 1 || orientation == 2) : true;
}

void VXAppsGridTableViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every show, not just the first, reapplies the layout.
    viewWillAppear();
}

void VXAppsGridTableViewController::viewWillAppear()
{
    layOut();
    m_didAppear = true;
}

void VXAppsGridTableViewController::closeGridView()
{
    // The grid may delete this page while closing; nothing here runs after the call.
    if (m_delegate)
        m_delegate->closeGridView();
}

// ---- Tell a friend ----

QString VXAppsGridTableViewController::tellAFriendBody(const VXAppsGridItem& item, const std::optional<QString>& promoHTML)
{
    // Texts and addresses from the server are escaped so they stay text inside the mail; the
    // promotion HTML is the server's own markup and goes in as it is.
    const QString icon = VXHttpProxyHelper::getUrl(item.iconURL()).toHtmlEscaped();
    // With promotion HTML the body is only the icon followed by that markup. The app's title and
    // store link are left out.
    if (promoHTML)
        return QStringLiteral("<p><img src=\"%1\"></p>").arg(icon) + *promoHTML;
    const QString store = item.appStoreURL().toHtmlEscaped();
    // The store address is used twice, as the link target and as its visible text, both escaped.
    return QStringLiteral("<p><img src=\"") + icon + QStringLiteral("\">") + item.getLongAppTitle().toHtmlEscaped()
        + QStringLiteral("</p><p><a href=\"") + store + QStringLiteral("\">") + store + QStringLiteral("</a></p>");
}

bool VXAppsGridTableViewController::sendTellAFriendEmail(const std::shared_ptr<VXAppsGridItem>& item)
{
    // A null item is the only case that returns false. Every other path returns true, even when
    // the mail cannot be sent and only an alert appears.
    if (!item)
        return false;
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    // The click is reported before the availability check, so it counts even when no composer can
    // open.
    grid.didClickOnGridItemTellAFriendIcon();
    platform::MailComposer& composer = platform::MailComposer::shared();
    if (!composer.canSendMail()) {
        // Why the mail cannot go, when the composer knows it (a folder it cannot write).
        const QString why = composer.unavailableReason();
        showAlert(kErrorTitle, why.isEmpty() ? kCannotSendMail : why);
        return true;
    }
    platform::MailMessage message;
    // The subject uses the long title unescaped, since it is plain text rather than HTML.
    message.subject = kSubjectPrefix + item->getLongAppTitle();
    message.body = tellAFriendBody(*item, grid.promoHTML());
    message.bodyIsHtml = true;
    // The compose screen shows the icon the tile shows, at the tile's size; the mail keeps its address.
    if (QImage icon = item->iconImage(); !icon.isNull()) {
        // The pixel ratio scales the image to the tile's icon size: an image twice that width gets
        // ratio 2 and is drawn at tile size.
        icon.setDevicePixelRatio(double(icon.width()) / VXAppsGridItemView::iconSize());
        // Keyed by the same proxied address the body's img tag uses, so the composer can match the
        // picture to the tag.
        message.images.insert(VXHttpProxyHelper::getUrl(item->iconURL()), icon);
    }
    // The grid screen, when the delegate offers one, else the page itself.
    QWidget* host = m_delegate && m_delegate->mailPresenterView() ? m_delegate->mailPresenterView() : this;
    QPointer<VXAppsGridTableViewController> self(this);
    // The page may be deleted while the composer is open. The guard then skips the alerts but
    // still schedules the dismissal.
    composer.present(message, [self](platform::MailComposer::Result result, const QString& error) {
        if (self)
            self->mailComposeControllerDidFinish(result, error);
        else
            dismissComposerLater();
    }, host);
    return true;
}

void VXAppsGridTableViewController::mailComposeControllerDidFinish(platform::MailComposer::Result result, const QString& error)
{
    using Result = platform::MailComposer::Result;
    // A cancelled mail shows no alert, but like every other result it still leads to the delayed
    // dismissal below.
    switch (result) {
    case Result::Cancelled:
        break;
    case Result::Saved:
        // Where it was saved, so that the person can find it.
        showAlert(kInfoTitle, platform::MailComposer::savedNotice(platform::Strings::localized(kMailSaved)));
        break;
    case Result::Sent:
        VXAppsGrid::sharedAppsGrid().didSendTellAFriendEMail();
        showAlert(kInfoTitle, kMailSent);
        break;
    case Result::Failed:
        // The composer's error text is appended after a space to the localized prefix.
        showAlert(kErrorTitle, platform::Strings::localized(kMailNotSent) + QStringLiteral(" %1").arg(error));
        break;
    }
    // Runs for all four results, after any alert has been put up.
    dismissComposerLater();
}

// The composer owns the call, so it goes away even when the grid closed in the meantime.
void VXAppsGridTableViewController::dismissComposerLater()
{
    platform::MailComposer* composer = &platform::MailComposer::shared();
    // The lambda looks up the shared composer again instead of capturing this page, so it does not
    // depend on the page still existing.
    platform::RunLoop::main().callLater(composer, kMailDismissDelay, [] { platform::MailComposer::shared().dismiss(); });
}

void VXAppsGridTableViewController::showAlert(const QString& title, const QString& message)
{
    using platform::Strings;
    // Title, message and button label all pass through localization here, so callers give
    // untranslated keys.
    auto* alert = new platform::AlertView(Strings::localized(title), Strings::localized(message), nullptr, Strings::localized(kOkButton));
    // Same host choice as the composer, except that the fallback is the page's top-level window
    // rather than the page.
    QWidget* host = m_delegate && m_delegate->mailPresenterView() ? m_delegate->mailPresenterView() : window();
    alert->show(host);
}

}
