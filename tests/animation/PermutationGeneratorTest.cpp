/*
 * Checks the permutation generator, which hands out its elements one at a time in a shuffled
 * order; each test seeds the platform random source so runs can be repeated. Tests cover
 * single-element, empty and default bags, and one order kept across cycles. They also cover
 * reshuffling on restart, where one cycle's last element must not start the next. A random start
 * then walks the elements in order and wraps.
 */
#include "animation/PermutationGenerator.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using zolto::PermutationGenerator;

namespace {

TEST(PermutationGenerator, OneElementIsAnsweredEveryTime)
{
    PermutationGenerator<std::string> bag({ "only" });
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bag.nextObject(), "only");
    bag.repermutate();
    EXPECT_EQ(bag.currentObject(), "only");
}

TEST(PermutationGenerator, TwoElementsKeepTheirOrder)
{
    // b, last before the shuffle, can never come first after it.
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        platform::Random::seed(seed);
        PermutationGenerator<std::string> bag({ "a", "b" });
        ASSERT_EQ(bag.elements(), (std::vector<std::string> { "a", "b" })) << "seed " << seed;
        EXPECT_EQ(bag.nextObject(), "a");
        EXPECT_EQ(bag.nextObject(), "b");
        // The third call wraps back to a, the start of the same order.
        EXPECT_EQ(bag.nextObject(), "a");
    }
}

TEST(PermutationGenerator, WithoutReshuffleTheFirstOrderRepeats)
{
    platform::Random::seed(3);
    PermutationGenerator<int> bag({ 1, 2, 3, 4, 5 });
    std::vector<int> first, second;
    for (int i = 0; i < 5; ++i)
        first.push_back(*bag.nextObject());
    for (int i = 0; i < 5; ++i)
        second.push_back(*bag.nextObject());
    EXPECT_EQ(first, second);
    // The set check confirms that the first cycle holds each of the five values once.
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 5u);
}

TEST(PermutationGenerator, ReshuffleOnRestartNeverRepeatsAcrossTheSeam)
{
    for (std::uint32_t seed = 0; seed < 100; ++seed) {
        platform::Random::seed(seed);
        PermutationGenerator<int> bag({ 10, 20, 30 });
        bag.setPermutateOnRestart(true);
        // -1 is not in the bag, so the first cycle has no seam to respect.
        int previousLast = -1;
        for (int cycle = 0; cycle < 20; ++cycle) {
            std::vector<int> order;
            for (int i = 0; i < 3; ++i)
                order.push_back(*bag.nextObject());
            ASSERT_EQ(std::set<int>(order.begin(), order.end()).size(), 3u) << "seed " << seed;
            ASSERT_NE(order.front(), previousLast) << "seed " << seed << " cycle " << cycle;
            previousLast = order.back();
        }
    }
}

TEST(PermutationGenerator, EqualElementsStayDistinct)
{
    // The seam rule follows the element, not its value: two equal values are still two elements.
    platform::Random::seed(11);
    PermutationGenerator<int> bag({ 7, 7, 8 });
    bag.setPermutateOnRestart(true);
    std::multiset<int> seen;
    for (int i = 0; i < 30; ++i)
        seen.insert(*bag.nextObject());
    // The 30 draws are ten full cycles of three, so both 7s appear in every cycle: 20 sevens and
    // 10 eights.
    EXPECT_EQ(seen.count(7), 20u);
    EXPECT_EQ(seen.count(8), 10u);
}

TEST(PermutationGenerator, RandomStartContinuesInOrderAndWraps)
{
    std::set<int> starts;
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        platform::Random::seed(seed);
        PermutationGenerator<int> bag({ 0, 1, 2, 3 }, false, true);
        int first = *bag.nextObject();
        starts.insert(first);
        // After a random first element the values run in order modulo 4; a start at 2 gives 2, 3,
        // 0, 1, 2 and so on.
        for (int i = 1; i < 8; ++i)
            ASSERT_EQ(*bag.nextObject(), (first + i) % 4);
    }
    // More than one start over 50 seeds shows that the start really varies.
    EXPECT_GT(starts.size(), 1u);
}

TEST(PermutationGenerator, EmptyBagAnswersNothing)
{
    PermutationGenerator<int> bag(std::vector<int> {}, true, true);
    EXPECT_FALSE(bag.nextObject().has_value());
    EXPECT_FALSE(bag.currentObject().has_value());
    bag.repermutate();
    EXPECT_EQ(bag.count(), 0);
    EXPECT_FALSE(bag.containsObject(0));
}

TEST(PermutationGenerator, DefaultBagHoldsZero)
{
    PermutationGenerator<int> bag;
    // A default-constructed bag holds a single 0.
    EXPECT_EQ(bag.nextObject(), 0);
    EXPECT_TRUE(bag.containsObject(0));
    EXPECT_FALSE(bag.containsObject(1));
}

}
