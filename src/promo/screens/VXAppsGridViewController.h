#pragma once

#include "platform/core/RunLoop.h"
#include "platform/ui/PagingScrollView.h"
#include "promo/screens/VXAppsGridTableViewController.h"
#include "promo/screens/VXPageControl.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

// The modal apps-grid screen: the grid model's pages side by side in a paging scroll view, built
// when they are first near the page shown (and dropped again on a memory warning), a page control
// with arrows, dots and the page number, a close button, and behind them a background whose colour
// changes from group to group (and, on a phone, a still picture of the screen it opened over). Page
// changes asked for by the page control while an animated change runs collapse into one move to the
// last page asked for. Closing tells the delegate appGridDidClose. Main thread.

namespace platform {
class Button;
class ImageView;
}

namespace zolto {

class VXAppsGridGroup;

class VXAppsGridViewController : public QWidget,
                                 public platform::PagingScrollView::Delegate,
                                 public VXPageControl::Delegate,
                                 public VXAppsGridTableViewController::Delegate,
                                 public platform::RunLoopOwner {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void appGridDidClose() {}
    };

    static constexpr double kPageUpdateRetryDelay = 0.2;

    // Whether the grid model holds more than one item.
    static bool hasItemsToDisplay();

    // parentView: the screen the grid opens over (a still picture of it lies behind a phone's grid).
    explicit VXAppsGridViewController(QWidget* parentView);
    ~VXAppsGridViewController() override;

    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    Delegate* delegate() const { return m_delegate; }
    bool didAppear() const { return m_didAppear; }

    void closeGridView() override;
    void closeGridViewAnimated(bool animated);
    QWidget* mailPresenterView() override { return this; }

    // ---- Page control ----
    void buttonPage(int page) override;
    void buttonBack() override;
    void buttonForward() override;
    // Loads every page at once.
    void preload();

    // ---- Scroll view ----
    void scrollViewDidScroll(platform::PagingScrollView* view) override;
    void scrollViewWillBeginDragging(platform::PagingScrollView* view) override;
    void scrollViewDidEndDragging(platform::PagingScrollView* view, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::PagingScrollView* view) override;
    void scrollViewDidEndScrollingAnimation(platform::PagingScrollView* view) override;

    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    static bool isOrientationPortrait(int orientation);
    // Drops every page but the current one and its neighbours.
    void didReceiveMemoryWarning();
    void touchClose();

    int getCurrentPage() const;
    // The page's background ordinal: how many runs of equal group ids come before its group.
    int backgroundOrdinal(int page) const;
    // The background picture's file name for an ordinal on this device and orientation.
    QString backgroundImageName(int ordinal) const;

    platform::PagingScrollView* scrollView() const { return m_scrollView; }
    VXPageControl* pageControl() const { return m_pageControl; }
    platform::Button* btnClose() const { return m_btnClose; }
    platform::ImageView* background() const { return m_background; }
    const QImage& parentBackground() const { return m_parentBackground; }
    // The page's controller when it is built, else null.
    VXAppsGridTableViewController* pageAt(int page) const;
    int loadedPageCount() const;
    int numberOfPages() const { return m_numberOfPages; }
    int startPage() const { return m_startPage; }
    int desiredPage() const { return m_desiredPage; }
    bool pageControlUsed() const { return m_pageControlUsed; }
    bool isScrollingInProgress() const { return m_isScrollingInProgress; }
    bool isIpad() const { return m_isIpad; }
    int sourceOrientation() const { return m_sourceOrientation; }
    bool statusBarHidden() const { return m_statusBarHidden; }
    QString backgroundImageNameShown() const { return m_backgroundName; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear();
    void repositionUIAccordingToInterfaceOrientation();
    void initPageControl();
    void loadScrollViewWithPage(int page);
    void loadPageAndNeighbours(int page);
    std::shared_ptr<VXAppsGridGroup> appsGridGroupForPage(int page) const;
    void updateControls(int page);
    void updateBackgroud(int ordinal);
    void updatePageControls();
    void changePageManualy(int page, bool animated);
    void performPageUpdate();
    void performPageUpdateWithDelay();
    bool isLandscape() const;

    // Children of the screen.
    platform::PagingScrollView* m_scrollView = nullptr;
    VXPageControl* m_pageControl = nullptr;
    platform::Button* m_btnClose = nullptr;
    platform::ImageView* m_background = nullptr;
    platform::ImageView* m_parentBackgroundView = nullptr;

    std::vector<QPointer<VXAppsGridTableViewController>> m_viewControllers;
    std::vector<std::shared_ptr<VXAppsGridGroup>> m_appsGridGroupsPreordered;
    QImage m_parentBackground;
    QString m_backgroundName;
    bool m_pageControlUsed = false;
    bool m_isScrollingInProgress = false;
    int m_startPage = 0;
    int m_numberOfPages = 0;
    int m_desiredPage = 0;
    bool m_isIpad = false;
    int m_sourceOrientation = 1;
    bool m_statusBarHidden = true;
    bool m_didAppear = false;
    bool m_willAppearDone = false;
    bool m_closed = false;
    platform::TimerId m_pendingPageUpdate = 0;
    Delegate* m_delegate = nullptr;
};

}
