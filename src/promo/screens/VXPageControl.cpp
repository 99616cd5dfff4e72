/*
 * Builds and updates the page indicator. The constructor lays out the arrows, up to kMaximumDots
 * dots and a number view from a per-device geometry table, and connects each tap to a method that
 * only forwards it to the delegate. The delegate then calls setPageNumber, which clamps or wraps
 * the page, sets which arrows are shown and calls setPageDot. setPageDot decides which pages the
 * dots stand for, fills the selected dot and moves the number image over it. m_currentPage starts
 * at -1, so the first setPageNumber with a valid page always takes effect.
 */
#include "promo/screens/VXPageControl.h"

#include "platform/core/Device.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "promo/util/VXResources.h"

#include <algorithm>
#include <cmath>

namespace zolto {

namespace {

// Numbers for one layout: the frames of the control and of both arrows, the image names, the dot
// size, y and spacing, the width the dots are centred in, an extra x offset, and the number view's
// starting frame.
struct Geometry {
    QRect frame, back, forward;
    QString leftImage, rightImage, blankDot, fullDot;
    int dotSize, dotY, dotStep;
    double width, firstDotOffset;
    QRect numberFrame;
};

// A tablet wins over orientation; the horizontal and vertical phone layouts differ only in their
// widths and arrow frames.
Geometry layoutFor(bool tablet, bool horizontal)
{
    if (tablet)
        return { QRect(0, 0, 540, 94), QRect(-13, -10, 120, 120), QRect(430, -10, 120, 120), "ipad-arrow-left.png",
            "ipad-arrow-right.png", "ipad-dot-blank-black.png", "ipad-dot-full-black.png", 19, 56, 30, 540, 0,
            QRect(0, 0, 36, 56) };
    if (horizontal)
        return { QRect(0, 0, 480, 45), QRect(40, 0, 60, 60), QRect(380, 0, 60, 60), "arrow-left.png", "arrow-right.png",
            "dot-blank-black.png", "dot-full-black.png", 13, 28, 18, 480, 3, QRect(0, 0, 18, 28) };
    return { QRect(0, 0, 280, 45), QRect(-6, -5, 60, 60), QRect(227, -5, 60, 60), "arrow-left.png", "arrow-right.png",
        "dot-blank-black.png", "dot-full-black.png", 13, 28, 18, 280, 3, QRect(0, 0, 18, 28) };
}

}

// A negative page count is clamped to 0, so no dots are made.
VXPageControl::VXPageControl(int pages, bool horizontal, QWidget* parent)
    : QWidget(parent)
    , m_pages(std::max(0, pages))
    , m_isTablet(platform::Device::isTablet())
{
    const Geometry g = layoutFor(m_isTablet, horizontal);
    setGeometry(g.frame);
    setObjectName(QStringLiteral("pageControl"));
    m_blankDot = VXResources::image(g.blankDot);
    m_fullDot = VXResources::image(g.fullDot);

    auto arrow = [this](const QRect& frame, const QString& image, const char* name) {
        auto* button = new platform::Button(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setImage(VXResources::image(image));
        button->setGeometry(frame);
        button->raise();
        return button;
    };
    m_btnBack = arrow(g.back, g.leftImage, "btnBack");
    m_btnForward = arrow(g.forward, g.rightImage, "btnForward");
    connect(m_btnBack, &QAbstractButton::pressed, this, [this] { changePageBackward(); });
    connect(m_btnForward, &QAbstractButton::pressed, this, [this] { changePageForward(); });

    // Pages beyond kMaximumDots share the dots. The row is centred: for 5 pages in the vertical
    // phone layout, firstX = int(3 + (280 - 18*5)/2) = 98.
    const int dots = std::min(m_pages, kMaximumDots);
    const int firstX = int(g.firstDotOffset + (g.width - double(g.dotStep) * dots) / 2);
    for (int i = 0; i < dots; ++i) {
        auto* dot = new platform::Button(this);
        dot->setObjectName(QStringLiteral("dot%1").arg(i));
        dot->setBackgroundImage(m_blankDot);
        dot->setGeometry(firstX + i * g.dotStep, g.dotY, g.dotSize, g.dotSize);
        // Above 10 pages the dots let touches pass through, and changePage also ignores them.
        if (isDotNavigationDisabled())
            dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Each dot reports its own index, not a page. With at most 10 pages the two are the same,
        // because setPageDot's window then starts at 0.
        connect(dot, &QAbstractButton::pressed, this, [this, i] { changePage(i); });
        m_dotsArray.emplace_back(dot);
    }
    // The number view lets touches through to the dot beneath it. setPageDot sets its x and size;
    // its y stays the one from numberFrame.
    m_pageNumberView = new platform::ImageView(this);
    m_pageNumberView->setObjectName(QStringLiteral("pageNumberView"));
    m_pageNumberView->setGeometry(g.numberFrame);
    m_pageNumberView->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VXPageControl::setPageNumber(int page)
{
    if (page == m_currentPage)
        return;
    // With circle paging, any page below 0 becomes the last page and any page past the end becomes
    // 0. The arrows keep their current visibility in this branch.
    if (m_enableCirclePaging) {
        if (page < 0)
            page = m_pages - 1;
        else if (page > m_pages - 1)
            page = 0;
        setPageDot(page);
        m_currentPage = page;
        return;
    }
    // Without circle paging, out-of-range pages change nothing.
    if (page < 0 || page >= m_pages)
        return;
    // Back hides on the first page and forward on the last; with one page both hide.
    m_btnBack->setVisible(page != 0);
    m_btnForward->setVisible(page + 1 < m_pages);
    setPageDot(page);
    m_currentPage = page;
}

void VXPageControl::setPageDot(int page)
{
    // The -1 start value is raised to 0 here; the caller stores the real page right after.
    if (m_currentPage < 0)
        m_currentPage = 0;
    int start = 0;
    // This sets the window start. With at least kMaximumDots pages and page 5 or later, the page
    // sits on dot 5 until the last 11 pages, where the window stops. For 20 pages, page 8 gives
    // start 3 and dot 5; page 17 gives start 9 and dot 8.
    if (page >= 5 && m_pages >= kMaximumDots)
        start = page < m_pages - 5 ? page - 5 : m_pages - kMaximumDots;
    // Reset first, so it reads -1 if no dot matches.
    m_selectedDot = -1;
    // All three bounds are checked, because the dots array holds only min(pages, 11) buttons.
    for (int i = 0; i < kMaximumDots && i < m_pages && i < int(m_dotsArray.size()); ++i) {
        const bool selected = i == page - start;
        m_dotsArray[std::size_t(i)]->setBackgroundImage(selected ? m_fullDot : m_blankDot);
        if (!selected)
            continue;
        m_selectedDot = i;
        // The image shows the one-based page, not the dot index.
        const QImage number = m_numbers.getImageForNumber(page + 1);
        const QSizeF size = platform::ImageLoader::pointSize(number);
        // This is half the dot size (19 or 13), so the number is centred on its dot. A number 12
        // points wide over a phone dot at x 98 goes to int(98 + 6.5 - 6) = 98.
        const double half = m_isTablet ? 9.5 : 6.5;
        const QRect dot = m_dotsArray[std::size_t(i)]->geometry();
        m_pageNumberView->setImage(number);
        m_pageNumberView->setGeometry(int(dot.x() + half - size.width() / 2), m_pageNumberView->y(),
            int(std::lround(size.width())), int(std::lround(size.height())));
    }
}

void VXPageControl::changePage(int dot)
{
    // Dot taps are dropped above 10 pages even if one gets through, and every tap is dropped when
    // there is no delegate.
    if (!isDotNavigationDisabled() && m_delegate)
        m_delegate->buttonPage(dot);
}

void VXPageControl::changePageBackward()
{
    if (m_delegate)
        m_delegate->buttonBack();
}

void VXPageControl::changePageForward()
{
    if (m_delegate)
        m_delegate->buttonForward();
}

}
