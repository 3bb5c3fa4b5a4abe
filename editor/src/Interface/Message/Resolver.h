#pragma once

#include <map>

#include "Message/Serializable.h"

namespace Message {
namespace Details {
namespace Serializer {

// The objects met so far: the id of every known Base, and for every id the
// address registered under each pointer type. Holds entries only; never
// touches the objects.
class Resolver
{
public:
    std::map<Base const*, ObjectId> bases;
    std::map<ObjectId, std::map<TypeId, Pointer>> objects;

    void remember(Base const* base, ObjectId id, TypeId type, Pointer address)
    {
        bases[base] = id;
        objects[id][type] = address;
    }

    // The id under which p's object is known as a T, else 0.
    template<class T>
    ObjectId resolve(T const* p) const
    {
        auto b = bases.find(baseOf(p));
        if (b == bases.end())
            return 0;
        auto o = objects.find(b->second);
        if (o == objects.end())
            return 0;
        return o->second.count(typeOf<T>()) ? b->second : 0;
    }

    // The address registered for id under T, else null.
    template<class T>
    T const* find(ObjectId id) const
    {
        auto o = objects.find(id);
        if (o == objects.end())
            return nullptr;
        auto t = o->second.find(typeOf<T>());
        return t == o->second.end() ? nullptr : fromAddress<T>(t->second);
    }

    template<class T>
    void forget(T const* p)
    {
        auto b = bases.find(baseOf(p));
        if (b == bases.end())
            return;
        auto o = objects.find(b->second);
        if (o == objects.end())
            return;
        auto t = o->second.find(typeOf<T>());
        if (t == o->second.end())
            return;
        o->second.erase(t);
        if (o->second.empty()) {
            objects.erase(o);
            bases.erase(b);
        }
    }

    // The T part of an object now lives at `to` instead of `from`.
    template<class T>
    void replace(T const* from, T const* to)
    {
        ObjectId id = bases.emplace(baseOf(from), 0).first->second;
        Pointer& entry = objects[id].emplace(typeOf<T>(), 0).first->second;
        entry += addressOf(to) - addressOf(from);
        bases.erase(baseOf(from));
        bases[baseOf(to)] = id;
    }
};

} // namespace Serializer
} // namespace Details
} // namespace Message
