#pragma once

// The typed mirror of a connection record, kept by every connection view.

#include <map>
#include <set>

namespace Connection {

// Invariants: neither map holds an empty set; both describe the same
// (source, target) pairs; the keys of sourcesByTarget are exactly targets;
// the keys of targetsBySource are the sources with at least one target.
template <class S, class T>
struct Object
{
    std::set<const S*> sources;
    std::set<const T*> targets;
    std::map<const S*, std::set<const T*>> targetsBySource;
    std::map<const T*, std::set<const S*>> sourcesByTarget;
};

} // namespace Connection
