#pragma once
// Which file ranges a part's music story ranges need: each is served by a
// file range of its own length, cut from the start of the part's file range.
// Spare extra ranges are moved to a new length before new ones are made.

#include <map>
#include <set>
#include <vector>

namespace Story {

struct FileRangePlan
{
    struct Move
    {
        long long fromLength;
        long long toLength;
    };
    std::vector<Move> moves;         // re-key an existing range and set its to = from + length
    std::vector<long long> creates;  // new ranges of these lengths
};

// existing: lengths the part's file ranges have now (its own among them);
// ownLength: the length of the part's own file range (never moved), or -1;
// wanted: the lengths its music story ranges need.
FileRangePlan planFileRanges(const std::set<long long>& existing, long long ownLength,
                             const std::vector<long long>& wanted);

} // namespace Story
