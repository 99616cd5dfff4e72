/*
 * Holds a pack's id, its public type fields and its item amounts in a map ordered by name; the
 * packWithId overload that takes types builds on the plain one and then sets the type fields.
 */
#include "promo/rewards/PurchasePack.h"

namespace zolto {

PurchasePack::PurchasePack(const QString& packId)
    : m_packId(packId)
{
}

std::shared_ptr<PurchasePack> PurchasePack::packWithId(const QString& packId)
{
    return std::make_shared<PurchasePack>(packId);
}

std::shared_ptr<PurchasePack> PurchasePack::packWithId(const QString& packId, int type, int subType)
{
    auto pack = packWithId(packId);
    pack->packType = type;
    pack->packSubType = subType;
    return pack;
}

void PurchasePack::addItem(const QString& name, int amount)
{
    // QMap::insert replaces an existing amount rather than adding to it, so the last amount given
    // for a name wins.
    m_items.insert(name, amount);
}

int PurchasePack::getItemAmount(const QString& name) const
{
    return m_items.value(name, 0);
}

QString PurchasePack::getAnyItemName() const
{
    return m_items.isEmpty() ? QString() : m_items.firstKey();
}

void PurchasePack::addAllItemsToPack(PurchasePack& other) const
{
    // Goes through other's addItem, so any amount other already holds for the same name is
    // replaced, not summed.
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        other.addItem(it.key(), it.value());
}

}
