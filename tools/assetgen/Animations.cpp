/*
 * Defines the character animations the asset generator renders, the seams where one animation
 * hands over to the next, and the lens-drop overlay drawn on spray frames. Each CharacterAnimation
 * holds a folder name, a frame count, a function from frame index to Pose, and an optional
 * function giving FrameExtras. Most animations list (frame, Pose) keys in ascending order and pass
 * them to keyed, which eases between neighbouring keys. characterAnimations builds the whole list
 * once. animationSeams walks that list to pair each folder's end frames with the folder played
 * next. drawExtras paints the FrameExtras over a rendered stage.
 */
#include "Animations.h"

#include "Kitchen.h"
#include "Stage.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <map>
#include <utility>

namespace assetgen {

namespace {

using Keys = std::vector<std::pair<double, Pose>>;

// Takes the base pose by value, so the lambda edits a copy and the caller's pose stays unchanged.
// With the default base, the result is the rest pose plus only the fields the lambda sets.
template<typename F>
Pose P(F&& f, Pose base = Pose())
{
    f(base);
    return base;
}

// Smoothstep. It maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends; for example, t =
// 0.25 gives 0.0625 × 2.5 = 0.15625.
double smooth(double t) { return t * t * (3 - 2 * t); }

// Interpolates key poses; frames between two keys ease in and out.
std::function<Pose(int)> keyed(Keys keys)
{
    // Keys must be non-empty and sorted by ascending frame. Frames before the first key hold the
    // first pose and frames after the last key hold the last. With keys at 2 and 4, frame 3 gives
    // t = 0.5, which smooth leaves at 0.5, so the result is the halfway mix. A frame exactly on a
    // key gives t = 1.
    return [keys = std::move(keys)](int f) {
        if (f <= keys.front().first)
            return keys.front().second;
        for (size_t i = 1; i < keys.size(); ++i) {
            if (f <= keys[i].first) {
                double t = (f - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
                return mix(keys[i - 1].second, keys[i].second, smooth(t));
            }
        }
        return keys.back().second;
    };
}

Pose rest() { return Pose(); }

// Reflects a pose left to right. Horizontal offsets, leans, turns, tilts, gaze, crest sway and
// tail are negated, and each left/right pair is swapped. Vertical values and the expression stay
// as they are.
Pose mirror(Pose p)
{
    p.x = -p.x;
    p.lean = -p.lean;
    p.headX = -p.headX;
    p.headTilt = -p.headTilt;
    p.turn = -p.turn;
    p.lookX = -p.lookX;
    p.crestSway = -p.crestSway;
    std::swap(p.eyeOpenL, p.eyeOpenR);
    std::swap(p.wingL, p.wingR);
    std::swap(p.wingLStretch, p.wingRStretch);
    std::swap(p.footL, p.footR);
    p.tail = -p.tail;
    return p;
}

CharacterAnimation blink()
{
    // The frame index reads this table directly, so only frames 0..4 are valid: open, half, shut,
    // half, open.
    const double open[] = {1, 0.45, 0, 0.45, 1};
    return {"zolto_blink", 5, [open](int f) { return P([&](Pose& p) { p.eyeOpenL = p.eyeOpenR = open[f]; }); }, {}};
}

CharacterAnimation talk()
{
    // Frame 0 is the idle picture; 1..15 open the beak a step further with each level of loudness.
    // Everything else that moves with the voice (brows, crest, wings, gaze) follows the same
    // level, so neighbouring frames differ a little and evenly and nothing pops on or off.
    return {"zolto_talk", 16, [](int f) {
        return P([&](Pose& p) {
            // t runs from 0 at frame 0 to 1 at frame 15, and every field except the beak grows
            // linearly with it.
            const double t = f / 15.0;
            // The inside of the mouth grows faster than the beak's drop; on this curve every
            // level shows about as much more of it as the one before.
            p.beak = f == 0 ? 0 : 0.08 + 0.92 * std::pow(t, 0.65);
            p.crest = 0.45 * t;
            p.browUp = 0.6 * t;
            p.lookY = -0.2 * t;
            p.wingL = p.wingR = 12 * t;
            p.headY = -2 * t;
            // The smile shrinks from 0.25 at rest to 0.15 at the loudest frame.
            p.smile = 0.25 - 0.1 * t;
        });
    }, {}};
}

CharacterAnimation listen()
{
    // Frames 1, 4, 5 and 6 are the ones the scene keeps: a tilt that grows towards frame 6.
    const double tilt[] = {0, 0.25, 0.38, 0.5, 0.6, 0.82, 1, 1};
    return {"zolto_listen", 8, [tilt](int f) {
        return P([&](Pose& p) {
            double t = tilt[f];
            // Only the left wing rises. Together with the negative tilt, lean and crest sway, this
            // makes the listening pose one-sided.
            p.headTilt = -13 * t;
            p.headX = -4 * t;
            p.lean = -3 * t;
            p.wingL = 150 * t;
            p.wingLStretch = 1 - 0.15 * t;
            p.lookX = 0.45 * t;
            p.lookY = -0.35 * t;
            p.browUp = 0.6 * t;
            p.crest = 0.35 * t;
            p.crestSway = -8 * t;
        });
    }, {}};
}

CharacterAnimation pokeHead()
{
    Keys k;
    k.push_back({0, rest()});
    k.push_back({1, P([](Pose& p) { p.squash = 0.12; p.headY = 12; p.eyes = Eyes::Squeeze; p.crest = 0.1; p.beak = 0.15; p.wingL = p.wingR = 10; })});
    k.push_back({2, P([](Pose& p) { p.squash = -0.08; p.headY = -10; p.browUp = 1; p.beak = 0.95; p.crest = 1; p.wingL = p.wingR = 45; p.y = -6; })});
    k.push_back({3, P([](Pose& p) { p.squash = -0.05; p.headY = -8; p.browUp = 1; p.beak = 1; p.crest = 1; p.crestSway = 8; p.wingL = p.wingR = 55; p.y = -4; })});
    // Keys 4..7 are the dizzy spell. The head tilt alternates 7, -7, 7, -7 and the stars phase
    // advances 0.22 per frame. The stars dim to 0.6 only on the last of the four. The lambda runs
    // inside P immediately, so capturing i by reference is fine.
    for (int i = 0; i < 4; ++i)
        k.push_back({4.0 + i, P([&](Pose& p) {
            p.eyes = Eyes::Dizzy; p.stars = i < 3 ? 1 : 0.6; p.starsPhase = i * 0.22; p.beak = 0.35 - i * 0.05;
            p.headTilt = (i % 2 ? -7 : 7); p.crest = 0.6 - i * 0.1; p.wingL = p.wingR = 15; p.tongue = 0.3; })});
    k.push_back({8, P([](Pose& p) { p.stars = 0.3; p.starsPhase = 0.9; p.headTilt = 2; p.eyeOpenL = p.eyeOpenR = 0.5; p.brow = -0.4; })});
    k.push_back({9, rest()});
    return {"zolto_poke_head", 10, keyed(k), {}};
}

// The worried look down at the feet that opens the poke end. A foot poke is always followed by the
// poke end, so it settles on this pose instead of the rest pose.
Pose pokeEndStart()
{
    // This pose is both the last key of footPokeKeys and the first key of pokeEnd, so the frame
    // where one hands over to the other does not jump.
    return P([](Pose& p) { p.brow = -0.4; p.sweat = 0.6; p.lookY = 0.7; });
}

// A foot poke on the screen-left foot; the other folder is its mirror image.
Keys footPokeKeys()
{
    // Only footL is ever raised here. pokeFoot mirrors every key to produce the other foot.
    Keys k;
    k.push_back({0, rest()});
    k.push_back({1, P([](Pose& p) { p.footL = 16; p.squash = 0.05; p.eyes = Eyes::Squeeze; p.beak = 0.6; p.wingL = p.wingR = 40; p.lean = 4; p.crest = 0.6; })});
    k.push_back({2, P([](Pose& p) { p.footL = 28; p.y = -10; p.eyes = Eyes::Squeeze; p.beak = 0.85; p.wingL = p.wingR = 75; p.tears = 0.3; p.crest = 1; p.lean = 6; })});
    k.push_back({3, P([](Pose& p) { p.footL = 20; p.lean = -5; p.eyes = Eyes::Squeeze; p.beak = 0.6; p.wingL = p.wingR = 50; p.tears = 0.5; p.crest = 0.8; })});
    k.push_back({4, P([](Pose& p) { p.footL = 28; p.y = -12; p.eyes = Eyes::Squeeze; p.beak = 0.8; p.wingL = p.wingR = 80; p.tears = 0.7; p.crest = 1; p.lean = 5; })});
    k.push_back({5, P([](Pose& p) { p.footL = 20; p.lean = -4; p.eyes = Eyes::Squeeze; p.beak = 0.5; p.wingL = p.wingR = 50; p.tears = 0.8; p.crest = 0.8; })});
    k.push_back({6, P([](Pose& p) { p.footL = 24; p.y = -8; p.brow = -0.6; p.beak = 0.4; p.wingL = 30; p.wingR = 60; p.tears = 0.6; p.lookY = 0.8; p.lookX = -0.5; })});
    k.push_back({7, P([](Pose& p) { p.footL = 12; p.brow = -0.6; p.beak = 0.2; p.wingL = 20; p.wingR = 30; p.tears = 0.4; p.sweat = 0.5; p.lookY = 0.8; p.lookX = -0.5; })});
    k.push_back({8, P([](Pose& p) { p.footL = 3; p.brow = -0.4; p.sweat = 0.7; p.lookY = 0.6; })});
    k.push_back({9, pokeEndStart()});
    return k;
}

CharacterAnimation pokeFoot(bool screenLeft)
{
    // Every key is mirrored, including the rest and pokeEndStart keys, so the mirrored animation
    // still ends on the mirrored form of pokeEnd's first pose.
    Keys k = footPokeKeys();
    if (!screenLeft)
        for (auto& [f, p] : k)
            p = mirror(p);
    // The parrot's own right foot is on the screen's left.
    return {screenLeft ? "zolto_poke_right_foot" : "zolto_poke_left_foot", 10, keyed(k), {}};
}

CharacterAnimation pokeEnd()
{
    // The keys from frame 4 on are two frames apart, so frames 5, 7 and 9 are eased halfway
    // between the angry build-up poses.
    Keys k;
    k.push_back({0, pokeEndStart()});
    k.push_back({1, P([](Pose& p) { p.footL = 8; p.lookY = 0.9; p.lookX = -0.4; p.brow = -0.3; })});
    k.push_back({2, P([](Pose& p) { p.footR = 8; p.lookY = 0.9; p.lookX = 0.4; p.brow = -0.2; })});
    k.push_back({3, P([](Pose& p) { p.footL = 6; p.lookY = 0.9; p.lookX = -0.4; })});
    k.push_back({4, P([](Pose& p) { p.lookY = 0; p.eyes = Eyes::Angry; p.brow = 0.5; })});
    k.push_back({6, P([](Pose& p) { p.eyes = Eyes::Angry; p.brow = 1; p.crest = 0.5; p.wingL = p.wingR = -15; })});
    k.push_back({8, P([](Pose& p) { p.eyes = Eyes::Angry; p.brow = 1; p.crest = 0.8; p.lean = 4; p.headY = 6; p.wingL = p.wingR = -20; p.squash = 0.05; })});
    k.push_back({10, P([](Pose& p) { p.eyes = Eyes::Angry; p.brow = 1; p.crest = 0.9; p.lean = 6; p.headY = 8; p.wingL = p.wingR = -20; p.squash = 0.08; p.beak = 0.1; })});
    k.push_back({11, P([](Pose& p) { p.eyes = Eyes::Angry; p.brow = 1; p.crest = 1; p.beak = 1; p.wingL = p.wingR = 70; p.squash = -0.06; p.y = -6; p.headY = -6; })});
    // The squawk lasts about 0.7 s: the beak stays busy until it is over.
    for (int i = 12; i <= 16; ++i) {
        // Even frames 12, 14 and 16 take the wide pose (beak 0.9, wings 85, raised 3). Odd frames
        // take the narrower one, and the crest sway flips sign each frame.
        bool a = i % 2 == 0;
        k.push_back({double(i), P([&](Pose& p) { p.eyes = Eyes::Angry; p.brow = 1; p.crest = 1; p.beak = a ? 0.9 : 0.65;
            p.wingL = p.wingR = a ? 85 : 60; p.squash = -0.04; p.y = a ? -3 : 0; p.crestSway = a ? 6 : -6; })});
    }
    k.push_back({17, P([](Pose& p) { p.brow = 0.5; p.eyes = Eyes::Angry; p.crest = 0.4; p.beak = 0.15; p.wingL = p.wingR = 20; })});
    k.push_back({18, rest()});
    // The last key is at 18, so the frame count of 19 ends exactly on the rest pose.
    return {"zolto_poke_end", 19, keyed(k), {}};
}

CharacterAnimation pokeBody()
{
    // Frame 10 has no key, so it is the eased midpoint between the lingering smile at 9 and rest
    // at 11.
    Keys k;
    k.push_back({0, rest()});
    k.push_back({1, P([](Pose& p) { p.pressed = 0.6; p.squash = 0.06; p.browUp = 1; p.beak = 0.3; p.crest = 0.4; })});
    k.push_back({2, P([](Pose& p) { p.pressed = 1; p.squash = 0.1; p.beak = 0.5; p.eyes = Eyes::Squeeze; p.crest = 0.7; p.wingL = p.wingR = 25; })});
    k.push_back({3, P([](Pose& p) { p.pressed = 0.8; p.squash = 0.04; p.beak = 0.95; p.eyes = Eyes::Squeeze; p.crest = 1; p.wingL = p.wingR = 50; })});
    k.push_back({4, P([](Pose& p) { p.pressed = 0.4; p.beak = 0.6; p.eyes = Eyes::Happy; p.smile = 0.8; p.blush = 0.6; p.wingL = p.wingR = -25; p.crest = 0.6; })});
    // Frames 5 and 6 alternate while the finger stays on the belly.
    k.push_back({5, P([](Pose& p) { p.pressed = 0.5; p.lean = -5; p.headTilt = -7; p.beak = 0.75; p.eyes = Eyes::Happy; p.smile = 1; p.blush = 0.9; p.wingL = -30; p.wingR = -18; p.footL = 5; p.tears = 0.3; p.crest = 0.7; p.crestSway = -6; })});
    k.push_back({6, P([](Pose& p) { p.pressed = 0.5; p.lean = 5; p.headTilt = 7; p.beak = 0.5; p.eyes = Eyes::Happy; p.smile = 1; p.blush = 0.9; p.wingL = -18; p.wingR = -30; p.footR = 5; p.tears = 0.3; p.crest = 0.7; p.crestSway = 6; })});
    k.push_back({7, P([](Pose& p) { p.beak = 0.5; p.eyes = Eyes::Happy; p.smile = 0.9; p.blush = 0.7; p.wingL = p.wingR = -20; p.crest = 0.5; })});
    k.push_back({8, P([](Pose& p) { p.beak = 0.25; p.eyes = Eyes::Happy; p.smile = 0.7; p.blush = 0.5; p.wingL = p.wingR = 0; p.crest = 0.3; })});
    k.push_back({9, P([](Pose& p) { p.smile = 0.6; p.blush = 0.3; })});
    k.push_back({11, rest()});
    return {"zolto_poke_body", 12, keyed(k), {}};
}

CharacterAnimation giggles()
{
    Keys k;
    k.push_back({0, rest()});
    // The keys start two frames apart, so frames 1 and 3 are eased. From frame 4 every frame has
    // its own key.
    k.push_back({2, P([](Pose& p) { p.lookX = -0.8; p.lookY = 0.5; p.turn = -0.35; p.smile = 0.5; p.brow = 0.3; })});
    k.push_back({4, P([](Pose& p) { p.lookX = -0.3; p.lookY = 0.1; p.turn = -0.1; p.smile = 0.9; p.brow = 0.4; p.wingR = -60; })});
    k.push_back({5, P([](Pose& p) { p.eyes = Eyes::Happy; p.smile = 1; p.wingR = -130; p.wingRStretch = 0.75; p.blush = 0.5; })});
    k.push_back({6, P([](Pose& p) { p.eyes = Eyes::Happy; p.smile = 1; p.wingR = -130; p.wingRStretch = 0.75; p.blush = 0.7; p.y = -2; p.squash = 0.03; })});
    k.push_back({7, P([](Pose& p) { p.eyes = Eyes::Happy; p.smile = 1; p.wingR = -127; p.wingRStretch = 0.75; p.blush = 0.7; p.squash = 0.05; p.headTilt = 3; })});
    k.push_back({8, P([](Pose& p) { p.eyes = Eyes::Happy; p.smile = 1; p.wingR = -130; p.wingRStretch = 0.75; p.blush = 0.8; p.y = -3; p.headTilt = -3; })});
    // Frames 9..18 alternate between two laughing poses by parity. Tears grow by 0.1 per frame
    // from 0.5 and stop at 0.9 from frame 13 (i = 4) onwards.
    for (int i = 0; i < 10; ++i) {
        bool a = i % 2 == 0;
        k.push_back({9.0 + i, P([&](Pose& p) {
            p.eyes = Eyes::Happy; p.smile = 1; p.blush = 0.8; p.tears = std::min(0.9, 0.5 + i * 0.1);
            p.beak = a ? 0.85 : 0.5; p.wingL = a ? 30 : 45; p.wingR = a ? 45 : 30;
            p.headTilt = a ? 6 : -6; p.lean = a ? 3 : -3; p.y = a ? -4 : 0; p.crest = 0.7; p.tail = a ? 8 : -8; })});
    }
    k.push_back({19, P([](Pose& p) { p.smile = 0.8; p.blush = 0.5; p.beak = 0.2; p.eyes = Eyes::Happy; p.tears = 0.3; })});
    k.push_back({20, rest()});
    return {"zolto_giggles", 21, keyed(k), {}};
}

// Reaching into the sink (screen right) with the right wing, lifting an item, winding up and
// throwing it at frame 16.
CharacterAnimation pick(const QString& folder, Item item)
{
    // The item appears in the wing on key 6 and is held with a growing spin of -10, 10, 40, 70 and
    // 100 through key 15. Key 16 sets no item, so the item leaves the wing from that frame.
    Keys k;
    k.push_back({0, rest()});
    k.push_back({1, P([](Pose& p) { p.turn = 0.55; p.lookX = 1; p.lookY = 0.4; p.lean = 4; })});
    k.push_back({3, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.8; p.lean = 14; p.wingR = 30; p.wingRStretch = 1.1; p.headTilt = 6; })});
    k.push_back({5, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.9; p.lean = 20; p.wingR = 36; p.wingRStretch = 1.15; p.headTilt = 8; p.tongue = 0.3; p.beak = 0.1; })});
    // Here item is captured by reference. This is fine because P calls the lambda before pick
    // returns.
    k.push_back({6, P([&](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.9; p.lean = 19; p.wingR = 40; p.wingRStretch = 1.12; p.headTilt = 8; p.item = item; p.itemScale = 1.3; })});
    k.push_back({8, P([&](Pose& p) { p.turn = 0.3; p.lookX = 0.7; p.lookY = -0.4; p.lean = 4; p.wingR = 110; p.browUp = 0.7; p.item = item; p.itemScale = 1.5; p.itemSpin = -10; })});
    k.push_back({10, P([&](Pose& p) { p.turn = 0.2; p.lookX = 0.8; p.lookY = -0.8; p.wingR = 140; p.wingL = 15; p.smile = 0.8; p.item = item; p.itemScale = 1.5; p.itemSpin = 10; })});
    k.push_back({12, P([&](Pose& p) { p.lean = -9; p.wingR = 168; p.wingL = 25; p.smile = 0.9; p.brow = 0.6; p.squash = 0.04; p.item = item; p.itemScale = 1.5; p.itemSpin = 40; p.lookX = -0.3; })});
    k.push_back({14, P([&](Pose& p) { p.lean = -11; p.wingR = 172; p.wingL = 30; p.beak = 0.3; p.brow = 0.8; p.crest = 0.5; p.item = item; p.itemScale = 1.5; p.itemSpin = 70; p.lookX = -0.5; p.lookY = 0.2; })});
    k.push_back({15, P([&](Pose& p) { p.lean = -6; p.wingR = 150; p.wingL = 30; p.beak = 0.5; p.brow = 0.9; p.crest = 0.7; p.item = item; p.itemScale = 1.5; p.itemSpin = 100; p.lookX = -0.6; p.lookY = 0.3; })});
    k.push_back({16, P([](Pose& p) { p.lean = 9; p.wingR = -25; p.wingL = 40; p.beak = 0.85; p.crest = 1; p.eyes = Eyes::Squeeze; p.squash = -0.03; })});
    k.push_back({17, P([](Pose& p) { p.lean = 5; p.wingR = -12; p.wingL = 25; p.beak = 0.5; p.crest = 0.7; p.lookX = -1; p.lookY = 0.7; p.turn = -0.3; p.browUp = 0.6; })});
    k.push_back({18, P([](Pose& p) { p.lean = 2; p.wingR = -4; p.wingL = 8; p.lookX = -0.6; p.lookY = 0.4; p.turn = -0.15; p.smile = 0.4; p.crest = 0.2; })});
    k.push_back({19, rest()});
    // All ten item picks share these keys and differ only in folder and item. characterAnimations
    // supplies the pairs.
    return {folder, 20, keyed(k), {}};
}

