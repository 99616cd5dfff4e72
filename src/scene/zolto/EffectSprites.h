#pragma once

#include <QPointer>
#include <vector>

// The one owner of the parrot's effect sprites (tomatoes, foot effects, the breaking item, the
// blender). A sprite is dropped in one place: its sound stops, it ends on its recording layer when
// its kind asks for that, and it is hidden and deleted once the current event is over (a sprite may
// be dropped from inside its own frame step). Main thread only.

namespace zolto {

class VessaAnimatedView;

class EffectSprites {
public:
    enum class Kind { Tomato, Bullet, BreakingStuff, Blender };

    EffectSprites() = default;
    ~EffectSprites();
    EffectSprites(const EffectSprites&) = delete;
    EffectSprites& operator=(const EffectSprites&) = delete;

    void add(Kind kind, VessaAnimatedView* sprite);
    // Drops the sprites of kind that have ended (their remove flag is up), or all of them.
    void sweep(Kind kind, bool all);
    void sweepAll();
    // The live sprites of kind, oldest first.
    std::vector<VessaAnimatedView*> sprites(Kind kind) const;
    // The newest live sprite of kind, or null.
    VessaAnimatedView* last(Kind kind) const;
    // The lowest recording layer from first on that no sprite of kind uses.
    int freeLayer(Kind kind, int first) const;

private:
    struct Entry {
        Kind kind;
        QPointer<VessaAnimatedView> sprite;
    };
    static void drop(Kind kind, VessaAnimatedView* sprite);

    std::vector<Entry> m_entries;
};

}
