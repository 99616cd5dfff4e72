/*
 * Runs the modal grid screen: it reads page count, start page and ordered groups from the shared
 * grid model, then builds a paging scroll view, a page control, a close button and background
 * images. Pages are created lazily, the one shown plus its neighbours, into slots guarded with
 * QPointer so a page deleted elsewhere reads as missing. Page changes have two sources. Scroll
 * callbacks follow the user's finger, while the page control's buttons drive programmatic scrolls.
 * m_pageControlUsed tells scroll callbacks which source is active. m_isScrollingInProgress makes
 * button taps wait and retry until an animated scroll ends. The construction order is fixed: the
 * page control exists before viewDidLoad, and the first show runs viewWillAppear and then
 * viewDidAppear.
 */
#include "promo/screens/VXAppsGridViewController.h"

#include "platform/core/Device.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ModalPresenter.h"
#include "promo/grid/VXAppsGrid.h"
#include "promo/grid/VXAppsGridGroup.h"
#include "promo/util/VXResources.h"

#include <cmath>

namespace zolto {

namespace {

// Per-device frames of the scroll view, page control and close button, chosen by screenLayout.
struct ScreenLayout {
    QRect scroll;
    QPoint pageControl;
    QPoint close; // x < 0: at the right edge
};

ScreenLayout screenLayout(bool tablet, bool landscape)
{
    // The tablet close point's negative x means the button is pinned to the right edge, worked out
    // in repositionUIAccordingToInterfaceOrientation.
    if (tablet)
        return { QRect(0, 0, 540, 620), QPoint(0, 490), QPoint(-1, 0) };
    if (landscape)
        return { QRect(38, 22, 402, 260), QPoint(0, 234), QPoint(410, 4) };
    return { QRect(19, 34, 282, 344), QPoint(20, 383), QPoint(270, 12) };
}

}

bool VXAppsGridViewController::hasItemsToDisplay()
{
    return VXAppsGrid::sharedAppsGrid().getGridItems(-1).size() > 1;
}

VXAppsGridViewController::VXAppsGridViewController(QWidget* parentView)
    : QWidget(nullptr)
{
    setObjectName(QStringLiteral("appsGrid"));
    // Orientation is stored as 3 (landscape) or 1 (portrait) and fixed for the screen's lifetime.
    // isLandscape and the autorotation check both read it.
    m_sourceOrientation = VXAppsGrid::isLandscapeOrientation() ? 3 : 1;
    VXAppsGrid& grid = VXAppsGrid::sharedAppsGrid();
    m_numberOfPages = grid.getGroupCount();
    m_startPage = grid.homeGroup();
    m_appsGridGroupsPreordered = grid.appsGridGroupsPreordered();
    m_desiredPage = m_startPage;
    m_isIpad = platform::Device::isTablet();
    // Only a phone grabs the parent screen, because only a phone draws it behind the grid.
    if (!m_isIpad && parentView)
        m_parentBackground = parentView->grab().toImage();

    if (m_isIpad) {
        resize(platform::ModalPresenter::formSheetSize());
    } else {
        const QSize screen = platform::Device::screenSize();
        // A landscape phone swaps the screen's width and height.
        resize(isLandscape() ? screen.transposed() : screen);
    }
    m_pageControl = new VXPageControl(m_numberOfPages, isLandscape(), this);
    m_pageControl->setDelegate(this);
    // Runs before the scroll view exists: the first background view is stacked under the page
    // control instead. The repeat call in viewDidLoad does nothing if the page control already
    // shows the start page.
    updateControls(m_startPage);
    // No status bar on this platform: it counts as hidden and stays so.
    m_statusBarHidden = true;
    viewDidLoad();
}

VXAppsGridViewController::~VXAppsGridViewController()
{
    // Delegates are cleared so that child widgets torn down with the screen find no callback into
    // it.
    m_delegate = nullptr;
    if (m_scrollView)
        m_scrollView->setDelegate(nullptr);
    if (m_pageControl)
        m_pageControl->setDelegate(nullptr);
    for (auto& page : m_viewControllers)
        if (page)
            page->setDelegate(nullptr);
}

bool VXAppsGridViewController::isLandscape() const
{
    return m_sourceOrientation == 3 || m_sourceOrientation == 4;
}

bool VXAppsGridViewController::isOrientationPortrait(int orientation)
{
    return orientation == 1 || orientation == 2;
}

bool VXAppsGridViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // Rotation is allowed only within the same family as the source: portrait to portrait, or
    // landscape to landscape.
    return isOrientationPortrait(orientation) == isOrientationPortrait(m_sourceOrientation);
}