CharacterAnimation cloth()
{
    // The reach into the sink repeats pick's reach poses, spread one frame later, and picks up
    // Item::Cloth at key 5 instead of 6.
    Keys k;
    k.push_back({0, rest()});
    k.push_back({2, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.8; p.lean = 14; p.wingR = 30; p.wingRStretch = 1.1; p.headTilt = 6; })});
    k.push_back({4, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.9; p.lean = 20; p.wingR = 36; p.wingRStretch = 1.15; p.headTilt = 8; })});
    k.push_back({5, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.9; p.lean = 19; p.wingR = 40; p.wingRStretch = 1.12; p.item = Item::Cloth; p.itemScale = 1.3; })});
    k.push_back({7, P([](Pose& p) { p.turn = 0.2; p.lean = 2; p.wingR = 90; p.item = Item::Cloth; p.itemScale = 1.3; p.lookX = 0.5; p.lookY = -0.3; p.smile = 0.5; })});
    // Polishing its own head with the cloth.
    for (int i = 0; i < 5; ++i) {
        // The wing and spin alternate by parity over frames 8..12, rubbing the cloth back and
        // forth across the head.
        bool a = i % 2 == 0;
        k.push_back({8.0 + i, P([&](Pose& p) {
            p.wingR = a ? -130 : -150; p.item = Item::Cloth; p.itemScale = 1.3; p.itemSpin = a ? -20 : 20;
            p.headTilt = a ? -6 : 6; p.eyes = Eyes::Happy; p.smile = 0.8; p.blush = 0.4; p.crestSway = a ? 10 : -10; })});
    }
    k.push_back({13, P([](Pose& p) { p.wingR = 150; p.wingRStretch = 1.2; p.item = Item::Cloth; p.itemScale = 1.3; p.itemSpin = 90; p.beak = 0.6; p.crest = 0.8; p.lean = 6; p.lookX = 0.6; p.lookY = -0.5; })});
    k.push_back({14, P([](Pose& p) { p.wingR = 135; p.item = Item::Cloth; p.itemScale = 1.3; p.itemSpin = 60; p.beak = 0.4; p.smile = 0.8; p.crest = 0.6; })});
    k.push_back({15, P([](Pose& p) { p.wingR = 150; p.item = Item::Cloth; p.itemScale = 1.3; p.itemSpin = 100; p.beak = 0.3; p.smile = 0.9; p.eyes = Eyes::Happy; })});
    k.push_back({16, P([](Pose& p) { p.wingR = 90; p.item = Item::Cloth; p.itemScale = 1.3; p.itemSpin = 40; p.smile = 0.8; p.eyes = Eyes::Happy; })});
    k.push_back({17, P([](Pose& p) { p.wingR = 40; p.lean = 8; p.item = Item::Cloth; p.itemScale = 1.3; p.smile = 0.6; p.lookX = 1; p.lookY = 0.6; })});
    k.push_back({18, P([](Pose& p) { p.wingR = 20; p.lean = 4; p.smile = 0.5; p.lookX = 0.6; })});
    k.push_back({19, rest()});
    return {"zolto_picks_cloth", 20, keyed(k), {}};
}

