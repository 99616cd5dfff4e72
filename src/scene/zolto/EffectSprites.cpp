/*
 * Keeps effect sprites tagged by kind and is the one place they are let go. sweep takes out
 * entries whose sprite raised its remove flag, or every entry of a kind, and hands each to drop.
 * drop stops the sprite's sound, records a hide event for a breaking item or blender still
 * running, then disposes it. Entries hold guarded pointers, so a sprite deleted elsewhere reads as
 * null: the queries skip it and sweep discards it.
 */
#include "scene/zolto/EffectSprites.h"

#include "scene/zolto/VessaAnimatedView.h"

namespace zolto {

EffectSprites::~EffectSprites()
{
    sweepAll();
}

void EffectSprites::add(Kind kind, VessaAnimatedView* sprite)
{
    if (sprite)
        m_entries.push_back({ kind, sprite });
}

void EffectSprites::sweep(Kind kind, bool all)
{
    // Walking backwards lets erase remove the current entry without shifting the ones still to
    // visit.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        Entry& entry = m_entries[std::size_t(i)];
        if (entry.kind != kind)
            continue;
        VessaAnimatedView* sprite = entry.sprite.data();
        if (sprite && !all && !sprite->removeFlag())
            continue;
        m_entries.erase(m_entries.begin() + i);
        drop(kind, sprite);
    }
}

void EffectSprites::sweepAll()
{
    for (Kind kind : { Kind::Tomato, Kind::Bullet, Kind::BreakingStuff, Kind::Blender })
        sweep(kind, true);
}

std::vector<VessaAnimatedView*> EffectSprites::sprites(Kind kind) const
{
    std::vector<VessaAnimatedView*> result;
    for (const Entry& entry : m_entries)
        if (entry.kind == kind && entry.sprite)
            result.push_back(entry.sprite.data());
    return result;
}

VessaAnimatedView* EffectSprites::last(Kind kind) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->kind == kind && it->sprite)
            return it->sprite.data();
    return nullptr;
}

int EffectSprites::freeLayer(Kind kind, int first) const
{
    // The loop ends because the entries are finite: with layers 1 and 2 taken and first 1, it
    // tries 1, then 2, then returns 3.
    for (int layer = first;; ++layer) {
        bool used = false;
        for (const Entry& entry : m_entries)
            if (entry.kind == kind && entry.sprite && entry.sprite->layerIndex() == layer)
                used = true;
        if (!used)
            return layer;
    }
}

void EffectSprites::drop(Kind kind, VessaAnimatedView* sprite)
{
    if (!sprite)
        return;
    sprite->animationStopSound();
    // A breaking item or the blender that still runs ends on its layer, so the recording does not
    // keep showing it; a flying tomato or foot effect just goes.
    if ((kind == Kind::BreakingStuff || kind == Kind::Blender) && !sprite->removeFlag())
        sprite->removeMe();
    sprite->dispose();
}

}