void VXAppsGridViewController::viewDidLoad()
{
    if (!m_isIpad) {
        // The parent snapshot goes to the very bottom, so the group background and scroll view
        // stack above it.
        m_parentBackgroundView = new platform::ImageView(m_parentBackground, this);
        m_parentBackgroundView->setObjectName(QStringLiteral("parentBackground"));
        m_parentBackgroundView->setGeometry(QRect(QPoint(0, 0), platform::ImageLoader::pointSize(m_parentBackground).toSize()));
        m_parentBackgroundView->lower();
    }
    const ScreenLayout layout = screenLayout(m_isIpad, isLandscape());
    m_scrollView = new platform::PagingScrollView(this);
    m_scrollView->setObjectName(QStringLiteral("gridScrollView"));
    m_scrollView->setGeometry(layout.scroll);
    // The background may already exist from the constructor's updateControls call. Raising it,
    // then the scroll view, gives the order snapshot, background, pages.
    if (m_background)
        m_background->raise();
    m_scrollView->raise();

    m_btnClose = new platform::Button(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    const QImage close = VXResources::image(m_isIpad ? QStringLiteral("ipad-close.png") : QStringLiteral("close.png"));
    m_btnClose->setBackgroundImage(close);
    m_btnClose->resize(platform::ImageLoader::pointSize(close).toSize());
    // Stays hidden until viewDidAppear.
    m_btnClose->hide();
    connect(m_btnClose, &QAbstractButton::pressed, this, [this] { touchClose(); });

    initPageControl();
    updateControls(m_startPage);
}

void VXAppsGridViewController::initPageControl()
{
    // One empty slot per page, with a negative count treated as zero. Slots are filled by
    // loadScrollViewWithPage.
    m_viewControllers.assign(std::size_t(std::max(0, m_numberOfPages)), nullptr);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setScrollsToTop(false);
    m_scrollView->setDelegate(this);
    // Content is one scroll-view width per page: 5 portrait phone pages give 5 × 282 = 1410 by
    // 344.
    m_scrollView->setContentSize(QSize(m_numberOfPages * m_scrollView->width(), m_scrollView->height()));
    // The page control stays above the pages.
    m_pageControl->raise();
    loadPageAndNeighbours(m_startPage);
}

void VXAppsGridViewController::repositionUIAccordingToInterfaceOrientation()
{
    const ScreenLayout layout = screenLayout(m_isIpad, isLandscape());
    m_pageControl->move(layout.pageControl);
    // On a tablet the button's right edge meets the screen's: x = 540 − button width for a
    // 540-wide form sheet.
    m_btnClose->move(layout.close.x() < 0 ? width() - m_btnClose->width() : layout.close.x(), layout.close.y());
    m_btnClose->raise();
}

void VXAppsGridViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show resets the page and controls. A later show after a hide keeps the page
    // the user was on.
    if (m_willAppearDone)
        return;
    m_willAppearDone = true;
    viewWillAppear();
    viewDidAppear();
}

void VXAppsGridViewController::viewWillAppear()
{
    m_desiredPage = m_startPage;
    changePageManualy(m_startPage, false);
    repositionUIAccordingToInterfaceOrientation();
    // Clears the flag changePageManualy may just have set, so the next button tap runs at once
    // rather than going into the retry loop.
    m_isScrollingInProgress = false;
}

