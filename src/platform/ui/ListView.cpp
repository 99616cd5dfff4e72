/*
 * A virtualised list over a QScrollArea: layoutRows works out the rows under the viewport plus one
 * on each side, hands rows outside that range back to the pool through enqueue, and asks the data
 * source for each missing row. New cells are parented to the content widget and filtered here, so
 * a press and release on the same cell select its row. m_selectedRow is the one source of
 * selection, and each cell's look is synced from it. The floating indicator and the area's hidden
 * bar copy each other's value. beginUpdates, deleteRow and endUpdates batch deletions under a
 * depth counter.
 */
#include "platform/ui/ListView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace platform {

ListViewCell::ListViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
{
}

// The animated flag is ignored here. An unchanged state returns early, so no repaint is scheduled.
void ListViewCell::setSelected(bool selected, bool)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ListViewCell::setBackgroundImage(const QImage& image)
{
    m_background = image;
    update();
}

void ListViewCell::setSelectedBackgroundColor(const QColor& color)
{
    m_selectedColor = color;
    update();
}

// The selected colour is drawn in place of the background only when it is valid. The background
// image is stretched over the whole cell, and nothing is drawn when neither is set.
void ListViewCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_selected && m_selectedColor.isValid())
        p.fillRect(rect(), m_selectedColor);
    else if (!m_background.isNull())
        p.drawImage(QRectF(rect()), m_background);
}

// The indicator is a child of the list itself, not of the viewport, so it floats over the rows
// instead of narrowing them.
ListView::ListView(QWidget* parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_indicator(new QScrollBar(Qt::Vertical, this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar would narrow the rows; it keeps working hidden (the wheel moves it) and
    // the indicator mirrors it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content's size comes from layoutRows (viewport width by rowCount × rowHeight), not from
    // the area.
    setWidgetResizable(false);
    setWidget(m_content);
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);

    m_indicator->setObjectName("ListScrollIndicator");
    m_indicator->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: %1px; margin: 2px 1px 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 110); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                                   .arg(kScrollIndicatorWidth));
    QScrollBar* bar = verticalScrollBar();
    // The range follows the content height. The indicator's visibility depends on it, so it is
    // placed again each time.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        m_indicator->setRange(minimum, maximum);
        placeIndicator();
    });
    // The sync works both ways without looping, because QScrollBar::setValue emits nothing when
    // the value is unchanged.
    connect(bar, &QScrollBar::valueChanged, m_indicator, &QScrollBar::setValue);
    connect(m_indicator, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    m_indicator->hide();
}

ListView::~ListView()
{
    // The cells are children of the content widget and go with it.
    m_visible.clear();
    m_pool.clear();
}

void ListView::setRowHeight(int height)
{
    // Clamped to at least 1 because layoutRows divides by the row height.
    m_rowHeight = std::max(1, height);
    reloadData();
}

void ListView::reloadData()
{
    // The iterator moves on before enqueue erases its entry.
    for (auto it = m_visible.begin(); it != m_visible.end();)
        enqueue((it++)->first);
    // A negative count from the data source becomes 0, and no data source means no rows.
    m_rowCount = m_dataSource ? std::max(0, m_dataSource->numberOfRows(this)) : 0;
    if (m_selectedRow >= m_rowCount)
        m_selectedRow = -1;
    layoutRows();
}

// Pooled cells come back last in, first out. m_reused is counted here, so layoutRows can tell
// whether the data source's cell came from the pool.
ListViewCell* ListView::dequeueReusableCell(const QString& identifier)
{
    auto it = m_pool.find(identifier);
    if (it == m_pool.end() || it->second.empty())
        return nullptr;
    ListViewCell* cell = it->second.back();
    it->second.pop_back();
    ++m_reused;
    return cell;
}

ListViewCell* ListView::cellForRow(int row) const
{
    auto it = m_visible.find(row);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<int> ListView::visibleRows() const
{
    std::vector<int> rows;
    for (const auto& [row, cell] : m_visible)
        rows.push_back(row);
    return rows;
}

void ListView::selectRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    // Only a visible old cell needs unmarking; a row out of view is synced when layoutRows brings
    // it back.
    if (m_selectedRow >= 0 && m_selectedRow != row)
        if (ListViewCell* old = cellForRow(m_selectedRow))
            old->setSelected(false, false);
    m_selectedRow = row;
    if (ListViewCell* cell = cellForRow(row))
        cell->setSelected(true, false);
    // The delegate hears of it even when the row was already selected.
    if (m_delegate)
        m_delegate->didSelectRow(this, row);
}

// Unlike selectRow, this does not tell the delegate.
void ListView::deselectRow(int row, bool animated)
{
    if (ListViewCell* cell = cellForRow(row))
        cell->setSelected(false, animated);
    if (m_selectedRow == row)
        m_selectedRow = -1;
}

void ListView::beginUpdates() { ++m_updateDepth; }

