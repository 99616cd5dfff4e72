/*
 * Builds one grid row as a fixed set of tiles laid side by side and pushes a row's slice of items
 * into them. The tile count, tile width and row height come from the device type and the
 * orientation flag passed in, and the owning page sizes each row from the same static heights.
 */
#include "promo/screens/VXAppsGridRowCell.h"

#include "platform/core/Device.h"
#include "promo/grid/VXAppsGridItem.h"

namespace zolto {

VXAppsGridRowCell::VXAppsGridRowCell(const QString& reuseIdentifier, VXAppsGridItemView::Delegate* delegate,
    bool horizontal, QWidget* parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
    , m_itemsPerRow(horizontal ? 4 : 3)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const double w = tileWidth(horizontal);
    for (int i = 0; i < m_itemsPerRow; ++i) {
        // Tiles sit edge to edge from x = 0. A phone landscape tile is 100.5 wide, so tile 3
        // starts at int(301.5) = 301.
        auto* tile = new VXAppsGridItemView(QRect(int(w * i), 0, int(w), heightForRow()), this);
        tile->setObjectName(QStringLiteral("tile%1").arg(i));
        tile->setDelegate(delegate);
        m_itemViews.push_back(tile);
    }
}

int VXAppsGridRowCell::heightForRow()
{
    return platform::Device::isTablet() ? 134 : 96;
}

double VXAppsGridRowCell::tileWidth(bool horizontal)
{
    if (platform::Device::isTablet())
        return 180;
    // Width times tiles per row gives the page tables' widths: 94 × 3 = 282 and 100.5 × 4 = 402 on
    // a phone, 180 × 3 = 540 on a tablet.
    return horizontal ? 100.5 : 94;
}

void VXAppsGridRowCell::setItems(const std::vector<std::shared_ptr<VXAppsGridItem>>& items)
{
    for (std::size_t i = 0; i < m_itemViews.size(); ++i)
        m_itemViews[i]->setGridItem(i < items.size() ? items[i] : nullptr);
}

}