void VXAppsGridViewController::viewDidAppear()
{
    m_didAppear = true;
    m_btnClose->show();
}

// ---- Pages ----

std::shared_ptr<VXAppsGridGroup> VXAppsGridViewController::appsGridGroupForPage(int page) const
{
    // The model's preordered list wins, and the model's own lookup covers pages beyond it.
    if (page >= 0 && page < int(m_appsGridGroupsPreordered.size()))
        return m_appsGridGroupsPreordered[std::size_t(page)];
    return VXAppsGrid::sharedAppsGrid().appsGridGroupForPage(page);
}

VXAppsGridTableViewController* VXAppsGridViewController::pageAt(int page) const
{
    return page >= 0 && page < int(m_viewControllers.size()) ? m_viewControllers[std::size_t(page)].data() : nullptr;
}

int VXAppsGridViewController::loadedPageCount() const
{
    return int(std::count_if(m_viewControllers.begin(), m_viewControllers.end(), [](const auto& p) { return !p.isNull(); }));
}

void VXAppsGridViewController::loadScrollViewWithPage(int page)
{
    // Checked against both the page count and the slot count, so out-of-range neighbours from
    // loadPageAndNeighbours are simply skipped.
    if (page < 0 || page >= m_numberOfPages || page >= int(m_viewControllers.size()))
        return;
    auto& slot = m_viewControllers[std::size_t(page)];
    // An empty slot, never built or dropped after a memory warning, gets a new page that reads its
    // items from the model again.
    if (!slot)
        slot = new VXAppsGridTableViewController(page, appsGridGroupForPage(page));
    // Reapplied on every call, even for pages already built.
    slot->setDelegate(this);
    // Parenting and placement happen once. A page at index p sits at x = p × width, so page 2 on a
    // portrait phone is at 564.
    if (!slot->parentWidget()) {
        const int w = m_scrollView->width(), h = m_scrollView->height();
        slot->setParent(m_scrollView->contentView());
        slot->setGeometry(page * w, 0, w, h);
        slot->show();
    }
}

void VXAppsGridViewController::loadPageAndNeighbours(int page)
{
    loadScrollViewWithPage(page - 1);
    loadScrollViewWithPage(page);
    loadScrollViewWithPage(page + 1);
}

void VXAppsGridViewController::preload()
{
    for (int page = 0; page < m_numberOfPages; ++page)
        loadScrollViewWithPage(page);
}

void VXAppsGridViewController::didReceiveMemoryWarning()
{
    const int current = m_pageControl->currentPage();
    for (int page = 0; page < int(m_viewControllers.size()); ++page) {
        // The current page and the pages either side stay, so scrolling one step never lands on an
        // empty slot.
        if (std::abs(page - current) <= 1)
            continue;
        if (auto& slot = m_viewControllers[std::size_t(page)]) {
            // Deleting through the QPointer's target also clears any other QPointer to it. The
            // slot is then nulled explicitly.
            delete slot.data();
            slot = nullptr;
        }
    }
}

// ---- Page shown ----

int VXAppsGridViewController::getCurrentPage() const
{
    const double w = m_scrollView->width();
    if (w <= 0)
        return 0;
    // The page changes once more than half of the next page is in view. For width 282, offset 150
    // gives floor(9 / 282) + 1 = 1, and offset 100 gives floor(−41 / 282) + 1 = 0.
    return int(std::floor((m_scrollView->contentOffset().x() - w / 2) / w)) + 1;
}

int VXAppsGridViewController::backgroundOrdinal(int page) const
{
    const auto& groups = m_appsGridGroupsPreordered;
    if (page < 0 || page >= int(groups.size()))
        return 0;
    const QString id = groups[std::size_t(page)]->groupId();
    int first = page;
    // Walks back to the first page of the run of equal group ids that holds this page.
    while (first > 0 && groups[std::size_t(first - 1)]->groupId() == id)
        --first;
    // Counts the runs before that first page: one for the run starting at page 0, plus one per id
    // change before it. For ids A, A, B, B, A, page 3 gives 1 and page 4 gives 2.
    int runs = first > 0 ? 1 : 0;
    for (int i = 1; i < first; ++i)
        runs += groups[std::size_t(i)]->groupId() != groups[std::size_t(i - 1)]->groupId();
    return runs;
}

