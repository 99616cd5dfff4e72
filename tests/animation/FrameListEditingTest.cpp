/*
 * Table-driven checks of SoundAnimation's frame-list editing. Each case fills one animation with
 * single-letter paths, applies an edit that may copy from a second animation holding "x y z", and
 * compares the joined result. A separate test covers cutting off the tail.
 */
#include "animation/SoundAnimation.h"

#include <gtest/gtest.h>
#include <functional>

using namespace zolto;

namespace {

// Empty parts are skipped, so "" gives an empty list rather than one empty path; the empty own
// list case relies on that.
QStringList split(const char* frames)
{
    return QString(frames).split(' ', Qt::SkipEmptyParts);
}

struct EditCase {
    const char* name;
    const char* own;
    // Receives the animation being edited and the source animation. Cases that repeat the edited
    // animation's own frames or paths ignore the second argument.
    std::function<void(SoundAnimation&, const SoundAnimation&)> edit;
    const char* expected;
};

// Ranges end before their end index and are clamped to the source. Range 1..9 on "x y z" keeps
// indices 1 and 2, giving "y z a b c". Repeating the last 2 frames 3 times appends "b c" three
// times.
const EditCase kEditCases[] = {
    { "insert a range before frame 1", "a b c", [](auto& s, auto& o) { s.extendAnimationAtFrame(1, o, 0, 2); }, "a x y b c" },
    { "insert at the own length appends", "a b c", [](auto& s, auto& o) { s.extendAnimationAtFrame(3, o, 0, 2); }, "a b c x y" },
    { "insert past the own length does nothing", "a b c", [](auto& s, auto& o) { s.extendAnimationAtFrame(4, o, 0, 2); }, "a b c" },
    { "negative position does nothing", "a b c", [](auto& s, auto& o) { s.extendAnimationAtFrame(-1, o, 0, 2); }, "a b c" },
    { "range end clamped to the other list", "a b c", [](auto& s, auto& o) { s.extendAnimationAtBeginningWithAnimation(o, 1, 9); }, "y z a b c" },
    { "empty own list is filled", "", [](auto& s, auto& o) { s.extendAnimationAtBeginningWithAnimation(o, 0, 2); }, "x y" },
    { "range start past the other list inserts nothing", "a b c", [](auto& s, auto& o) { s.extendAnimationAtBeginningWithAnimation(o, 3, 9); }, "a b c" },
    { "negative range start counts from 0", "a b c", [](auto& s, auto& o) { s.extendAnimationAtBeginningWithAnimation(o, -2, 1); }, "x a b c" },
    { "range at the end", "a b c", [](auto& s, auto& o) { s.extendAnimationAtEndWithAnimation(o, 1, 3); }, "a b c y z" },
    { "one other frame appended k times", "a b c", [](auto& s, auto& o) { s.extendAnimationAtEndWithAnimationFrame(o, 1, 2); }, "a b c y y" },
    { "one other frame out of range", "a b c", [](auto& s, auto& o) { s.extendAnimationAtEndWithAnimationFrame(o, 3, 2); }, "a b c" },
    { "one other frame inserted k times", "a b c", [](auto& s, auto& o) { s.extendAnimationAtFrameWithAnimationFrame(1, o, 0, 2); }, "a x x b c" },
    { "whole other list first", "a b c", [](auto& s, auto& o) { s.extendAnimationAtBeginningWithAnimation(o); }, "x y z a b c" },
    { "whole other list last", "a b c", [](auto& s, auto& o) { s.extendAnimationAtEndWithAnimation(o); }, "a b c x y z" },
    { "other list reversed", "a b c", [](auto& s, auto& o) { s.extendAnimationAtEndWithReverseAnimation(o); }, "a b c z y x" },
    { "last frames repeated", "a b c", [](auto& s, auto&) { s.extendAnimationAtEndWithLastFrames(2, 3); }, "a b c b c b c b c" },
    { "more last frames than frames", "a b c", [](auto& s, auto&) { s.extendAnimationAtEndWithLastFrames(5, 1); }, "a b c a b c" },
    { "no last frames", "a b c", [](auto& s, auto&) { s.extendAnimationAtEndWithLastFrames(0, 3); }, "a b c" },
    { "a path first k times", "a b c", [](auto& s, auto&) { s.extendAnimationAtBeginningWithFrame("p", 2); }, "p p a b c" },
    { "a path last k times", "a b c", [](auto& s, auto&) { s.extendAnimationAtEndWithFrame("p", 1); }, "a b c p" },
    { "a frame held longer", "a b c", [](auto& s, auto&) { s.extendFrameAtIndex(1, 2); }, "a b b b c" },
    { "a frame out of range", "a b c", [](auto& s, auto&) { s.extendFrameAtIndex(7, 2); }, "a b c" },
};

class FrameListEditing : public ::testing::TestWithParam<EditCase> { };

TEST_P(FrameListEditing, BuildsTheNewFrameList)
{
    const EditCase& c = GetParam();
    SoundAnimation own;
    own.setImages(split(c.own));
    SoundAnimation other;
    other.setImages(split("x y z"));
    c.edit(own, other);
    EXPECT_EQ(own.images().join(' '), QString(c.expected)) << c.name;
    // The source list must come out unchanged: edits copy paths out of it and never take them
    // away.
    EXPECT_EQ(other.images(), split("x y z"));
}

// Instances are named by index because the case names contain spaces, which googletest parameter
// names may not hold.
INSTANTIATE_TEST_SUITE_P(Cases, FrameListEditing, ::testing::ValuesIn(kEditCases),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FrameListEditingDelete, KeepsTheHeadAndAnswersTheTail)
{
    SoundAnimation animation;
    animation.setImages(split("a b c d"));
    // Answers the removed tail: cutting from index 2 of "a b c d" answers "c d" and leaves "a b".
    EXPECT_EQ(animation.deleteAnimationFramesFrom(2), split("c d"));
    EXPECT_EQ(animation.images(), split("a b"));
    // An index past the end removes nothing. A negative index cuts from 0, empties the list and
    // answers every frame.
    EXPECT_TRUE(animation.deleteAnimationFramesFrom(9).isEmpty());
    EXPECT_EQ(animation.images(), split("a b"));
    EXPECT_EQ(animation.deleteAnimationFramesFrom(-1), split("a b"));
    EXPECT_TRUE(animation.images().isEmpty());
}

}