CharacterAnimation swipe()
{
    return {"zolto_swipe", 24, [](int f) {
        return P([&](Pose& p) {
            // Frames 0, 1 and 22 are fixed lead-in and lead-out poses. Frame 23 returns the
            // untouched base, which is the rest pose.
            if (f == 0) { p.eyeOpenL = p.eyeOpenR = 0.55; p.smile = 0.3; p.blush = 0.2; return; }
            if (f == 1) { p.eyes = Eyes::Happy; p.smile = 0.6; p.blush = 0.5; p.crest = 0.2; return; }
            if (f >= 23)
                return;
            if (f == 22) { p.eyes = Eyes::Happy; p.smile = 0.5; p.blush = 0.35; return; }
            // Frames 2..21 loop: one full sway per 20 frames, so 21 runs smoothly into 2.
            double ph = (f - 2) / 20.0 * 2 * M_PI;
            double s = std::sin(ph);
            p.eyes = Eyes::Happy;
            p.smile = 0.9;
            p.blush = 0.85;
            p.lean = 5 * s;
            p.headTilt = 9 * s;
            p.crest = 0.3 + 0.15 * std::cos(ph);
            p.crestSway = -8 * s;
            p.wingL = 10 + 8 * s;
            p.wingR = 10 - 8 * s;
            p.tail = 10 * s;
            p.hearts = 1;
            p.heartsPhase = (f - 2) / 20.0;
            // The beak uses twice the sway frequency, so it opens twice per cycle, staying between
            // 0.04 and 0.2.
            p.beak = 0.12 + 0.08 * std::cos(ph * 2);
        });
    }, {}};
}

