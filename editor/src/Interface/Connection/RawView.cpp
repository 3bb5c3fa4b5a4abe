/*
 * Turns two states of a connection record into difference events. Added, removed and changed all
 * funnel into process. It tallies every source, target and source-target pair with one bit for the
 * new state and one for the old, then reports each entry found in only one state. Entries present
 * in both states tally 3 and fire nothing. The six callbacks here are empty hooks for derived
 * views.
 */
#include "Connection/RawView.h"

#include <functional>
#include <utility>

namespace Connection {

namespace {

// Bit flags OR-ed into each tally entry, so an entry seen in both states holds 3 and matches
// neither flag alone.
const int inNow = 1;
const int inBefore = 2;

typedef std::map<const void*, int> Tally;
typedef std::pair<const void*, const void*> Pair;

// By source, then target; std::less gives raw pointers a total order.
struct PairOrder
{
    bool operator()(const Pair& a, const Pair& b) const
    {
        const std::less<const void*> less;
        if (a.first != b.first)
            return less(a.first, b.first);
        return less(a.second, b.second);
    }
};

typedef std::map<Pair, int, PairOrder> PairTally;

// A null record adds nothing, which is how a missing state counts as empty. A source with no
// targets still tallies as a source, but adds no target or pair.
void count(const RawObject* record, int flag, Tally& sources, Tally& targets, PairTally& pairs)
{
    if (!record)
        return;
    for (const RawObject::Connections::value_type& entry : record->connections) {
        sources[entry.first] |= flag;
        for (const void* target : entry.second) {
            targets[target] |= flag;
            pairs[std::make_pair(entry.first, target)] |= flag;
        }
    }
}

} // namespace

void RawView::added(const RawObject* p)
{
    process(p, nullptr);
}

void RawView::removed(const RawObject* p)
{
    process(nullptr, p);
}

void RawView::changed(const RawObject* p, const RawObject* old)
{
    process(p, old);
}

void RawView::process(const RawObject* now, const RawObject* before)
{
    Tally sources;
    Tally targets;
    PairTally pairs;
    count(now, inNow, sources, targets, pairs);
    count(before, inBefore, sources, targets, pairs);

    // Example: now holds a→x, before holds a→y. Source a tallies 3 and stays silent. The calls
    // that follow are targetAdded(x), connectionAdded(a,x), connectionRemoved(a,y) and
    // targetRemoved(y), in that order.
    for (const Tally::value_type& s : sources)
        if (s.second == inNow)
            sourceAdded(s.first);
    for (const Tally::value_type& t : targets)
        if (t.second == inNow)
            targetAdded(t.first);
    for (const PairTally::value_type& c : pairs)
        if (c.second == inNow)
            connectionAdded(c.first.first, c.first.second);
    for (const PairTally::value_type& c : pairs)
        if (c.second == inBefore)
            connectionRemoved(c.first.first, c.first.second);
    for (const Tally::value_type& s : sources)
        if (s.second == inBefore)
            sourceRemoved(s.first);
    for (const Tally::value_type& t : targets)
        if (t.second == inBefore)
            targetRemoved(t.first);
}

void RawView::sourceAdded(const void*)
{
}

void RawView::sourceRemoved(const void*)
{
}

void RawView::targetAdded(const void*)
{
}

void RawView::targetRemoved(const void*)
{
}

void RawView::connectionAdded(const void*, const void*)
{
}

void RawView::connectionRemoved(const void*, const void*)
{
}

} // namespace Connection
