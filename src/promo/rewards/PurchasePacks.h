#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <map>
#include <memory>

// The catalogue of reward packs and item types. The base has no items or packs: a character's
// subclass fills the hooks, and init() (run by create) reads them and merges the packs the grid
// object carries. The grid object never carries any in this system, so every pack keeps the
// subclass's defaults. One shared instance; main thread.

namespace zolto {

class PurchasePack;

class PurchasePacks {
public:
    using Packs = std::map<QString, std::shared_ptr<PurchasePack>>;

    template<typename T = PurchasePacks>
    static std::shared_ptr<T> create()
    {
        auto packs = std::make_shared<T>();
        packs->init();
        return packs;
    }

    PurchasePacks() = default;
    virtual ~PurchasePacks() = default;

    // Created (a plain catalogue) on first use.
    static PurchasePacks& sharedPacks();
    static void setSharedPurchasePacks(std::shared_ptr<PurchasePacks> packs);

    // Item types from the hook, then the grid merge.
    void init();
    std::shared_ptr<PurchasePack> getPackWithId(const QString& packId) const;
    // The named image of the type's path; null when there is none.
    QImage getItemImage(int type) const;
    // Null for a name without a type.
    QImage getItemImageFromId(const QString& itemName) const;
    void updatePurchasePacksFromGrid();

    const QMap<QString, int>& itemTypes() const { return m_itemTypes; }
    const Packs& packs() const { return m_packs; }

    // Hooks of a character's catalogue; empty here.
    virtual QMap<QString, int> getPurchaseItemsTypes() const { return {}; }
    virtual Packs getAllEmptyPacks() const { return {}; }
    virtual QString getItemImagePath(int type) const { (void)type; return {}; }
    virtual void fillDefaultsForPurchasePack(PurchasePack& pack) const { (void)pack; }
    // The grid object's packs by id; it never fills them.
    virtual Packs gridPurchasePacks() const { return {}; }

private:
    QMap<QString, int> m_itemTypes;
    Packs m_packs;
};

}
