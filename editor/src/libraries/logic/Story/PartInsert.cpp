#include "PartInsert.h"

#include <algorithm>

namespace Story {

void insertParts(Object& story, const Arrivals& arrivals)
{
    auto it = arrivals.begin();
    while (it != arrivals.end()) {
        const int index = it->first;
        const auto end = arrivals.upper_bound(index);
        // Parts at one index stand in arrival order; an index past the list
        // (or negative) means its end.
        std::size_t clipAt = story.parts.size(), musicAt = story.audioParts.size();
        if (index >= 0) {
            clipAt = std::min(clipAt, std::size_t(index));
            musicAt = std::min(musicAt, std::size_t(index));
        }
        for (; it != end; ++it) {
            const bool music = it->second->type == Part::musicPart;
            std::deque<const Part*>& list = music ? story.audioParts : story.parts;
            std::size_t& at = music ? musicAt : clipAt;
            list.insert(list.begin() + at, it->second);
            ++at;
        }
    }
}

} // namespace Story