CharacterAnimation nails()
{
    // The parrot lifts a foot to its chest and files its claws with a nail file.
    Keys k;
    k.push_back({0, rest()});
    k.push_back({2, P([](Pose& p) { p.footL = 34; p.lean = 4; p.x = 4; p.lookY = 1; p.lookX = -0.3; p.headY = 4; p.wingL = 20; })});
    k.push_back({3, P([](Pose& p) { p.footL = 40; p.lean = 4; p.x = 4; p.lookY = 1; p.lookX = -0.3; p.headY = 5; p.wingL = 22;
                                    p.wingR = -40; p.wingRStretch = 1.1; p.item = Item::NailFile; p.itemScale = 1.3; p.itemSpin = -60; })});
    // Frames 4..13 are filing strokes that alternate by parity. The beak opens only at frame 10 (i
    // = 6), and the tongue shows on frames 9..12 (i = 5..8).
    for (int i = 0; i < 10; ++i) {
        bool a = i % 2 == 0;
        k.push_back({4.0 + i, P([&](Pose& p) {
            p.footL = 40; p.lean = 4; p.x = 4; p.headY = 5; p.wingL = 22;
            p.wingR = a ? -38 : -50; p.wingRStretch = a ? 1.12 : 1.18; p.item = Item::NailFile; p.itemScale = 1.3; p.itemSpin = a ? -70 : -50;
            p.lookX = -0.3; p.lookY = 1; p.eyeOpenL = p.eyeOpenR = 0.6; p.smile = 0.3; p.headTilt = a ? -3 : -1;
            p.beak = i == 6 ? 0.15 : 0; p.tongue = i >= 5 && i <= 8 ? 0.3 : 0; })});
    }
    k.push_back({14, P([](Pose& p) { p.footL = 56; p.lean = 4; p.x = 4; p.headY = 8; p.wingL = 22; p.wingR = 30; p.item = Item::NailFile; p.itemScale = 1.3;
                                     p.beak = 0.3; p.lookY = 1; p.lookX = -0.3; p.eyeOpenL = p.eyeOpenR = 0.7; })});
    k.push_back({15, P([](Pose& p) { p.footL = 50; p.lean = 3; p.x = 3; p.headY = 4; p.wingL = 20; p.wingR = 25; p.item = Item::NailFile; p.itemScale = 1.3;
                                     p.eyes = Eyes::Happy; p.smile = 0.9; p.blush = 0.4; p.crest = 0.3; })});
    k.push_back({16, P([](Pose& p) { p.footL = 44; p.lean = 3; p.x = 3; p.wingL = 20; p.wingR = 25; p.item = Item::NailFile; p.itemScale = 1.3;
                                     p.eyes = Eyes::Happy; p.smile = 1; p.blush = 0.5; p.crest = 0.4; p.hearts = 0.6; p.heartsPhase = 0.3; })});
    k.push_back({17, P([](Pose& p) { p.footL = 20; p.wingR = 15; p.smile = 0.6; p.lookX = -0.2; })});
    k.push_back({19, rest()});
    return {"zolto_nails", 20, keyed(k), {}};
}

