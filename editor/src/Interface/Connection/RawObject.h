#pragma once

// The connection record of one connection view: which sources the view
// registered and, for each, the targets it is connected to. Sources and
// targets are plain addresses; the record never reads what they point at.

#include "Message/Serializable.h"

#include <map>
#include <set>
#include <typeinfo>

namespace Connection {

class RawObject : public Message::Serializable<RawObject>
{
public:
    typedef std::set<const void*> Targets;
    typedef std::map<const void*, Targets> Connections;

    // Both null until the owning view's first change.
    const std::type_info* sourceType = nullptr;
    const std::type_info* targetType = nullptr;
    // A registered source without connections has an empty set.
    Connections connections;

    // Drops the source with all its targets; an unknown source is no error.
    RawObject& removeSource(const void* source);

    // Disconnects target from source. The source stays registered (and
    // becomes registered when it was not), so that the removal reaches the
    // other views that registered it.
    RawObject& removeConnection(const void* source, const void* target);

    // Log form only: connection records are never stored.
    template <class A>
    void serialize(A& a)
    {
        a.type("Connection");
        a.write(connections);
    }

    // Exchanges the states, not the identities.
    friend void swap(RawObject& a, RawObject& b)
    {
        std::swap(a.sourceType, b.sourceType);
        std::swap(a.targetType, b.targetType);
        a.connections.swap(b.connections);
    }
};

} // namespace Connection
