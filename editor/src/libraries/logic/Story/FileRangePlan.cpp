/*
 * Plans which existing file range lengths to reuse: the own length and any length already wanted
 * are kept, each other existing length, in ascending order, is moved to the smallest still-needed
 * length, and whatever is still needed is created.
 */
#include "FileRangePlan.h"

#include <algorithm>

namespace Story {

FileRangePlan planFileRanges(const std::set<long long>& existing, long long ownLength,
                             const std::vector<long long>& wanted)
{
    std::set<long long> keep;
    if (ownLength >= 0)
        keep.insert(ownLength);
    std::set<long long> need;
    for (long long length : wanted) {
        if (existing.count(length))
            keep.insert(length);
        else
            need.insert(length);
    }
    FileRangePlan plan;
    // Example: existing {800, 1200, 3000}, own 3000 and wanted {500, 700, 1200} keep 1200 and
    // 3000, move 800 to 500 and create 700.
    for (long long length : existing) {
        if (need.empty())
            break;
        if (keep.count(length))
            continue;
        const long long target = *need.begin();
        need.erase(need.begin());
        plan.moves.push_back({length, target});
    }
    plan.creates.assign(need.begin(), need.end());
    return plan;
}

} // namespace Story