CharacterAnimation sprays()
{
    Keys k;
    k.push_back({0, rest()});
    k.push_back({1, P([](Pose& p) { p.turn = 0.5; p.lookX = 0.9; p.lookY = 0.4; p.lean = 4; })});
    k.push_back({3, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.8; p.lean = 16; p.wingR = 32; p.wingRStretch = 1.12; })});
    k.push_back({4, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.8; p.lean = 17; p.wingR = 38; p.wingRStretch = 1.12; p.item = Item::SprayBottle; p.itemScale = 0.95; })});
    k.push_back({6, P([](Pose& p) { p.turn = 0.1; p.lean = 2; p.wingR = 20; p.item = Item::SprayBottle; p.lookX = 0; p.smile = 0.4; })});
    k.push_back({8, P([](Pose& p) { p.wingR = -48; p.item = Item::SprayBottle; p.itemScale = 1.15; p.eyes = Eyes::Angry; p.brow = 0.7; p.smile = 0.8; p.lookX = -0.2; p.lookY = 0.3; })});
    k.push_back({10, P([](Pose& p) { p.wingR = -52; p.item = Item::SprayBottle; p.itemScale = 1.2; p.eyes = Eyes::Angry; p.brow = 0.8; p.smile = 1; p.lookX = -0.3; p.lookY = 0.3; p.crest = 0.4; })});
    // Each spray frame from 11 to 16 gets its own key. ph runs 0, 1/6, …, 5/6, so the wing shakes
    // ±3 around -52 over one sine cycle. sprayPhase steps the mist the same amount.
    auto spraying = [](int f) {
        return P([&](Pose& p) {
            double ph = (f - 11) / 6.0;
            p.wingR = -52 + 3 * std::sin(ph * 2 * M_PI);
            p.item = Item::SprayBottle; p.itemScale = 1.2;
            p.eyes = Eyes::Happy; p.smile = 1; p.beak = 0.35; p.crest = 0.7; p.crestSway = 4 * std::sin(ph * 2 * M_PI);
            p.spray = 1; p.sprayPhase = ph; p.lean = -2;
        });
    };
    for (int f = 11; f <= 16; ++f)
        k.push_back({double(f), spraying(f)});
    // After the loop the spray fades through 0.55 and 0.2, and it is gone from key 19.
    k.push_back({17, P([](Pose& p) { p.wingR = -52; p.item = Item::SprayBottle; p.itemScale = 1.2; p.eyes = Eyes::Happy; p.smile = 1; p.beak = 0.3; p.spray = 0.55; p.sprayPhase = 0.15; p.crest = 0.6; })});
    k.push_back({18, P([](Pose& p) { p.wingR = -50; p.item = Item::SprayBottle; p.itemScale = 1.2; p.smile = 0.9; p.spray = 0.2; p.sprayPhase = 0.3; p.crest = 0.5; p.lookX = -0.4; })});
    k.push_back({19, P([](Pose& p) { p.wingR = -75; p.item = Item::SprayBottle; p.itemScale = 1.1; p.beak = 0.3; p.smile = 0.4; p.lookX = 0.4; p.lookY = 0.2; })});
    k.push_back({21, P([](Pose& p) { p.wingR = 20; p.item = Item::SprayBottle; p.eyes = Eyes::Happy; p.beak = 0.7; p.smile = 1; p.y = -3; p.tears = 0.4; })});
    k.push_back({22, P([](Pose& p) { p.wingR = 25; p.item = Item::SprayBottle; p.eyes = Eyes::Happy; p.beak = 0.4; p.smile = 1; p.tears = 0.5; })});
    k.push_back({23, P([](Pose& p) { p.wingR = 20; p.item = Item::SprayBottle; p.eyes = Eyes::Happy; p.beak = 0.7; p.smile = 1; p.y = -3; p.tears = 0.4; })});
    k.push_back({25, P([](Pose& p) { p.turn = 0.5; p.lookX = 1; p.lookY = 0.6; p.lean = 16; p.wingR = 36; p.wingRStretch = 1.12; p.item = Item::SprayBottle; p.itemScale = 0.95; })});
    k.push_back({26, P([](Pose& p) { p.turn = 0.5; p.lookX = 0.8; p.lookY = 0.4; p.lean = 12; p.wingR = 25; })});
    k.push_back({29, rest()});
    // The lens drops are full on the spray frames and then fade linearly while sliding down. Frame
    // 17 gives strength 0.9 and slide 0.1, frame 21 gives 0.5 and 0.5, and frame 26 gives 0 and 1.
    // Frames outside these ranges keep a default FrameExtras.
    auto extras = [](int f) {
        FrameExtras e;
        if (f >= 11 && f <= 16)
            e.lensDrops = 1;
        else if (f > 16 && f <= 26) {
            e.lensDrops = 1 - (f - 16) / 10.0;
            e.dropsSlide = (f - 16) / 10.0;
        }
        return e;
    };
    // This is the only animation here that supplies an extras function; the others pass an empty
    // one.
    return {"zolto_sprays", 30, keyed(k), extras};
}