QString VXAppsGridViewController::backgroundImageName(int ordinal) const
{
    // Ordinal 0 gets the default picture. After that, odd ordinals give blue and even ones red: 1
    // blue, 2 red, 3 blue.
    const QString colour = ordinal == 0 ? QStringLiteral("default") : ordinal % 2 ? QStringLiteral("blue") : QStringLiteral("red");
    if (m_isIpad)
        return QStringLiteral("ipad-grid-bg-%1.jpg").arg(colour);
    return isLandscape() ? QStringLiteral("grid-bg-%1-landscape.png").arg(colour) : QStringLiteral("grid-bg-%1.png").arg(colour);
}

void VXAppsGridViewController::updateControls(int page)
{
    // The unchanged-page check makes the model's didShowPage count once per change, not once per
    // scroll callback.
    if (page == m_pageControl->currentPage() || page < 0 || page >= m_numberOfPages)
        return;
    VXAppsGrid::sharedAppsGrid().didShowPage(page);
    // Without a preordered list the background is never set here.
    if (!m_appsGridGroupsPreordered.empty())
        updateBackgroud(backgroundOrdinal(page));
    m_pageControl->setPageNumber(page);
}

void VXAppsGridViewController::updateBackgroud(int ordinal)
{
    m_backgroundName = backgroundImageName(ordinal);
    const QImage image = VXResources::image(m_backgroundName);
    if (!m_background) {
        m_background = new platform::ImageView(image, this);
        m_background->setObjectName(QStringLiteral("background"));
        m_background->setGeometry(QRect(QPoint(0, 0), platform::ImageLoader::pointSize(image).toSize()));
        // When called from the constructor, before viewDidLoad, the scroll view is null and the
        // page control is the reference instead. The snapshot is then pushed back below the new
        // view.
        m_background->stackUnder(m_scrollView ? static_cast<QWidget*>(m_scrollView) : m_pageControl);
        if (m_parentBackgroundView)
            m_parentBackgroundView->lower();
        m_background->show();
    } else {
        // Later changes only swap the picture, keeping the view's first size and stacking.
        m_background->setImage(image);
    }
}

void VXAppsGridViewController::updatePageControls()
{
    const int page = getCurrentPage();
    // Scroll callbacks arrive many times per page. Work happens only when the half-way point of
    // getCurrentPage is crossed.
    if (page == m_pageControl->currentPage())
        return;
    updateControls(page);
    loadPageAndNeighbours(page);
}

// ---- Navigation ----

void VXAppsGridViewController::buttonPage(int page)
{
    m_desiredPage = page;
    performPageUpdate();
}

void VXAppsGridViewController::buttonBack()
{
    // Back and forward step from the desired page, not the shown one, so taps during an animation
    // add up. Two forward taps from page 1 aim at page 3. Both directions are clamped to the
    // control's page range.
    if (m_desiredPage > 0)
        --m_desiredPage;
    performPageUpdate();
}

void VXAppsGridViewController::buttonForward()
{
    if (m_desiredPage < m_pageControl->pages() - 1)
        ++m_desiredPage;
    performPageUpdate();
}

void VXAppsGridViewController::performPageUpdate()
{
    // While a programmatic scroll runs, the request waits and is retried every
    // kPageUpdateRetryDelay until the flag clears.
    if (m_isScrollingInProgress) {
        performPageUpdateWithDelay();
        return;
    }
    if (m_pageControl->currentPage() != m_desiredPage)
        changePageManualy(m_desiredPage, true);
}

