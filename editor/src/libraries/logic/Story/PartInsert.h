#pragma once
// Where a burst of added parts goes in a story's lists: all parts added
// together make one change of the story.

#include "Story/Object.h"

#include <map>

namespace Story {

// Parts by requested index, in arrival order within one index.
using Arrivals = std::multimap<int, const Part*>;

// Inserts in ascending index, each before the element at its index (at the
// end when the index is past the list or negative); parts with equal index
// end up in arrival order. Music goes into audioParts, clips into parts.
void insertParts(Object& story, const Arrivals& arrivals);

} // namespace Story
