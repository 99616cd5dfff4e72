#pragma once

#include "promo/screens/VXCustomNumbers.h"

#include <QWidget>
#include <vector>

// The apps grid's page indicator: a row of at most 11 dots that slides as a window over any number
// of pages (the selected dot stays in the middle except near either end), a back and a forward
// arrow, and the current page's one-based number drawn over its dot. Dots take taps only while there
// are at most 10 pages. The control never changes its page on a tap: it tells its delegate, which
// moves the pages and then calls setPageNumber(). Main thread.

namespace platform {
class Button;
class ImageView;
}

namespace zolto {

class VXPageControl : public QWidget {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void buttonPage(int page) { (void)page; }
        virtual void buttonBack() {}
        virtual void buttonForward() {}
    };

    static constexpr int kMaximumDots = 11;

    VXPageControl(int pages, bool horizontal, QWidget* parent = nullptr);

    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    // Makes a page current; pages outside the range (without circle paging) and the current page
    // change nothing.
    void setPageNumber(int page);
    bool isDotNavigationDisabled() const { return m_pages > 10; }

    int pages() const { return m_pages; }
    int currentPage() const { return m_currentPage; }
    bool enableCirclePaging() const { return m_enableCirclePaging; }
    void setEnableCirclePaging(bool enable) { m_enableCirclePaging = enable; }

    // The dot shown as selected, or -1.
    int selectedDot() const { return m_selectedDot; }
    const std::vector<platform::Button*>& dotsArray() const { return m_dotsArray; }
    platform::Button* btnBack() const { return m_btnBack; }
    platform::Button* btnForward() const { return m_btnForward; }
    platform::ImageView* pageNumberView() const { return m_pageNumberView; }
    VXCustomNumbers& numbers() { return m_numbers; }

    // Taps, as the buttons send them.
    void changePage(int dot);
    void changePageBackward();
    void changePageForward();

private:
    void setPageDot(int page);

    VXCustomNumbers m_numbers;
    int m_pages = 0;
    int m_currentPage = -1;
    int m_selectedDot = -1;
    bool m_isTablet = false;
    // Children of the control.
    std::vector<platform::Button*> m_dotsArray;
    platform::ImageView* m_pageNumberView = nullptr;
    platform::Button* m_btnBack = nullptr;
    platform::Button* m_btnForward = nullptr;
    Delegate* m_delegate = nullptr;
    bool m_enableCirclePaging = false;
    QImage m_blankDot, m_fullDot;
};

}