// Example: visible rows 3 to 7, delete 5. Row 5's cell is pooled, 6 becomes 5 and 7 becomes 6, and
// a selection of 6 becomes 5.
void ListView::deleteRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    if (cellForRow(row))
        enqueue(row);
    std::map<int, ListViewCell*> moved;
    for (auto [r, cell] : m_visible)
        moved[r > row ? r - 1 : r] = cell;
    m_visible = std::move(moved);
    if (m_selectedRow == row)
        m_selectedRow = -1;
    else if (m_selectedRow > row)
        --m_selectedRow;
    --m_rowCount;
    // Inside beginUpdates the layout waits for the outermost endUpdates.
    if (m_updateDepth == 0)
        layoutRows();
}

void ListView::endUpdates()
{
    // An endUpdates without a matching begin is ignored, and only the outermost one lays out.
    if (m_updateDepth > 0 && --m_updateDepth == 0) {
        const int count = m_dataSource ? m_dataSource->numberOfRows(this) : m_rowCount;
        if (count != m_rowCount) {
            // The data source and the deletions disagree: start again from the data.
            reloadData();
            return;
        }
        layoutRows();
    }
}

void ListView::scrollToRow(int row)
{
    // The scroll value is in pixels: row 10 at height 44 gives 440, and the bar clamps it to its
    // maximum.
    if (row >= 0 && row < m_rowCount)
        verticalScrollBar()->setValue(row * m_rowHeight);
}

void ListView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutRows();
    placeIndicator();
}

void ListView::placeIndicator()
{
    QScrollBar* bar = verticalScrollBar();
    m_indicator->setPageStep(bar->pageStep());
    m_indicator->setSingleStep(bar->singleStep());
    const QRect area = viewport()->geometry();
    // The indicator is pinned to the viewport's right edge: a viewport spanning 0 to 319 gives x =
    // 312 for the 8-point width.
    m_indicator->setGeometry(area.right() + 1 - kScrollIndicatorWidth, area.top(), kScrollIndicatorWidth, area.height());
    // It is shown only while the content is taller than the viewport.
    m_indicator->setVisible(bar->maximum() > bar->minimum());
    m_indicator->raise();
}

void ListView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    // Scrolling recycles the cells that left the view for the rows coming in.
    layoutRows();
}

bool ListView::eventFilter(QObject* watched, QEvent* event)
{
    // A tap is a press and a release on the same row. The filter also watches the content widget
    // (the scroll area's own), which a press reaches after the row that ignored it: only rows count.
    auto* cell = qobject_cast<ListViewCell*>(watched);
    if (cell && event->type() == QEvent::MouseButtonPress) {
        m_pressedCell = cell;
    } else if (cell && event->type() == QEvent::MouseButtonRelease) {
        // A release outside the row is no tap (the row that had the press still gets the release).
        const bool inside = cell->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (cell == m_pressedCell && inside)
            for (const auto& [row, visible] : m_visible)
                if (visible == cell) {
                    selectRow(row);
                    break;
                }
        m_pressedCell = nullptr;
    }
    // Events are watched, not consumed, so the cells still get them.
    return QScrollArea::eventFilter(watched, event);
}

void ListView::enqueue(int row)
{
    auto it = m_visible.find(row);
    if (it == m_visible.end())
        return;
    ListViewCell* cell = it->second;
    m_visible.erase(it);
    cell->hide();
    cell->setSelected(false, false);
    // Clears the press, so a recycled cell cannot finish a tap begun on its old row.
    if (m_pressedCell == cell)
        m_pressedCell = nullptr;
    m_pool[cell->reuseIdentifier()].push_back(cell);
}

void ListView::layoutRows()
{
    // Guards against re-entry: resizing the content can change the bar's range and value, which
    // calls scrollContentsBy and then this method again.
    if (m_laying)
        return;
    m_laying = true;
    const int width = viewport()->width();
    m_content->resize(width, m_rowCount * m_rowHeight);
    const int top = verticalScrollBar()->value();
    // Example: top 100, height 44, viewport 300 gives first = max(0, 2-1) = 1 and last =
    // min(count-1, 400/44+1 = 10). With no rows, last is -1, so every cell is pooled and none
    // asked for.
    const int first = std::max(0, top / m_rowHeight - 1);
    const int last = std::min(m_rowCount - 1, (top + viewport()->height()) / m_rowHeight + 1);
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        const int row = (it++)->first;
        if (row < first || row > last)
            enqueue(row);
    }
    if (m_dataSource) {
        for (int row = first; row <= last; ++row) {
            ListViewCell* cell = cellForRow(row);
            if (!cell) {
                // If m_reused did not move, the data source built the cell itself. It counts as
                // created unless it is already one of the content's children.
                const int reusedBefore = m_reused;
                cell = m_dataSource->cellForRow(this, row);
                if (!cell)
                    continue;
                if (m_reused == reusedBefore && cell->parentWidget() != m_content)
                    ++m_created;
                // Parenting and the filter are set once per cell; a pooled cell already has both.
                if (cell->parentWidget() != m_content) {
                    cell->setParent(m_content);
                    cell->installEventFilter(this);
                }
                m_visible[row] = cell;
                // Pooled cells were deselected in enqueue, so each placed cell takes its state
                // from m_selectedRow.
                cell->setSelected(row == m_selectedRow, false);
            }
            // Geometry is set on every pass, so a width change reaches the rows that were already
            // shown.
            cell->setGeometry(0, row * m_rowHeight, width, m_rowHeight);
            cell->show();
        }
    }
    m_laying = false;
}

}
