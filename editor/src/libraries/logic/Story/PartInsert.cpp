#include "PartInsert.h"

#include <vector>

namespace Story {

void insertParts(Object& story, const Arrivals& arrivals)
{
    auto it = arrivals.begin();
    while (it != arrivals.end()) {
        const int index = it->first;
        const auto end = arrivals.upper_bound(index);
        std::vector<const Part*> group;
        for (; it != end; ++it)
            group.push_back(it->second);
        // Most recent first at the same position: the result reads in arrival order.
        for (auto g = group.rbegin(); g != group.rend(); ++g) {
            std::deque<const Part*>& list = (*g)->type == Part::musicPart ? story.audioParts : story.parts;
            const bool inside = index >= 0 && std::size_t(index) <= list.size();
            list.insert(inside ? list.begin() + index : list.end(), *g);
        }
    }
}

} // namespace Story