void VXAppsGridViewController::performPageUpdateWithDelay()
{
    // At most one retry is pending: a new one replaces the old.
    if (m_pendingPageUpdate)
        platform::RunLoop::main().cancel(m_pendingPageUpdate);
    // Only the delayed call itself forgets its id: a tap that calls performPageUpdate directly must
    // still find the pending one to cancel it.
    m_pendingPageUpdate = callLater(kPageUpdateRetryDelay, [this] {
        m_pendingPageUpdate = 0;
        performPageUpdate();
    });
}

void VXAppsGridViewController::changePageManualy(int page, bool animated)
{
    // A finger on the scroll view, or a fling still settling, always wins, and the request is
    // dropped without a retry.
    if (m_scrollView->isDragging() || m_scrollView->isDecelerating() || m_scrollView->isTracking())
        return;
    if (page < 0 || page >= m_numberOfPages)
        return;
    // The flag is set only when the page actually changes. Asking for the shown page leaves it
    // clear, so nothing waits for an animation end.
    if (page != m_pageControl->currentPage())
        m_isScrollingInProgress = true;
    loadPageAndNeighbours(page);
    updateControls(page);
    const int w = m_scrollView->width();
    // A non-animated scroll lands at once, as viewWillAppear uses it.
    m_scrollView->scrollRectToVisible(QRectF(page * w, 0, w, m_scrollView->height()), animated);
    // From here scroll callbacks stop driving the page control until the next drag, so
    // intermediate offsets of this scroll do not flick the dots.
    m_pageControlUsed = true;
}

// ---- Scrolling ----

void VXAppsGridViewController::scrollViewDidScroll(platform::PagingScrollView*)
{
    // Skipped during programmatic scrolls, which set the control themselves.
    if (!m_pageControlUsed)
        updatePageControls();
}

void VXAppsGridViewController::scrollViewWillBeginDragging(platform::PagingScrollView*)
{
    m_pageControlUsed = false;
    // A drag takes over from any button-driven scroll: scroll callbacks resume and waiting taps no
    // longer wait.
    m_isScrollingInProgress = false;
}

void VXAppsGridViewController::scrollViewDidEndDragging(platform::PagingScrollView*, bool)
{
    // The arrows then count from the page the finger left on, and scrollViewDidEndDecelerating
    // updates that again if a fling carries on.
    m_desiredPage = m_pageControl->currentPage();
}

void VXAppsGridViewController::scrollViewDidEndDecelerating(platform::PagingScrollView*)
{
    m_pageControlUsed = false;
    m_isScrollingInProgress = false;
    // A fling may settle a page further than the one under the finger when it let go: the arrows
    // count on from where the pages came to rest.
    m_desiredPage = m_pageControl->currentPage();
}

void VXAppsGridViewController::scrollViewDidEndScrollingAnimation(platform::PagingScrollView*)
{
    // Ends a programmatic scroll. updatePageControls then catches the case where the resting
    // offset falls on another page than the control shows. m_pageControlUsed stays set until the
    // next drag.
    m_isScrollingInProgress = false;
    updatePageControls();
}

// ---- Closing ----

void VXAppsGridViewController::touchClose()
{
    // The model hears about the close-button tap before the screen closes. Closes asked for by a
    // tile skip this report.
    VXAppsGrid::sharedAppsGrid().didCloseGridView();
    closeGridView();
}

void VXAppsGridViewController::closeGridView()
{
    closeGridViewAnimated(true);
}

void VXAppsGridViewController::closeGridViewAnimated(bool animated)
{
    // Closing happens once: later calls from the button, a tile or the delegate return here.
    if (m_closed)
        return;
    m_closed = true;
    // Drops the pending page-update retry so it cannot run after the close.
    cancelDelayedCalls();
    // The screen stops taking touches at once and is deleted later (a tile may close it from its
    // own tap); an animated close leaves the way the grid came in.
    if (platform::ModalPresenter::isPresented(this))
        platform::ModalPresenter::dismiss(this, animated);
    // The delegate is told even when the screen was never presented modally.
    if (m_delegate)
        m_delegate->appGridDidClose();
}

}