CharacterAnimation blender()
{
    // This mirrors the sink reach of pick to the screen's left with the left wing and no item,
    // then ends with a little hop on frames 10..12.
    Keys k;
    k.push_back({0, rest()});
    k.push_back({1, P([](Pose& p) { p.turn = -0.6; p.lookX = -1; p.lookY = 0.5; p.lean = -4; })});
    k.push_back({3, P([](Pose& p) { p.turn = -0.6; p.lookX = -1; p.lookY = 0.6; p.lean = -14; p.wingL = 40; p.wingLStretch = 1.1; p.headTilt = -6; })});
    k.push_back({5, P([](Pose& p) { p.turn = -0.6; p.lookX = -1; p.lookY = 0.6; p.lean = -19; p.wingL = 50; p.wingLStretch = 1.15; p.headTilt = -8; p.tongue = 0.35; p.beak = 0.1; })});
    k.push_back({7, P([](Pose& p) { p.turn = -0.6; p.lookX = -1; p.lookY = 0.6; p.lean = -19; p.wingL = 52; p.wingLStretch = 1.2; p.headTilt = -8; p.tongue = 0.4; p.beak = 0.1; p.squash = 0.02; })});
    k.push_back({8, P([](Pose& p) { p.turn = -0.5; p.lean = -18; p.wingL = 50; p.wingLStretch = 1.22; p.headTilt = -6; p.eyes = Eyes::Happy; p.smile = 1; p.crest = 0.8; p.squash = 0.03; })});
    k.push_back({9, P([](Pose& p) { p.turn = -0.2; p.lean = -6; p.wingL = 30; p.browUp = 0.6; p.smile = 0.8; p.crest = 0.8; p.lookX = -0.6; })});
    k.push_back({10, P([](Pose& p) { p.y = -5; p.wingL = 60; p.wingR = 60; p.eyes = Eyes::Happy; p.smile = 1; p.crest = 0.6; p.beak = 0.4; p.lean = -4; })});
    k.push_back({11, P([](Pose& p) { p.y = 0; p.wingL = 40; p.wingR = 70; p.eyes = Eyes::Happy; p.smile = 1; p.crest = 0.7; p.beak = 0.6; p.lean = 4; p.footL = 6; })});
    k.push_back({12, P([](Pose& p) { p.y = -5; p.wingL = 70; p.wingR = 40; p.eyes = Eyes::Happy; p.smile = 1; p.crest = 0.6; p.beak = 0.4; p.lean = -4; p.footR = 6; })});
    k.push_back({13, P([](Pose& p) { p.smile = 0.8; p.wingL = p.wingR = 20; p.crest = 0.3; })});
    k.push_back({14, rest()});
    return {"zolto_blender", 15, keyed(k), {}};
}

Pose dodge(double lean, double look)
{
    // lean and look are parameters, so tomatoMiss can use the same dodge on both sides, once as is
    // and once mirrored.
    return P([&](Pose& p) { p.lean = lean; p.squash = 0.08; p.eyes = Eyes::Squeeze; p.wingL = p.wingR = 35; p.crest = 0.8; p.beak = 0.4; p.lookX = look; });
}

CharacterAnimation tomatoMiss()
{
    Keys k;
    // Left miss (frames 0..5): the tomato flies past on the screen's right.
    k.push_back({0, P([](Pose& p) { p.browUp = 1; p.lookX = 0.2; p.lookY = 0.3; p.beak = 0.3; p.crest = 0.6; })});
    k.push_back({1, dodge(-14, 0.6)});
    k.push_back({2, P([](Pose& p) { p.lean = -17; p.squash = 0.08; p.lookX = 1; p.browUp = 0.8; p.wingL = p.wingR = 30; p.crest = 1; p.beak = 0.5; })});
    k.push_back({3, P([](Pose& p) { p.lean = -10; p.lookX = 1; p.browUp = 0.6; p.wingL = p.wingR = 20; p.crest = 0.6; p.beak = 0.2; })});
    k.push_back({4, P([](Pose& p) { p.lean = -4; p.sweat = 0.6; p.smile = 0.4; p.lookX = 0.5; })});
    k.push_back({5, rest()});
    // Right miss (6..11): mirrored.
    k.push_back({6, mirror(P([](Pose& p) { p.browUp = 1; p.lookX = 0.2; p.lookY = 0.3; p.beak = 0.3; p.crest = 0.6; }))});
    k.push_back({7, mirror(dodge(-14, 0.6))});
    k.push_back({8, mirror(P([](Pose& p) { p.lean = -17; p.squash = 0.08; p.lookX = 1; p.browUp = 0.8; p.wingL = p.wingR = 30; p.crest = 1; p.beak = 0.5; }))});
    k.push_back({9, mirror(P([](Pose& p) { p.lean = -10; p.lookX = 1; p.browUp = 0.6; p.wingL = p.wingR = 20; p.crest = 0.6; p.beak = 0.2; }))});
    k.push_back({10, mirror(P([](Pose& p) { p.lean = -4; p.sweat = 0.6; p.smile = 0.4; p.lookX = 0.5; }))});
    k.push_back({11, rest()});
    // Bottom miss (12..16): a jump over the tomato.
    k.push_back({12, P([](Pose& p) { p.browUp = 1; p.lookY = 1; p.beak = 0.4; p.crest = 0.7; p.squash = 0.08; })});
    k.push_back({13, P([](Pose& p) { p.y = -20; p.footL = p.footR = 8; p.wingL = p.wingR = 80; p.lookY = 1; p.beak = 0.6; p.crest = 1; p.squash = -0.06; })});
    k.push_back({14, P([](Pose& p) { p.y = -26; p.footL = p.footR = 10; p.wingL = p.wingR = 100; p.lookY = 1; p.beak = 0.4; p.crest = 1; p.squash = -0.04; })});
    k.push_back({15, P([](Pose& p) { p.squash = 0.09; p.wingL = p.wingR = 40; p.sweat = 0.5; p.smile = 0.3; })});
    k.push_back({16, rest()});
    // Each call rebuilds the key list of the segment containing f and eases only over that list.
    // Every segment ends on a rest key at 5, 11 or 16, which are the part ends animationSeams
    // gives for this folder.
    return {"zolto_tomato_miss", 17, [k](int f) {
        // Each segment is its own little animation: interpolate only within it.
        static const int starts[] = {0, 6, 12, 17};
        Keys seg;
        // The starts table has one more entry than there are segments, so starts[s + 1] is the
        // exclusive end of segment s.
        for (int s = 0; s < 3; ++s)
            if (f >= starts[s] && f < starts[s + 1])
                for (auto& kv : k)
                    if (kv.first >= starts[s] && kv.first < starts[s + 1])
                        seg.push_back(kv);
        return keyed(seg)(f);
    }, {}};
}

