#pragma once

#include <QScrollArea>

class QScrollBar;
#include <QString>
#include <functional>
#include <map>
#include <vector>

// A scrolling list of equal-height rows of one section. Only the rows in view (plus one on each
// side) exist as widgets; a row that scrolls away goes to a reuse pool under its identifier and the
// data source refills it for another row. One row may be selected; a tap on a row selects it and
// tells the delegate. Rows can be deleted between beginUpdates and endUpdates. Rows always span
// the whole width: the scroll bar is a thin indicator floating over their right edge while there
// is something to scroll, as on a phone, so rows keep their margin free for it. Main thread.

namespace platform {

class ListView;

class ListViewCell : public QWidget {
    Q_OBJECT
public:
    explicit ListViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    bool isSelected() const { return m_selected; }
    // Called by the list; subclasses follow with their own look.
    virtual void setSelected(bool selected, bool animated);
    // Drawn behind the content; the selected one replaces it while the row is selected.
    void setBackgroundImage(const QImage& image);
    void setSelectedBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_reuseIdentifier;
    bool m_selected = false;
    QImage m_background;
    QColor m_selectedColor;
};

class ListViewDataSource {
public:
    virtual ~ListViewDataSource() = default;
    virtual int numberOfRows(ListView* list) = 0;
    // A cell for row: the list's dequeueReusableCell result refilled, or a new one.
    virtual ListViewCell* cellForRow(ListView* list, int row) = 0;
};

class ListViewDelegate {
public:
    virtual ~ListViewDelegate() = default;
    virtual void didSelectRow(ListView* list, int row) = 0;
};

class ListView : public QScrollArea {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    void setDataSource(ListViewDataSource* source) { m_dataSource = source; }
    void setDelegate(ListViewDelegate* delegate) { m_delegate = delegate; }
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }

    // Asks the data source for the row count and the visible rows again.
    void reloadData();
    int numberOfRows() const { return m_rowCount; }
    // A pooled cell of the identifier, or null; the caller refills it.
    ListViewCell* dequeueReusableCell(const QString& identifier);
    // The widget showing row, or null when it is out of view.
    ListViewCell* cellForRow(int row) const;
    std::vector<int> visibleRows() const;

    int selectedRow() const { return m_selectedRow; }
    void selectRow(int row); // as a tap on it: the delegate hears of it
    void deselectRow(int row, bool animated);

    void beginUpdates();
    // Deletes row; the rows below move up. The data source must already count one row less.
    void deleteRow(int row);
    void endUpdates();

    void scrollToRow(int row);
    // The scroll indicator over the rows' right edge (shown only while the rows are taller than the
    // list); kScrollIndicatorWidth points wide.
    static constexpr int kScrollIndicatorWidth = 8;
    QScrollBar* scrollIndicator() const { return m_indicator; }

    // How many cells were created and how many came from the pool (virtualisation can be checked).
    int createdCellCount() const { return m_created; }
    int reusedCellCount() const { return m_reused; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutRows();
    void enqueue(int row);
    void placeIndicator();

    ListViewDataSource* m_dataSource = nullptr;
    ListViewDelegate* m_delegate = nullptr;
    QWidget* m_content = nullptr;
    QScrollBar* m_indicator = nullptr;
    int m_rowHeight = 44;
    int m_rowCount = 0;
    int m_selectedRow = -1;
    int m_updateDepth = 0;
    bool m_laying = false;
    std::map<int, ListViewCell*> m_visible;
    std::map<QString, std::vector<ListViewCell*>> m_pool;
    int m_created = 0;
    int m_reused = 0;
    ListViewCell* m_pressedCell = nullptr;
};

}
