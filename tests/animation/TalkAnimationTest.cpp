/*
 * Checks TalkAnimation, which turns a list of audio level values into mouth images.
 * frameIndexForValue maps one level to a frame number, and setAudioChunks replaces the value list.
 * Each nextFramePath call then plays the next value's frame, giving frame 0 once the list is used
 * up. The last tests swap lists from another thread under the animation's lock.
 */
#include "support/TempBundle.h"

#include "animation/TalkAnimation.h"
#include "platform/core/Random.h"
#include "support/ManualRunLoop.h"

#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <thread>

using namespace zolto;
using namespace zolto::test;

namespace {

TEST(TalkAnimation, LevelValuesMapToMouthFrames)
{
    struct Case {
        int value;
        int frame;
    };
    // Boundaries: 10023 and 10024 fall on frames 9 and 10, 14423 and 14424 on 10 and 11, and 32023
    // and 32024 on 14 and 15. Any larger value stays at 15.
    const Case cases[] = {
        { 4000, 3 }, { 5000, 4 }, { 9216, 9 }, { 10023, 9 }, { 10024, 10 }, { 14423, 10 }, { 14424, 11 },
        { 20000, 12 }, { 31 * 1024, 14 }, { 32023, 14 }, { 32024, 15 }, { 40000, 15 }, { 1 << 30, 15 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TalkAnimation::frameIndexForValue(c.value), c.frame) << "value " << c.value;

    // Quiet speech keeps the mouth moving among frames 1 to 4.
    platform::Random::seed(7);
    // With the fixed seed, 200 draws for 3999 must reach all four frames 1 to 4, which the set's
    // size checks.
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        int frame = TalkAnimation::frameIndexForValue(3999);
        EXPECT_GE(frame, 1);
        EXPECT_LE(frame, 4);
        seen.insert(frame);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(TalkAnimation, PlaysTheValuesThenKeepsTheMouthClosed)
{
    FrameBundle bundle;
    QStringList frames = bundle.addFolder("talk", 16);
    TalkAnimation talk;
    EXPECT_EQ(talk.repeatCount(), 0);
    EXPECT_EQ(talk.images(), frames);

    const int values[] = { 5000, 20000, 40000 };
    // With a last argument of 1, three values become four, the last one repeated.
    talk.setAudioChunks(values, 3, 1);
    EXPECT_EQ(*talk.audioChunks(), (std::vector<int> { 5000, 20000, 40000, 40000 }));

    QStringList played;
    for (int i = 0; i < 6; ++i) {
        // The list counts as used up only after all four values have played, from the fifth call
        // on.
        EXPECT_EQ(talk.isTalkAnimationOutOfSoundBins(), i >= 4);
        played << talk.nextFramePath();
    }
    // 5000, 20000 and 40000 give frames 4, 12 and 15. After the list the mouth stays at frame 0,
    // and those closed frames are not counted in totalFramesPlayed.
    EXPECT_EQ(played, (QStringList { frames[4], frames[12], frames[15], frames[15], frames[0], frames[0] }));
    EXPECT_EQ(talk.totalFramesPlayed(), 4);

    talk.resetTalkAnimation();
    EXPECT_FALSE(talk.isTalkAnimationOutOfSoundBins());
}

TEST(TalkAnimation, ValueListEdgeCases)
{
    FrameBundle bundle;
    bundle.addFolder("talk", 16);
    TalkAnimation talk;
    const int values[] = { 7000, 8000, 9000 };

    // A count of zero still keeps the first value, a count of 2 with 5 gives the two values twice,
    // and a null array gives a single 0.
    talk.setAudioChunks(values, 0, 0);
    EXPECT_EQ(*talk.audioChunks(), (std::vector<int> { 7000 }));
    talk.setAudioChunks(values, 2, 5);
    EXPECT_EQ(*talk.audioChunks(), (std::vector<int> { 7000, 8000, 7000, 8000 }));
    talk.setAudioChunks(nullptr, 0, 0);
    EXPECT_EQ(*talk.audioChunks(), (std::vector<int> { 0 }));
}

TEST(TalkAnimation, FolderWithTooFewFramesShowsItsWidestMouth)
{
    FrameBundle bundle;
    QStringList frames = bundle.addFolder("short_talk", 6);
    TalkAnimation talk(0, "short_talk");
    const int values[] = { 40000, 5000 };
    talk.setAudioChunks(values, 2, 0);
    // With only six frames, 40000, meant for frame 15, falls back to the last one, frame 5, while
    // 5000 keeps frame 4. A missing folder gives null paths.
    EXPECT_EQ(talk.nextFramePath(), frames[5]);
    EXPECT_EQ(talk.nextFramePath(), frames[4]);

    TalkAnimation empty(0, "no_such_talk");
    empty.setAudioChunks(values, 2, 0);
    EXPECT_TRUE(empty.nextFramePath().isNull());
}

TEST(TalkAnimation, PlayStartsAgainAtTheFirstValue)
{
    ManualTime time;
    FrameBundle bundle;
    QStringList frames = bundle.addFolder("talk", 16);
    TalkAnimation talk;
    const int values[] = { 5000 };
    talk.setAudioChunks(values, 1, 0);
    talk.nextFramePath();
    // The list is used up before play, so the one counted frame shows that play rewound to the
    // first value.
    EXPECT_TRUE(talk.isTalkAnimationOutOfSoundBins());
    talk.play(nullptr); // shows the first value's frame at once
    EXPECT_EQ(talk.totalFramesPlayed(), 1);
    talk.setAnimationPaused(true);
}

TEST(TalkAnimation, ValueListsSwapWholeWhileTheMainThreadReads)
{
    FrameBundle bundle;
    QStringList frames = bundle.addFolder("talk", 16);
    TalkAnimation talk;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        // Each list holds one level, 5*1024 for frame 5 and 9*1024 for frame 9, so a frame from a
        // half-swapped list would show up as some other index.
        std::vector<int> a(50, 5 * 1024), b(80, 9 * 1024);
        for (int i = 0; i < 2000; ++i) {
            const std::vector<int>& v = i % 2 ? a : b;
            std::lock_guard guard(talk.lock());
            talk.setAudioChunks(v.data(), int(v.size()), 0);
        }
        done = true;
    });
    // Each list holds a single level throughout, so every frame must come from one whole list.
    while (!done) {
        auto list = talk.audioChunks();
        ASSERT_TRUE(list->empty() || list->size() == 50 || list->size() == 80);
        QString path = talk.nextFramePath();
        int index = int(frames.indexOf(path));
        ASSERT_TRUE(index == 0 || index == 5 || index == 9) << index;
        // Rewinds when the list runs out, so frames keep coming from values rather than staying at
        // 0.
        if (talk.isTalkAnimationOutOfSoundBins())
            talk.resetTalkAnimation();
    }
    writer.join();
}

TEST(TalkAnimation, LockIsRecursive)
{
    FrameBundle bundle;
    TalkAnimation talk;
    std::lock_guard outer(talk.lock());
    // try_lock from the thread that already holds the lock must succeed, which a non-recursive
    // mutex would not allow; the unlock after it balances it.
    EXPECT_TRUE(talk.lock().try_lock());
    talk.lock().unlock();
}

}
