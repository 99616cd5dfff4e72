/*
 * Holds one shared catalogue, created on first use, and fills it from virtual hooks. init reads
 * the item types, then updatePurchasePacksFromGrid rebuilds the pack map from getAllEmptyPacks. It
 * fills each pack from the grid's pack with the same id, or else from fillDefaultsForPurchasePack.
 * An item's image is found by going from its name to its type, then to the image path, then to the
 * named image.
 */
#include "promo/rewards/PurchasePacks.h"

#include "promo/rewards/PurchasePack.h"
#include "promo/util/VXNamedImage.h"

namespace zolto {

namespace {

std::shared_ptr<PurchasePacks>& shared()
{
    static std::shared_ptr<PurchasePacks> instance;
    return instance;
}

}

PurchasePacks& PurchasePacks::sharedPacks()
{
    // Builds a base catalogue, whose hooks are all empty, unless setSharedPurchasePacks installed
    // one first; installing null makes the next call build one again.
    if (!shared())
        shared() = create();
    return *shared();
}

void PurchasePacks::setSharedPurchasePacks(std::shared_ptr<PurchasePacks> packs)
{
    shared() = std::move(packs);
}

void PurchasePacks::init()
{
    m_itemTypes = getPurchaseItemsTypes();
    updatePurchasePacksFromGrid();
}

std::shared_ptr<PurchasePack> PurchasePacks::getPackWithId(const QString& packId) const
{
    auto it = m_packs.find(packId);
    return it == m_packs.end() ? nullptr : it->second;
}

QImage PurchasePacks::getItemImage(int type) const
{
    return VXNamedImage::imageNamed(getItemImagePath(type));
}

QImage PurchasePacks::getItemImageFromId(const QString& itemName) const
{
    auto it = m_itemTypes.find(itemName);
    return it == m_itemTypes.end() ? QImage() : getItemImage(it.value());
}

void PurchasePacks::updatePurchasePacksFromGrid()
{
    // The map is replaced wholesale, so the packs from an earlier call are dropped.
    m_packs = getAllEmptyPacks();
    const Packs fromGrid = gridPurchasePacks();
    for (auto& [id, pack] : m_packs) {
        if (!pack)
            continue;
        auto it = fromGrid.find(id);
        // Null entries are skipped. Defaults are filled only into a pack with no items, so items
        // that the empty-packs hook already put in are kept.
        if (it != fromGrid.end() && it->second)
            it->second->addAllItemsToPack(*pack);
        else if (pack->getItemsCount() == 0)
            fillDefaultsForPurchasePack(*pack);
    }
}

}
