/*
 * Tests two story rules. One is how a batch of arriving parts merges into a story's video and
 * audio lists. The other is how a file range plan reuses spare ranges before asking for new ones.
 * Each test calls one function and compares what it produces, with no controller or event loop
 * involved.
 */
#include "libraries/logic/Story/PartInsert.h"

#include <gtest/gtest.h>

namespace {

// Old clips are {old1, old2}. Both a and b target index 1 and land after old1 in the order they
// were added. c at index 9 goes to the end. The music parts ignore their index and go to
// audioParts.
TEST(PartInsert, ABurstLandsInIndexOrderAndArrivalOrder)
{
    Story::Part old1, old2, a, b, c, m1, m2;
    for (Story::Part* p : {&old1, &old2, &a, &b, &c})
        p->type = Story::Part::storyboardPart;
    m1.type = m2.type = Story::Part::musicPart;
    Story::Object story;
    story.parts = {&old1, &old2};
    Story::Arrivals arrivals;
    arrivals.emplace(1, &a); // between the two old clips
    arrivals.emplace(1, &b); // same index, after a
    arrivals.emplace(9, &c); // past the end
    arrivals.emplace(0, &m1);
    arrivals.emplace(0, &m2);
    Story::insertParts(story, arrivals);
    EXPECT_EQ(story.parts, (std::deque<const Story::Part*>{&old1, &a, &b, &old2, &c}));
    EXPECT_EQ(story.audioParts, (std::deque<const Story::Part*>{&m1, &m2}));
}

// Several adds past the end (or at a negative index) stay in arrival order.
TEST(PartInsert, AddsPastTheEndKeepArrivalOrder)
{
    Story::Part old, a, b, c, d;
    for (Story::Part* p : {&old, &a, &b, &c, &d})
        p->type = Story::Part::storyboardPart;
    Story::Object story;
    story.parts = {&old};
    Story::Arrivals arrivals;
    arrivals.emplace(100, &a);
    arrivals.emplace(100, &b);
    arrivals.emplace(-1, &c);
    arrivals.emplace(-1, &d);
    Story::insertParts(story, arrivals);
    // The -1 arrivals come before the 100 ones although they were added later, so arrivals are
    // taken by index first and by arrival second.
    EXPECT_EQ(story.parts, (std::deque<const Story::Part*>{&old, &c, &d, &a, &b}));
}

} // namespace

#include "libraries/logic/Story/FileRangePlan.h"

namespace {

// Trace of "move": 60000 is the file's own range and 45000 is spare. 50000 is wanted and missing,
// so 45000 is moved to 50000 and nothing is created.
TEST(FileRangePlan, MovesSparesBeforeMakingNewRanges)
{
    struct Case
    {
        const char* name;
        std::set<long long> existing;
        long long own;
        std::vector<long long> wanted;
        // Expected moves as (from length, to length) pairs, compared in order with plan.moves.
        std::vector<std::pair<long long, long long>> moves;
        std::vector<long long> creates;
    } cases[] = {
        // 60 s music cut at 45 s, then the story grows to 50 s.
        {"create", {60000}, 60000, {45000}, {}, {45000}},
        {"move", {45000, 60000}, 60000, {50000}, {{45000, 50000}}, {}},
        {"unchanged", {45000, 60000}, 60000, {45000, 60000}, {}, {}},
        {"ownIsNeverMoved", {60000}, 60000, {1000, 2000}, {}, {1000, 2000}},
        {"spareKeptWhenNotNeeded", {45000, 60000}, 60000, {60000}, {}, {}},
        {"someMovedSomeMade", {100, 200, 60000}, 60000, {300, 400, 500}, {{100, 300}, {200, 400}}, {500}},
    };
    for (const Case& c : cases) {
        const Story::FileRangePlan plan = Story::planFileRanges(c.existing, c.own, c.wanted);
        std::vector<std::pair<long long, long long>> moves;
        for (const auto& m : plan.moves)
            moves.emplace_back(m.fromLength, m.toLength);
        EXPECT_EQ(moves, c.moves) << c.name;
        EXPECT_EQ(plan.creates, c.creates) << c.name;
    }
}

} // namespace