CharacterAnimation tomatoMissExtra()
{
    // There are four segments, and each opens with raised brows towards where the tomato lands.
    // Their rest keys at 5, 11, 18 and 23 match the part ends listed in animationSeams.
    Keys k;
    // The blender (0..5): screen left.
    k.push_back({0, P([](Pose& p) { p.browUp = 1; p.turn = -0.5; p.lookX = -1; p.lookY = 0.3; p.beak = 0.3; })});
    k.push_back({1, P([](Pose& p) { p.turn = -0.6; p.lookX = -1; p.lookY = 0.4; p.beak = 0.7; p.wingL = p.wingR = 40; p.crest = 1; p.lean = 4; })});
    k.push_back({2, P([](Pose& p) { p.turn = -0.6; p.lookX = -1; p.lookY = 0.4; p.beak = 0.5; p.brow = -0.7; p.wingL = p.wingR = -30; p.crest = 0.8; })});
    k.push_back({4, P([](Pose& p) { p.turn = -0.3; p.lookX = -0.6; p.brow = -0.5; p.sweat = 0.7; p.beak = 0.2; })});
    k.push_back({5, rest()});
    // The wall on the right (6..11).
    k.push_back({6, P([](Pose& p) { p.browUp = 1; p.turn = 0.5; p.lookX = 1; p.lookY = -0.4; p.beak = 0.3; p.lean = -5; })});
    k.push_back({7, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = -0.5; p.eyes = Eyes::Squeeze; p.lean = -9; p.wingL = p.wingR = 30; p.crest = 0.9; })});
    k.push_back({9, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = -0.2; p.brow = 0.4; p.smile = 0.5; })});
    k.push_back({10, P([](Pose& p) { p.smile = 0.7; p.brow = 0.3; p.lookX = 0.4; })});
    k.push_back({11, rest()});
    // The table on the left (12..18).
    k.push_back({12, P([](Pose& p) { p.browUp = 1; p.turn = -0.4; p.lookX = -0.8; p.lookY = 0.8; p.beak = 0.3; })});
    k.push_back({13, P([](Pose& p) { p.turn = -0.5; p.lookX = -0.8; p.lookY = 1; p.beak = 0.6; p.lean = -6; p.wingL = 40; p.crest = 0.8; })});
    k.push_back({15, P([](Pose& p) { p.turn = -0.5; p.lookX = -0.8; p.lookY = 1; p.lean = -8; p.smile = 0.5; p.brow = 0.5; })});
    k.push_back({17, P([](Pose& p) { p.lookX = -0.3; p.smile = 0.8; p.eyes = Eyes::Happy; p.wingL = p.wingR = 20; })});
    k.push_back({18, rest()});
    // The sink (19..23).
    k.push_back({19, P([](Pose& p) { p.browUp = 1; p.turn = 0.5; p.lookX = 1; p.lookY = 0.7; p.beak = 0.3; })});
    k.push_back({20, P([](Pose& p) { p.turn = 0.6; p.lookX = 1; p.lookY = 0.8; p.beak = 0.6; p.lean = 8; p.crest = 0.8; })});
    k.push_back({22, P([](Pose& p) { p.turn = 0.4; p.lookX = 0.8; p.lookY = 0.8; p.lean = 6; p.smile = 0.6; p.brow = 0.4; })});
    k.push_back({23, rest()});
    return {"zolto_tomato_miss_extra", 24, [k](int f) {
        // This uses the same segment lookup as tomatoMiss, but with four ranges.
        static const int starts[] = {0, 6, 12, 19, 24};
        Keys seg;
        for (int s = 0; s < 4; ++s)
            if (f >= starts[s] && f < starts[s + 1])
                for (auto& kv : k)
                    if (kv.first >= starts[s] && kv.first < starts[s + 1])
                        seg.push_back(kv);
        return keyed(seg)(f);
    }, {}};
}

CharacterAnimation tomatoHit()
{
    Keys k;
    k.push_back({0, P([](Pose& p) { p.browUp = 1; p.beak = 0.3; p.crest = 0.5; })});
    k.push_back({1, P([](Pose& p) { p.eyes = Eyes::Squeeze; p.squash = 0.05; p.crest = 0.7; p.beak = 0.2; })});
    k.push_back({2, P([](Pose& p) { p.splat = 1; p.headTilt = -14; p.headX = -6; p.lean = -8; p.eyes = Eyes::Squeeze; p.wingL = 60; p.wingR = 50; p.beak = 0.6; p.crest = 1; })});
    // On the dizzy frames 3..9 the tilt is biased by -4, so odd frames tilt 2 and even frames tilt
    // -10. The stars phase advances 0.13 per frame.
    for (int i = 3; i <= 9; ++i)
        k.push_back({double(i), P([&](Pose& p) {
            p.splat = 1; p.eyes = Eyes::Dizzy; p.starsPhase = i * 0.13; p.stars = 1; p.headTilt = (i % 2 ? 6 : -6) - 4;
            p.lean = -4; p.wingL = p.wingR = 15; p.beak = 0.3; p.crest = 0.5; })});
    // There are no keys at 10, 11 and 13, so those frames are eased between the dizzy, dazed and
    // wiping poses.
    k.push_back({12, P([](Pose& p) { p.splat = 1; p.eyeOpenL = p.eyeOpenR = 0.45; p.brow = -0.5; p.beak = 0.1; p.crest = 0.3; })});
    k.push_back({14, P([](Pose& p) { p.splat = 0.95; p.eyeOpenL = p.eyeOpenR = 0.8; p.brow = -0.5; p.wingR = -60; })});
    // The wipe covers frames 15..28. The splat drops by 0.045 per frame, from 0.95 to 0.365, while
    // the wing and head alternate by parity.
    for (int i = 15; i <= 28; ++i)
        k.push_back({double(i), P([&](Pose& p) {
            p.splat = 0.95 - (i - 15) * 0.045; p.wingR = (i % 2) ? -128 : -145; p.headTilt = (i % 2) ? 4 : -4;
            p.eyes = Eyes::Squeeze; p.beak = 0.1; })});
    // Frames 29..34 shake off the remaining splat, held at 0.3, with large alternating tilt, crest
    // and tail.
    for (int i = 29; i <= 34; ++i)
        k.push_back({double(i), P([&](Pose& p) {
            p.splat = 0.3; p.headTilt = (i % 2) ? 12 : -12; p.eyes = Eyes::Squeeze; p.crest = 0.6; p.crestSway = (i % 2) ? 14 : -14;
            p.wingL = p.wingR = 20; p.tail = (i % 2) ? 10 : -10; })});
    k.push_back({36, P([](Pose& p) { p.splat = 0.22; p.eyes = Eyes::Angry; p.brow = 1; p.crest = 0.9; p.wingL = p.wingR = -18; p.beak = 0.15; })});
    // The angry glare eases slowly over the nine frames from key 36 to key 45.
    k.push_back({45, P([](Pose& p) { p.splat = 0.18; p.eyes = Eyes::Angry; p.brow = 1; p.crest = 1; p.wingL = p.wingR = -20; p.beak = 0.15; p.lean = 3; p.headY = 4; })});
    for (int i = 46; i <= 51; ++i)
        k.push_back({double(i), P([&](Pose& p) {
            p.splat = 0.15; p.eyes = Eyes::Angry; p.brow = 0.8; p.crest = 0.8; p.beak = (i % 2) ? 0.55 : 0.1; p.wingL = p.wingR = -15; })});
    k.push_back({53, P([](Pose& p) { p.splat = 0.05; p.brow = 0.2; p.crest = 0.2; })});
    // There are two identical rest keys at 54 and 55. animationSeams ends the repeated hit at 54
    // and the full one at 55.
    k.push_back({54, rest()});
    k.push_back({55, rest()});
    return {"zolto_tomato_hit", 56, keyed(k), {}};
}

CharacterAnimation tomatoFool()
{
    Keys k;
    k.push_back({0, rest()});
    k.push_back({2, P([](Pose& p) { p.eyes = Eyes::Happy; p.smile = 0.9; p.turn = 0.3; p.lean = 4; })});
    k.push_back({4, P([](Pose& p) { p.smile = 0.9; p.brow = 0.6; p.lookX = -0.3; p.lean = 2; })});
    k.push_back({6, P([](Pose& p) { p.smile = 1; p.brow = 0.6; p.wingL = p.wingR = 90; })});
    k.push_back({9, P([](Pose& p) { p.smile = 1; p.brow = 0.5; p.wingL = p.wingR = 150; p.wingLStretch = p.wingRStretch = 0.85; p.eyes = Eyes::Happy; })});
    for (int i = 10; i <= 28; ++i) {
        // The side flips every three frames: frames 10–12 are one side, 13–15 the other, 16–18 the
        // first again, and so on up to frame 28, which is on the first side.
        bool a = ((i - 10) / 3) % 2 == 0;
        k.push_back({double(i), P([&](Pose& p) {
            p.tongue = 1; p.beak = 0.45; p.eyes = Eyes::Happy; p.smile = 1;
            p.wingL = a ? 160 : 140; p.wingR = a ? 140 : 160; p.wingLStretch = p.wingRStretch = 0.85;
            p.headTilt = a ? 9 : -9; p.lean = a ? 3 : -3; p.crest = 0.8; p.crestSway = a ? -10 : 10; p.blush = 0.4; })});
    }
    k.push_back({29, P([](Pose& p) { p.smile = 0.9; p.wingL = p.wingR = 40; p.eyes = Eyes::Happy; p.blush = 0.3; })});
    k.push_back({30, rest()});
    return {"zolto_tomato_fool", 31, keyed(k), {}};
}

} // namespace

