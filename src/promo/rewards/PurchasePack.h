#pragma once

#include <QMap>
#include <QString>
#include <memory>
#include <vector>

// One pack of items a character can be given as a reward: its id, type and sub-type, the items with
// their amounts, and the offers that earn it. Main thread.

namespace zolto {

class AppCircleOffer;

class PurchasePack {
public:
    explicit PurchasePack(const QString& packId);
    static std::shared_ptr<PurchasePack> packWithId(const QString& packId);
    static std::shared_ptr<PurchasePack> packWithId(const QString& packId, int packType, int packSubType);

    // Sets the item's amount.
    void addItem(const QString& name, int amount);
    // 0 when the pack has no such item.
    int getItemAmount(const QString& name) const;
    int getItemsCount() const { return int(m_items.size()); }
    // The first item name in name order; null when the pack is empty.
    QString getAnyItemName() const;
    // Adds each item of this pack, with its amount, to the other pack.
    void addAllItemsToPack(PurchasePack& other) const;
    bool hasOffers() const { return !offersArray.empty(); }

    const QString& packId() const { return m_packId; }
    int packType = 0;
    int packSubType = 0;
    const QMap<QString, int>& items() const { return m_items; }
    std::vector<std::shared_ptr<AppCircleOffer>> offersArray;

private:
    QString m_packId;
    QMap<QString, int> m_items;
};

}
