/*
 * Keeps one SubAnimation per "<animation>/<add-on>" key in a hash, loading each folder on first
 * request. One shared instance is created lazily in a function-local slot.
 */
#include "animation/SubAnimationsStorage.h"

namespace zolto {

namespace {
std::unique_ptr<SubAnimationsStorage>& sharedSlot()
{
    static std::unique_ptr<SubAnimationsStorage> instance;
    return instance;
}
}

SubAnimationsStorage& SubAnimationsStorage::sharedSubAnimationsStorage()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<SubAnimationsStorage>();
    return *slot;
}

void SubAnimationsStorage::resetShared()
{
    sharedSlot().reset();
}

std::shared_ptr<SubAnimation> SubAnimationsStorage::getSubAnimationForAnimation(const QString& animation,
    const QString& subAnimation)
{
    const QString key = QStringLiteral("%1/%2").arg(animation, subAnimation);
    // Invalid names are rejected before the hash lookup, so they are never cached or loaded.
    if (!SubAnimation::isValidKey(key))
        return nullptr;
    auto it = m_subAnimations.constFind(key);
    if (it != m_subAnimations.constEnd())
        return it.value();
    // Even a folder that yields no frames is cached, so later requests reuse it without rereading
    // the disk.
    auto loaded = std::make_shared<SubAnimation>(key);
    m_subAnimations.insert(key, loaded);
    return loaded;
}

}
