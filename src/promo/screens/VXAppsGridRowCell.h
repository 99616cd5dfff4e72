#pragma once

#include "promo/screens/VXAppsGridItemView.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

// One row of a grid page: three tiles side by side (four in phone landscape); tiles without an item
// are hidden. Main thread.

namespace zolto {

class VXAppsGridItem;

class VXAppsGridRowCell : public QWidget {
public:
    static inline const QString kReuseIdentifier = QStringLiteral("Cell");

    VXAppsGridRowCell(const QString& reuseIdentifier, VXAppsGridItemView::Delegate* delegate, bool horizontal,
        QWidget* parent = nullptr);

    // 134 points on a tablet, 96 on a phone.
    static int heightForRow();
    static double tileWidth(bool horizontal);

    // Tile i shows item i; the tiles past the list are emptied.
    void setItems(const std::vector<std::shared_ptr<VXAppsGridItem>>& items);

    const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    int itemsPerRow() const { return m_itemsPerRow; }
    const std::vector<VXAppsGridItemView*>& itemViews() const { return m_itemViews; }

private:
    QString m_reuseIdentifier;
    int m_itemsPerRow;
    std::vector<VXAppsGridItemView*> m_itemViews; // children of the cell
};

}