const std::vector<CharacterAnimation>& characterAnimations()
{
    // A function-local static, so the list is built on the first call and every later call returns
    // the same vector.
    static const std::vector<CharacterAnimation> all = [] {
        std::vector<CharacterAnimation> v;
        v.push_back(talk());
        v.push_back(blink());
        v.push_back(listen());
        v.push_back(pokeEnd());
        v.push_back(pokeHead());
        v.push_back(pokeFoot(true));
        v.push_back(pokeFoot(false));
        v.push_back(pokeBody());
        v.push_back(giggles());
        // Ten item picks share pick's keys. The cloth pick is built separately because its motion
        // is different.
        const std::pair<const char*, Item> picks[] = {
            {"zolto_picks_pot", Item::Pot}, {"zolto_picks_plate", Item::Plate}, {"zolto_picks_spoon", Item::Spoon},
            {"zolto_picks_apple", Item::Apple}, {"zolto_picks_banana", Item::Banana}, {"zolto_picks_cleaver", Item::Cleaver},
            {"zolto_picks_pan", Item::Pan}, {"zolto_picks_radish", Item::Radish}, {"zolto_picks_teapot", Item::Teapot},
            {"zolto_picks_tomato", Item::Tomato}};
        for (auto& [name, item] : picks)
            v.push_back(pick(name, item));
        v.push_back(cloth());
        v.push_back(swipe());
        v.push_back(nails());
        v.push_back(sprays());
        v.push_back(blender());
        v.push_back(tomatoMiss());
        v.push_back(tomatoMissExtra());
        v.push_back(tomatoHit());
        v.push_back(tomatoFool());
        return v;
    }();
    return all;
}

std::vector<Seam> animationSeams()
{
    // Folders the scene plays in parts: the frame each part ends on.
    const std::map<QString, std::vector<int>> partEnds = {
        {"zolto_tomato_miss", {5, 11, 16}},
        {"zolto_tomato_miss_extra", {5, 11, 18, 23}},
        {"zolto_tomato_hit", {54, 55}}, // the repeated hit stops one frame before the end
    };
    const QString idle = "zolto_talk";
    std::vector<Seam> seams;
    // One seam is added per end frame. Each seam names the folder, the frame it ends on, the
    // folder played next and the frame that folder starts on, which is always 0 here.
    for (const CharacterAnimation& a : characterAnimations()) {
        // The talk animation ends on the idle picture, its own frame 0; listening holds its last
        // frame until the next animation.
        if (a.folder == idle || a.folder == "zolto_listen")
            continue;
        // Both foot pokes hand over from their last frame to frame 0 of the poke end. That is why
        // their final key is pokeEndStart.
        if (a.folder == "zolto_poke_right_foot" || a.folder == "zolto_poke_left_foot") {
            seams.push_back({a.folder, a.frames - 1, "zolto_poke_end", 0});
            continue;
        }
        // A pick is always followed by the giggles.
        if (a.folder.startsWith("zolto_picks_") && a.folder != "zolto_picks_cloth") {
            seams.push_back({a.folder, a.frames - 1, "zolto_giggles", 0});
            continue;
        }
        auto it = partEnds.find(a.folder);
        if (it == partEnds.end()) {
            // Single-part folders return to idle from their last frame. For example, zolto_blink
            // has 5 frames and gives the seam (zolto_blink, 4, zolto_talk, 0).
            seams.push_back({a.folder, a.frames - 1, idle, 0});
            continue;
        }
        // Multi-part folders get one seam to idle per part end. For example, zolto_tomato_miss
        // gives three seams, at frames 5, 11 and 16.
        for (int end : it->second)
            seams.push_back({a.folder, end, idle, 0});
    }
    return seams;
}

void drawExtras(QPainter& p, const Stage& s, const FrameExtras& e)
{
    // A near-zero strength draws nothing. This covers frame 26 of the spray, where the strength
    // reaches 0.
    if (e.lensDrops <= 0.01)
        return;
    // Sizes are given for a 320-point-wide stage. On a 640-wide stage u is 2, so every radius,
    // offset and pen width doubles.
    const double u = s.points.width() / 320.0;
    // save and restore keep the antialiasing, brush and pen set here from leaking into later
    // drawing with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Fixed positions, so the looping spray frames show the same drops.
    const double pos[][3] = {{0.18, 0.30, 9}, {0.32, 0.55, 12}, {0.12, 0.62, 7}, {0.44, 0.38, 6}, {0.26, 0.75, 10},
                             {0.55, 0.62, 8}, {0.08, 0.45, 5}, {0.38, 0.70, 5}, {0.22, 0.48, 4}, {0.50, 0.80, 7}};
    for (auto& d : pos) {
        // Drops shrink to 60% of their size as the strength falls. For example, the size-9 drop at
        // u = 1 has radius 9 at full strength and 7.2 at strength 0.5.
        double r = d[2] * u * (0.6 + 0.4 * e.lensDrops);
        // Positions are fractions of the stage. The slide offset scales with drop size, so at
        // slide 0.5 and u = 1 a size-8 drop has moved 30 points down and a size-4 drop 15.
        QPointF c(d[0] * s.points.width(), d[1] * s.points.height() + e.dropsSlide * 60 * u * (d[2] / 8));
        // The gradient centre is offset up and left of the drop, which puts the bright highlight
        // on that side.
        QRadialGradient g(c + QPointF(-r * 0.3, -r * 0.3), r * 1.2);
        g.setColorAt(0, QColor(255, 255, 255, int(230 * e.lensDrops)));
        g.setColorAt(0.5, QColor(200, 230, 255, int(120 * e.lensDrops)));
        g.setColorAt(1, QColor(90, 150, 220, int(170 * e.lensDrops)));
        p.setBrush(g);
        p.setPen(QPen(QColor(60, 120, 200, int(200 * e.lensDrops)), 1.2 * u));
        p.drawEllipse(c, r, r * 1.1);
        // While sliding, each drop trails a round-capped streak above it. The streak is slightly
        // shorter than the distance slid, scaled the same way by drop size.
        if (e.dropsSlide > 0) {
            p.setPen(QPen(QColor(200, 230, 255, int(90 * e.lensDrops)), r * 0.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c, c - QPointF(0, e.dropsSlide * 50 * u * (d[2] / 8)));
        }
    }
    p.restore();
}

}
